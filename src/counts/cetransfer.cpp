#include "cetransfer.h"

#include "erapi2exception.h"
#include "rapibinding.h"

#include <QFile>

namespace Spisarka {

QString CeTransfer::transferErrorText(const QString &reason)
{
    return QStringLiteral("Na Kolektorze nie ma nowych danych lub błąd kopiowania z kolektora: ") + reason;
}

CollectorTransfer::Outcome CeTransfer::bringReadings(const QString &dir)
{
    Outcome outcome;
    if (!mRapi.ConnectCollector(mConnectTimeoutMs)) {
        mRapi.CeRapiUninit();
        outcome.readFiles = false;
        outcome.show = Outcome::Show::CollectorNotLinked;
        outcome.text = notLinkedText();
        return outcome;
    }
    const QString temp = temporaryName(dir);
    try {
        mRapi.CopyFromDevice(temp, mDevicePath);
        QString error;
        outcome.file = publish(temp, dir, &error);
        if (outcome.file.isEmpty())
            throw ERAPI2Exception(QStringLiteral("Unable to create the local file"));
        // Only a copy that is complete and named may cost the device its file.
        mRapi.CeDeleteFile(mDevicePath);
        mRapi.CeRapiUninit();
    } catch (const ERAPI2Exception &e) {
        // What was copied is incomplete or unnamed, and the device still has the file: the
        // local copy goes, so that it can never be read beside the next complete transfer.
        QFile::remove(temp);
        mRapi.CeRapiUninit();
        outcome.readFiles = false;
        outcome.show = Outcome::Show::PlainMessage;
        outcome.text = transferErrorText(e.message());
    }
    return outcome;
}

} // namespace Spisarka
