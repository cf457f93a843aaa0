// A Windows CE collector for the tests: the six remote-API entry points over a folder that stands
// for the device (SPISARKA_RAPI_SIM_DEVICE). SPISARKA_RAPI_SIM_MODE chooses how the device behaves:
//   ok (default)  the link comes up at once
//   refuse        CeRapiInitEx fails
//   timeout       the link never comes up (the event is never signalled)
//   readfail      the link comes up, but reading fails after the first block
//   keep          the device cannot delete its file (CeDeleteFile fails)
// The event of the initialisation record is the read end of a pipe that becomes readable when
// the link is up. Every call is appended to the file SPISARKA_RAPI_SIM_LOG when set.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using HANDLE = void *;

struct RAPIINIT {
    DWORD cbSize;
    HANDLE heRapiInit;
    HRESULT hrRapiInit;
};

constexpr HRESULT Fail = HRESULT(0x80004005u);
const HANDLE Invalid = reinterpret_cast<HANDLE>(std::intptr_t(-1));

int gPipe[2] = {-1, -1};
int gReads = 0;

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

void log(const std::string &line)
{
    const std::string file = env("SPISARKA_RAPI_SIM_LOG");
    if (file.empty())
        return;
    if (std::FILE *f = std::fopen(file.c_str(), "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// A device path ("\odczyty.txt") as a path in the device folder; the 16-bit characters are
// written as UTF-8.
std::string localPath(const char16_t *path)
{
    std::string out = env("SPISARKA_RAPI_SIM_DEVICE");
    for (const char16_t *p = path; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c == u'\\')
            c = u'/';
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void closePipe()
{
    for (int &fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT CeRapiInitEx(RAPIINIT *init)
{
    const std::string mode = env("SPISARKA_RAPI_SIM_MODE");
    log("CeRapiInitEx " + mode);
    if (!init || init->cbSize != sizeof(RAPIINIT) || mode == "refuse")
        return Fail;
    closePipe();
    if (::pipe(gPipe) != 0)
        return Fail;
    gReads = 0;
    init->heRapiInit = reinterpret_cast<HANDLE>(std::intptr_t(gPipe[0]));
    init->hrRapiInit = 0;
    if (mode != "timeout") {
        const char signal = 1;
        if (::write(gPipe[1], &signal, 1) != 1)
            return Fail;
    }
    return 0;
}

__attribute__((visibility("default"))) HRESULT CeRapiUninit()
{
    log("CeRapiUninit");
    closePipe();
    return 0;
}

__attribute__((visibility("default"))) HANDLE CeCreateFile(const char16_t *path, DWORD, DWORD, void *, DWORD, DWORD,
                                                           HANDLE)
{
    const std::string local = localPath(path);
    log("CeCreateFile " + local.substr(env("SPISARKA_RAPI_SIM_DEVICE").size()));
    std::FILE *f = std::fopen(local.c_str(), "rb");
    return f ? static_cast<HANDLE>(f) : Invalid;
}

__attribute__((visibility("default"))) BOOL CeReadFile(HANDLE file, void *buffer, DWORD size, DWORD *read, void *)
{
    if (!file || file == Invalid || !read)
        return 0;
    if (env("SPISARKA_RAPI_SIM_MODE") == "readfail" && gReads++ > 0) {
        log("CeReadFile failed");
        return 0;
    }
    *read = DWORD(std::fread(buffer, 1, size, static_cast<std::FILE *>(file)));
    return 1;
}

__attribute__((visibility("default"))) BOOL CeCloseHandle(HANDLE object)
{
    log("CeCloseHandle");
    if (!object || object == Invalid)
        return 0;
    std::fclose(static_cast<std::FILE *>(object));
    return 1;
}

__attribute__((visibility("default"))) BOOL CeDeleteFile(const char16_t *path)
{
    const std::string local = localPath(path);
    log("CeDeleteFile " + local.substr(env("SPISARKA_RAPI_SIM_DEVICE").size()));
    if (env("SPISARKA_RAPI_SIM_MODE") == "keep")
        return 0;
    return std::remove(local.c_str()) == 0 ? 1 : 0;
}

} // extern "C"
