#pragma once
#include <QLibrary>
#include <QString>
#include <cstdint>
#include <string>

// The remote API's calling convention (it matters only on 32-bit Windows).
#if defined(_WIN32) && !defined(_WIN64)
#define SPISARKA_RAPI_CALL __stdcall
#else
#define SPISARKA_RAPI_CALL
#endif

namespace Spisarka {

// The Windows CE remote API, loaded at run time: "RAPI.DLL" on Windows; elsewhere (and on
// Windows when set) the library named by the environment variable SPISARKA_RAPI_LIBRARY, none by
// default. The six entry points the program calls are resolved by name; every call goes through
// a wrapper that loads the library first and, when the library or the entry point is missing,
// returns the failure value instead of calling.
//
// The initialisation record's event: on Windows an event handle; elsewhere a file descriptor
// stored in the handle that becomes readable when the link is up (or has failed).
class RapiBinding
{
public:
    using DWORD = std::uint32_t;
    using BOOL = std::int32_t;
    using HRESULT = std::int32_t;
    using HANDLE = void *;

    struct RAPIINIT {
        DWORD cbSize;
        HANDLE heRapiInit;
        HRESULT hrRapiInit;
    };

    static constexpr HRESULT MissingResult = 0xFFFF;
    static inline const HANDLE InvalidHandle = reinterpret_cast<HANDLE>(std::intptr_t(-1));
    static constexpr DWORD GenericRead = 0x80000000u;
    static constexpr DWORD OpenExisting = 3;
    static constexpr DWORD FileAttributeNormal = 0x80;
    static constexpr int MaxDevicePath = 511;
    static constexpr int BlockSize = 4096;

    static QString libraryVariable() { return QStringLiteral("SPISARKA_RAPI_LIBRARY"); }
    // The library this system uses; empty when there is none.
    static QString defaultLibraryName();
    // The binding of the run (the library stays loaded once loaded).
    static RapiBinding &shared();

    explicit RapiBinding(const QString &libraryName);
    RapiBinding(const RapiBinding &) = delete;
    RapiBinding &operator=(const RapiBinding &) = delete;

    // Loads the library on the first successful call; false while it cannot be loaded (each call
    // tries again).
    bool LoadRapi();

    HRESULT CeRapiInitEx(RAPIINIT *init);
    HRESULT CeRapiUninit();
    HANDLE CeCreateFile(const QString &devicePath, DWORD access, DWORD share, void *security, DWORD creation,
                        DWORD flags, HANDLE templateFile);
    BOOL CeReadFile(HANDLE file, void *buffer, DWORD size, DWORD *read, void *overlapped);
    BOOL CeCloseHandle(HANDLE object);
    BOOL CeDeleteFile(const QString &devicePath);

    // Opens the link and waits up to timeoutMs for it; true when it is up (the caller ends it
    // with CeRapiUninit). On false the link is already ended.
    bool ConnectCollector(int timeoutMs);
    // Copies a device file into a new local file (replacing one of that name). Throws
    // ERAPI2Exception. Both files are closed in every case.
    void CopyFromDevice(const QString &localPath, const QString &devicePath);

    // The path as the device gets it: 16-bit characters, at most MaxDevicePath, zero-ended.
    static std::u16string devicePathOf(const QString &path);

private:
    using InitExFn = HRESULT(SPISARKA_RAPI_CALL *)(RAPIINIT *);
    using UninitFn = HRESULT(SPISARKA_RAPI_CALL *)();
    using CreateFileFn = HANDLE(SPISARKA_RAPI_CALL *)(const char16_t *, DWORD, DWORD, void *, DWORD, DWORD, HANDLE);
    using ReadFileFn = BOOL(SPISARKA_RAPI_CALL *)(HANDLE, void *, DWORD, DWORD *, void *);
    using CloseHandleFn = BOOL(SPISARKA_RAPI_CALL *)(HANDLE);
    using DeleteFileFn = BOOL(SPISARKA_RAPI_CALL *)(const char16_t *);

    bool waitForEvent(HANDLE event, int timeoutMs) const;

    QLibrary mLibrary;
    bool mLoaded = false;
    InitExFn mInitEx = nullptr;
    UninitFn mUninit = nullptr;
    CreateFileFn mCreateFile = nullptr;
    ReadFileFn mReadFile = nullptr;
    CloseHandleFn mCloseHandle = nullptr;
    DeleteFileFn mDeleteFile = nullptr;
};

} // namespace Spisarka
