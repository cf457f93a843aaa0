#pragma once
#include "collectortransfer.h"

namespace Spisarka {

class RapiBinding;

// Windows CE collector: the readings file on the device is copied over the remote API to a
// temporary local name, renamed to its readings name only when complete, and deleted on the
// device only after that.
class CeTransfer : public CollectorTransfer
{
public:
    static constexpr int DefaultConnectTimeoutMs = 3000;

    CeTransfer(RapiBinding &rapi, const QString &devicePath) : mRapi(rapi), mDevicePath(devicePath) {}
    void setConnectTimeout(int ms) { mConnectTimeoutMs = ms; }

    Outcome bringReadings(const QString &dir) override;

    static QString notLinkedText() { return QStringLiteral("Nie podłączono kolektora"); }
    static QString transferErrorText(const QString &reason);

private:
    RapiBinding &mRapi;
    QString mDevicePath;
    int mConnectTimeoutMs = DefaultConnectTimeoutMs;
};

} // namespace Spisarka
