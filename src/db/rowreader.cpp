/*
 * Reads each row of an executed query column by column. When both a statement handle and the ODBC
 * API are available, each column's Qt type picks one of three fetches: a fixed-size fetch, a
 * UTF-16 text fetch in pieces, or a binary fetch in pieces. Otherwise the value comes from
 * QSqlQuery::value(). The column types are captured once in the constructor and decide the fetch
 * for every later row. A failed fetch becomes a DbError carrying the driver's diagnostic records.
 */
#include "rowreader.h"

#include "common/dberror.h"
#include "odbcapi.h"

#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>

namespace Spisarka {

namespace {

// C data type codes handed to the driver's fetch call to choose the form in which it delivers a
// value.
constexpr short SqlCWChar = -8;
constexpr short SqlCBinary = -2;
constexpr short SqlCDouble = 8;
constexpr short SqlCSBigInt = -25;
constexpr short SqlCUBigInt = -27;
constexpr short SqlCTypeDate = 91;
constexpr short SqlCTypeTime = 92;
constexpr short SqlCTypeTimestamp = 93;

// The fetch writes these structs raw, so their fields must match the driver's date, time and
// timestamp layouts one for one.
struct OdbcDate
{
    qint16 year;
    quint16 month;
    quint16 day;
};
struct OdbcTime
{
    quint16 hour;
    quint16 minute;
    quint16 second;
};
struct OdbcTimestamp
{
    qint16 year;
    quint16 month;
    quint16 day;
    quint16 hour;
    quint16 minute;
    quint16 second;
    quint32 fraction; // nanoseconds
};

// Texts are fetched in pieces of this many characters at first; a longer value gets a buffer of
// its announced length for the rest.
constexpr qintptr FirstTextPiece = 256;

bool succeeded(short r) { return OdbcApi::succeeded(r); }

} // namespace

// Types are read from the record once and later choose each column's fetch; without a statement
// handle mOdbc stays null and readRow() uses QSqlQuery::value().
RowReader::RowReader(QSqlQuery &query) : mQuery(query)
{
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        mTypes.push_back(record.field(i).metaType());
    // Under high precision, Double and Float columns skip the double fetch and are read as text,
    // keeping every digit the driver gives.
    mHighPrecision = query.numericalPrecisionPolicy() == QSql::HighPrecision;
    mStatement = OdbcApi::statementHandle(query);
    mOdbc = mStatement ? OdbcApi::instance() : nullptr;
}

std::vector<QVariant> RowReader::readRow()
{
    std::vector<QVariant> row(mTypes.size());
    // Columns are fetched in ascending order, the order ODBC drivers generally require for fetches
    // of this kind.
    for (int i = 0; i < int(mTypes.size()); ++i)
        row[i] = mOdbc ? readOdbcValue(i) : mQuery.value(i);
    return row;
}

QString RowReader::odbcDiagnostics() const
{
    QStringList texts;
    if (mOdbc->getDiagRec) {
        // At most five records are collected; the first record call that does not succeed ends the
        // loop.
        for (short rec = 1; rec <= 5; ++rec) {
            char16_t state[6] = {};
            char16_t message[1024] = {};
            qint32 native = 0;
            short length = 0;
            if (!succeeded(mOdbc->getDiagRec(OdbcApi::HandleStmt, mStatement, rec, state, &native, message, 1024, &length)))
                break;
            // The reported length can exceed what fit in the buffer when the message was cut, so
            // it is capped at the buffer's characters before the terminator.
            texts.append(QString::fromUtf16(message, qMin<int>(length, 1023)).trimmed());
        }
    }
    return texts.isEmpty() ? QStringLiteral("Nie można odczytać wartości z wyniku zapytania.") : texts.join(QLatin1Char(' '));
}

QString RowReader::readOdbcText(int column, bool &isNull) const
{
    QString text;
    isNull = false;
    std::vector<char16_t> &buffer = mTextBuffer;
    // The shared buffer only ever grows: at least 256 characters, plus one for the terminator the
    // driver writes.
    if (buffer.size() < size_t(FirstTextPiece + 1))
        buffer.resize(size_t(FirstTextPiece + 1));
    for (;;) {
        const qintptr bytes = qintptr(buffer.size() * sizeof(char16_t));
        qintptr indicator = 0;
        const short r = mOdbc->getData(mStatement, quint16(column + 1), SqlCWChar, buffer.data(), bytes, &indicator);
        // NoData after at least one piece means the previous piece already finished the value.
        if (r == OdbcApi::NoData)
            break;
        if (!succeeded(r))
            throw DbError(odbcDiagnostics());
        if (indicator == OdbcApi::NullData) {
            isNull = true;
            return QString();
        }
        const qintptr room = qintptr(buffer.size()) - 1; // characters before the terminator
        // Example: with 257 characters of buffer the room is 256; a 600-character value announces
        // 1200 bytes, which is over the room, so 256 are kept, rest is 344, the buffer grows to
        // 345, and the next call returns 688 bytes, which fit.
        const bool truncated = indicator == OdbcApi::NoTotal || indicator / qintptr(sizeof(char16_t)) > room;
        if (!truncated) {
            text.append(QStringView(buffer.data(), indicator / qintptr(sizeof(char16_t))));
            break;
        }
        text.append(QStringView(buffer.data(), room));
        // The rest in one more call where the driver says how much is left.
        if (indicator != OdbcApi::NoTotal) {
            const qintptr rest = indicator / qintptr(sizeof(char16_t)) - room;
            if (rest + 1 > qintptr(buffer.size()))
                buffer.resize(size_t(rest + 1));
        }
    }
    return text;
}

QByteArray RowReader::readOdbcBinary(int column, bool &isNull) const
{
    QByteArray data;
    isNull = false;
    // Binary data comes in fixed pieces of 4096 bytes; no terminator takes room, so a full piece
    // is appended whole.
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        qintptr indicator = 0;
        const short r = mOdbc->getData(mStatement, quint16(column + 1), SqlCBinary, buffer.data(), buffer.size(),
                                       &indicator);
        if (r == OdbcApi::NoData)
            break;
        if (!succeeded(r))
            throw DbError(odbcDiagnostics());
        if (indicator == OdbcApi::NullData) {
            isNull = true;
            return QByteArray();
        }
        // Anything up to the buffer's size is the last piece, including exactly 4096 bytes.
        if (indicator != OdbcApi::NoTotal && indicator <= buffer.size()) {
            data.append(buffer.constData(), indicator);
            break;
        }
        data.append(buffer);
    }
    return data;
}

