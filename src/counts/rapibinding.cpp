/*
 * Wraps the Windows CE remote API library in member functions that load it lazily and return
 * failure values when it or an entry point is missing. Two operations are built on top: connecting
 * to the collector, and copying one device file to a local file. shared() gives one process-wide
 * binding whose library name comes from defaultLibraryName(). Each Ce* wrapper calls LoadRapi()
 * first, so the library is loaded at the first call that needs it.
 */
#include "rapibinding.h"

#include "erapi2exception.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <poll.h>
#endif

namespace Spisarka {

QString RapiBinding::defaultLibraryName()
{
    // The environment variable overrides the platform default on every system, and an empty value
    // counts as unset.
    const QString named = qEnvironmentVariable("SPISARKA_RAPI_LIBRARY");
    if (!named.isEmpty())
        return named;
#ifdef Q_OS_WIN
    return QStringLiteral("RAPI.DLL");
#else
    return QString();
#endif
}

RapiBinding &RapiBinding::shared()
{
    // A function-local static is built once, at the first call, with thread-safe initialisation,
    // and lives until the program exits, so a loaded library stays loaded for the whole run.
    static RapiBinding binding(defaultLibraryName());
    return binding;
}

RapiBinding::RapiBinding(const QString &libraryName)
{
    // An empty name leaves the QLibrary without a file name, which LoadRapi treats as no library
    // at all.
    if (!libraryName.isEmpty())
        mLibrary.setFileName(libraryName);
}

bool RapiBinding::LoadRapi()
{
    // Once the library has loaded, names are not resolved again. A failed load leaves mLoaded
    // false, so the next call tries again.
    if (mLoaded)
        return true;
    if (mLibrary.fileName().isEmpty() || !mLibrary.load())
        return false;
    // Loading counts as success even when some names fail to resolve; those pointers stay null,
    // and only their own wrappers report failure.
    mLoaded = true;
    mInitEx = reinterpret_cast<InitExFn>(mLibrary.resolve("CeRapiInitEx"));
    mUninit = reinterpret_cast<UninitFn>(mLibrary.resolve("CeRapiUninit"));
    mCreateFile = reinterpret_cast<CreateFileFn>(mLibrary.resolve("CeCreateFile"));
    mReadFile = reinterpret_cast<ReadFileFn>(mLibrary.resolve("CeReadFile"));
    mCloseHandle = reinterpret_cast<CloseHandleFn>(mLibrary.resolve("CeCloseHandle"));
    mDeleteFile = reinterpret_cast<DeleteFileFn>(mLibrary.resolve("CeDeleteFile"));
    return true;
}

std::u16string RapiBinding::devicePathOf(const QString &path)
{
    // The path is cut to MaxDevicePath UTF-16 units, and c_str() of the std::u16string supplies
    // the closing zero; a 600-unit path becomes its first 511 units.
    return std::u16string(reinterpret_cast<const char16_t *>(path.utf16()), std::min<qsizetype>(path.size(), MaxDevicePath));
}

RapiBinding::HRESULT RapiBinding::CeRapiInitEx(RAPIINIT *init)
{
    // MissingResult is nonzero, so a caller that treats zero as success sees a missing library as
    // a failure.
    if (!LoadRapi() || !mInitEx)
        return MissingResult;
    return mInitEx(init);
}

RapiBinding::HRESULT RapiBinding::CeRapiUninit()
{
    if (!LoadRapi() || !mUninit)
        return MissingResult;
    return mUninit();
}

RapiBinding::HANDLE RapiBinding::CeCreateFile(const QString &devicePath, DWORD access, DWORD share, void *security,
                                              DWORD creation, DWORD flags, HANDLE templateFile)
{
    if (!LoadRapi() || !mCreateFile)
        return InvalidHandle;
    const std::u16string path = devicePathOf(devicePath);
    return mCreateFile(path.c_str(), access, share, security, creation, flags, templateFile);
}

RapiBinding::BOOL RapiBinding::CeReadFile(HANDLE file, void *buffer, DWORD size, DWORD *read, void *overlapped)
{
    if (!LoadRapi() || !mReadFile)
        return 0;
    return mReadFile(file, buffer, size, read, overlapped);
}

RapiBinding::BOOL RapiBinding::CeCloseHandle(HANDLE object)
{
    if (!LoadRapi() || !mCloseHandle)
        return 0;
    return mCloseHandle(object);
}

RapiBinding::BOOL RapiBinding::CeDeleteFile(const QString &devicePath)
{
    if (!LoadRapi() || !mDeleteFile)
        return 0;
    const std::u16string path = devicePathOf(devicePath);
    return mDeleteFile(path.c_str());
}

bool RapiBinding::waitForEvent(HANDLE event, int timeoutMs) const
{
#ifdef Q_OS_WIN
    // A negative timeout waits without limit here, because DWORD(-1) is INFINITE, just as a
    // negative timeout does for poll below.
    return WaitForSingleObject(event, DWORD(timeoutMs)) == WAIT_OBJECT_0;
#else
    // The handle's pointer value is read back as the descriptor; a negative value means there is
    // no event to wait on.
    pollfd fd{int(reinterpret_cast<std::intptr_t>(event)), POLLIN, 0};
    if (fd.fd < 0)
        return false;
    int ready;
    // poll is repeated when a signal interrupts it, and each repeat starts the full timeout again.
    do {
        ready = ::poll(&fd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Zero means the timeout ran out. POLLIN must be among the returned events, so POLLERR or
    // POLLHUP alone do not count as the link being up.
    return ready > 0 && (fd.revents & POLLIN);
#endif
}

bool RapiBinding::ConnectCollector(int timeoutMs)
{
    RAPIINIT init{};
    init.cbSize = sizeof(RAPIINIT);
    // A nonzero result, MissingResult included, returns before any link was started, so there is
    // nothing to end.
    if (CeRapiInitEx(&init) != 0)
        return false;
    // hrRapiInit is read only after the event fired. Both a timeout and a failed result end the
    // link before returning false.
    if (!waitForEvent(init.heRapiInit, timeoutMs) || init.hrRapiInit != 0) {
        CeRapiUninit();
        return false;
    }
    return true;
}

void RapiBinding::CopyFromDevice(const QString &localPath, const QString &devicePath)
{
    HANDLE remote = CeCreateFile(devicePath, GenericRead, 0, nullptr, OpenExisting, FileAttributeNormal, nullptr);
    // Both the invalid-handle value and a null handle count as a failure to open.
    if (remote == InvalidHandle || remote == nullptr)
        throw ERAPI2Exception(QStringLiteral("Unable to open the remote file"));
    // This guard closes the remote handle on every exit from here, including each throw below; the
    // local QFile closes in its own destructor.
    struct RemoteCloser {
        RapiBinding *binding;
        HANDLE handle;
        ~RemoteCloser() { binding->CeCloseHandle(handle); }
    } closer{this, remote};

    QFile local(localPath);
    if (!local.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ERAPI2Exception(QStringLiteral("Unable to create the local file"));
    char buffer[BlockSize];
    for (;;) {
        DWORD read = 0;
        // A zero return, which also comes when the read entry point is missing, stops the copy
        // with an exception.
        if (!CeReadFile(remote, buffer, BlockSize, &read, nullptr))
            throw ERAPI2Exception(QStringLiteral("Unable to read data"));
        // A successful read of zero bytes marks the end of the file.
        if (read == 0)
            break;
        // A count larger than the buffer is treated as a write failure and is never passed to
        // write.
        if (read > DWORD(BlockSize) || local.write(buffer, read) != qint64(read))
            throw ERAPI2Exception(QStringLiteral("Unable to write the local file"));
    }
    // Write errors still held in QFile's buffer come out here, not at close.
    if (!local.flush())
        throw ERAPI2Exception(QStringLiteral("Unable to write the local file"));
}

} // namespace Spisarka
