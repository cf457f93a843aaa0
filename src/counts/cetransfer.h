#pragma once
#include "collectortransfer.h"

#include <optional>

namespace Spisarka {

class RapiBinding;

// Windows CE collector: the readings file on the device is copied over the remote API to a
// temporary local name, renamed to its readings name only when complete, and deleted on the
// device only after that. When the device keeps its file (the delete fails), its size and
// checksum are remembered beside the readings (recordFile), so that the same readings are never
// brought in twice: the same content again is refused, and of a file that grew only the new part
// is brought in.
class CeTransfer : public CollectorTransfer
{
public:
    static constexpr int DefaultConnectTimeoutMs = 3000;

    CeTransfer(RapiBinding &rapi, const QString &devicePath) : mRapi(rapi), mDevicePath(devicePath) {}
    void setConnectTimeout(int ms) { mConnectTimeoutMs = ms; }

    Outcome bringReadings(const QString &dir) override;

    static QString notLinkedText() { return QStringLiteral("Nie podłączono kolektora"); }
    static QString transferErrorText(const QString &reason);
    static QString recordFile(const QString &dir);

private:
    struct KeptFile {
        QString checksum;
        qint64 size = 0;
    };
    std::optional<KeptFile> keptFile(const QString &dir) const;
    // Replaces the record of this device path (none: removes it). False when it cannot be written.
    bool rememberKeptFile(const QString &dir, const std::optional<KeptFile> &kept) const;

    RapiBinding &mRapi;
    QString mDevicePath;
    int mConnectTimeoutMs = DefaultConnectTimeoutMs;
};

} // namespace Spisarka