QVariant RowReader::readOdbcValue(int column) const
{
    const QMetaType type = mTypes[size_t(column)];
    // Fetches one fixed-size value into target; returns false for NULL and throws DbError with the
    // diagnostics when the fetch fails.
    const auto fixed = [&](short cType, void *target, qintptr size) {
        qintptr indicator = 0;
        const short r = mOdbc->getData(mStatement, quint16(column + 1), cType, target, size, &indicator);
        if (!succeeded(r))
            throw DbError(odbcDiagnostics());
        return indicator != OdbcApi::NullData;
    };
    // A number read as the widest C type of its kind, given back as the column's own type.
    const auto number = [&](short cType, auto widest) {
        if (!fixed(cType, &widest, sizeof widest))
            return QVariant(type);
        QVariant out(widest);
        out.convert(type);
        return out;
    };
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::Long:
    case QMetaType::LongLong:
    // Bool is fetched as a signed 64-bit integer as well, and the conversion turns it back into a
    // bool.
    case QMetaType::Bool:
        return number(SqlCSBigInt, qint64(0));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return number(SqlCUBigInt, quint64(0));
    case QMetaType::Double:
    case QMetaType::Float:
        if (!mHighPrecision)
            return number(SqlCDouble, double(0));
        // Falls through to the text fetch below.
        break;
    case QMetaType::QDate: {
        OdbcDate d{};
        if (!fixed(SqlCTypeDate, &d, sizeof d))
            return QVariant(type);
        return QDate(d.year, d.month, d.day);
    }
    case QMetaType::QTime: {
        OdbcTime t{};
        if (!fixed(SqlCTypeTime, &t, sizeof t))
            return QVariant(type);
        return QTime(t.hour, t.minute, t.second);
    }
    case QMetaType::QDateTime: {
        OdbcTimestamp t{};
        if (!fixed(SqlCTypeTimestamp, &t, sizeof t))
            return QVariant(type);
        // Dividing the nanoseconds by a million keeps whole milliseconds: 123456789 gives 123.
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
    }
    case QMetaType::QByteArray: {
        bool isNull = false;
        const QByteArray data = readOdbcBinary(column, isNull);
        return isNull ? QVariant(type) : QVariant(data);
    }
    // Every other type, strings included, is fetched as UTF-16 text.
    default:
        break;
    }
    bool isNull = false;
    const QString text = readOdbcText(column, isNull);
    return isNull ? QVariant(type) : QVariant(text);
}

} // namespace Spisarka
