/*
 * Keeps a query's rows column by column. Each column has a null bitmap of 64-bit words and storage
 * chosen by its kind: qint64 slots that hold integers, doubles bit for bit, Julian days or
 * milliseconds counted from the Julian day epoch; a UTF-16 character block with a start and a
 * length for each row; or QVariants. A column starts Empty and takes its kind from its first
 * non-null value, and a later value that does not fit turns the whole column into variants.
 * appendRow() adds a row that is null everywhere until a setter fills it, and removals keep the
 * bitmap and the slots aligned with row numbers.
 */
#include "rowstore.h"

#include <QDateTime>
#include <QStringDecoder>

namespace Spisarka {

namespace {

constexpr qint64 MsPerDay = 86400000;

// ULongLong and Bool are not listed, so setValue() stores such values through the variant path.
bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The ISO forms SQLite keeps dates in: "yyyy-MM-dd" with an optional time of day.
bool parseIsoDate(QStringView s, QDate *date, int *msOfDay)
{
    // Reads count ASCII digits starting at from and fails on any other character; callers check
    // the length first, because nothing here does.
    const auto digits = [&](qsizetype from, qsizetype count, int *out) {
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t ch = s[i].unicode();
            if (ch < u'0' || ch > u'9')
                return false;
            v = v * 10 + (ch - u'0');
        }
        *out = v;
        return true;
    };
    int y, m, d;
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-' || !digits(0, 4, &y) || !digits(5, 2, &m) || !digits(8, 2, &d))
        return false;
    // Digits that form no real day, such as month 13 or day 30 of February, are refused here.
    const QDate dt(y, m, d);
    if (!dt.isValid())
        return false;
    int ms = 0;
    if (s.size() > 10) {
        int hh, mm, ss = 0, frac = 0;
        if (s.size() < 16 || (s[10] != u' ' && s[10] != u'T') || s[13] != u':' || !digits(11, 2, &hh)
            || !digits(14, 2, &mm))
            return false;
        // pos marks where parsing stopped; the text must end there, so trailing characters after
        // the minutes or seconds are refused.
        qsizetype pos = 16;
        if (s.size() > 16) {
            if (s.size() < 19 || s[16] != u':' || !digits(17, 2, &ss))
                return false;
            pos = 19;
            if (s.size() > 19) {
                if (s[19] != u'.' || s.size() == 20)
                    return false;
                // Fraction digits weigh 100, 10, 1 and then 0 ms: ".25" gives 250 and ".1234"
                // gives 123, because scale falls to zero.
                int scale = 100;
                for (qsizetype i = 20; i < s.size(); ++i) {
                    const char16_t ch = s[i].unicode();
                    if (ch < u'0' || ch > u'9')
                        return false;
                    frac += (ch - u'0') * scale;
                    scale /= 10;
                }
                pos = s.size();
            }
        }
        if (pos != s.size() || hh > 23 || mm > 59 || ss > 59)
            return false;
        // Example: "12:30:05.25" gives ((12*60+30)*60+5)*1000+250 = 45005250.
        ms = ((hh * 60 + mm) * 60 + ss) * 1000 + frac;
    }
    *date = dt;
    *msOfDay = ms;
    return true;
}

} // namespace

// Drops every column's data and kind, so every column starts Empty again.
void RowStore::reset(int columns)
{
    mColumns.clear();
    mColumns.resize(columns);
    mRows = 0;
}

int RowStore::appendRow()
{
    // A row that opens a new 64-bit word (rows 0, 64, 128...) pushes an all-ones word; other rows
    // set their own bit. Each kind gets a zero slot, so slot indexes keep matching row numbers.
    const int row = mRows++;
    for (Column &c : mColumns) {
        if ((row & 63) == 0)
            c.nulls.push_back(~quint64(0));
        else
            c.nulls[row >> 6] |= quint64(1) << (row & 63);
        switch (c.kind) {
        case Kind::Empty:
            break;
        case Kind::Integer:
        case Kind::Real:
        case Kind::Date:
        case Kind::DateTime:
            c.numbers.push_back(0);
            break;
        case Kind::Text:
            // An empty text slot at the current end of the block.
            c.textStart.push_back(quint32(c.chars.size()));
            c.textLength.push_back(0);
            break;
        case Kind::Variant:
            c.variants.emplace_back();
            break;
        }
    }
    return row;
}

void RowStore::removeRow(int row)
{
    for (Column &c : mColumns) {
        // Shift the null bits after the row down by one.
        const qsizetype words = c.nulls.size();
        const qsizetype w = row >> 6;
        const int bit = row & 63;
        // Example: for row 5, low keeps bits 0 to 4 and high moves bits 6 to 63 down to 5 to 62.
        // Bit 63 is handled apart because shifting a 64-bit value by 64 is undefined.
        const quint64 low = bit == 0 ? 0 : (c.nulls[w] & ((quint64(1) << bit) - 1));
        const quint64 high = bit == 63 ? 0 : (c.nulls[w] >> (bit + 1)) << bit;
        c.nulls[w] = low | high;
        for (qsizetype i = w + 1; i < words; ++i) {
            // Bit 0 of each later word moves into bit 63 of the word before it.
            c.nulls[i - 1] |= (c.nulls[i] & 1) << 63;
            c.nulls[i] >>= 1;
        }
        switch (c.kind) {
        case Kind::Empty:
            break;
        case Kind::Integer:
        case Kind::Real:
        case Kind::Date:
        case Kind::DateTime:
            c.numbers.erase(row);
            break;
        case Kind::Text:
            // The characters stay in the block until the next load.
            c.textStart.erase(row);
            c.textLength.erase(row);
            break;
        case Kind::Variant:
            c.variants.erase(c.variants.begin() + row);
            break;
        }
    }
    --mRows;
    // A word that only held the removed last row is dropped: 65 rows down to 64 leaves one word.
    for (Column &c : mColumns)
        c.nulls.truncate((mRows + 63) / 64);
}

// removed needs an entry for every row. Each column is compacted in one pass: kept rows move down
// to index to, and their null bits are copied into a fresh zeroed bitmap. Characters of removed
// texts stay in the block.
void RowStore::removeRows(const std::vector<bool> &removed)
{
    int kept = 0;
    for (int r = 0; r < mRows; ++r)
        kept += removed[r] ? 0 : 1;
    for (Column &c : mColumns) {
        PodBuffer<quint64> nulls;
        nulls.resize((kept + 63) / 64, 0);
        int to = 0;
        for (int r = 0; r < mRows; ++r) {
            if (removed[r])
                continue;
            if ((c.nulls[r >> 6] >> (r & 63)) & 1)
                nulls[to >> 6] |= quint64(1) << (to & 63);
            switch (c.kind) {
            case Kind::Integer:
            case Kind::Real:
            case Kind::Date:
            case Kind::DateTime:
                c.numbers[to] = c.numbers[r];
                break;
            case Kind::Text:
                c.textStart[to] = c.textStart[r];
                c.textLength[to] = c.textLength[r];
                break;
            case Kind::Variant:
                if (to != r)
                    c.variants[to] = std::move(c.variants[r]);
                break;
            case Kind::Empty:
                break;
            }
            ++to;
        }
        c.nulls = std::move(nulls);
        // Buffers that a column's kind does not use are empty and stay empty.
        c.numbers.truncate(c.numbers.empty() ? 0 : kept);
        c.textStart.truncate(c.textStart.empty() ? 0 : kept);
        c.textLength.truncate(c.textLength.empty() ? 0 : kept);
        if (!c.variants.empty())
            c.variants.resize(kept);
    }
    mRows = kept;
}

// Trims every buffer's spare capacity, which memoryBytes() counts.
void RowStore::squeeze()
{
    for (Column &c : mColumns) {
        c.nulls.squeeze();
        c.numbers.squeeze();
        c.chars.squeeze();
        c.textStart.squeeze();
        c.textLength.squeeze();
        c.variants.shrink_to_fit();
    }
}

// Called only on Empty columns. It gives the new kind one zeroed slot for each existing row, so
// the earlier rows, all still null, have valid slots.
void RowStore::becomeKind(Column &c, Kind kind, int metaType)
{
    c.kind = kind;
    c.metaType = metaType;
    switch (kind) {
    case Kind::Integer:
    case Kind::Real:
    case Kind::Date:
    case Kind::DateTime:
        c.numbers.resize(mRows, 0);
        break;
    case Kind::Text:
        c.textStart.resize(mRows, 0);
        c.textLength.resize(mRows, 0);
        break;
    case Kind::Variant:
        c.variants.resize(mRows);
        break;
    case Kind::Empty:
        break;
    }
}

// Converts each row through valueOf(), so nulls become null QVariants typed by nullType when one
// is known. Then it drops the typed buffers but keeps the bitmap, and afterwards values of any
// type are stored as they come.
void RowStore::toVariants(int column)
{
    Column &c = mColumns[column];
    if (c.kind == Kind::Variant)
        return;
    std::vector<QVariant> values(mRows);
    for (int r = 0; r < mRows; ++r)
        values[r] = valueOf(c, r);
    c.numbers.clear();
    c.chars.clear();
    c.textStart.clear();
    c.textLength.clear();
    c.kind = Kind::Variant;
    c.variants = std::move(values);
}

QVariant RowStore::valueOf(const Column &c, int row) const
{
    // nullType is the type of the first null QVariant setValue() saw with a type.
    if ((c.nulls[row >> 6] >> (row & 63)) & 1)
        return c.nullType ? QVariant(QMetaType(c.nullType)) : QVariant();
    switch (c.kind) {
    case Kind::Empty:
        return {};
    case Kind::Integer: {
        const qint64 v = c.numbers[row];
        // metaType stays Int only while every integer set was Int; one wider value turns the whole
        // column into qlonglong.
        if (c.metaType == QMetaType::Int)
            return QVariant(int(v));
        return QVariant(qlonglong(v));
    }
    case Kind::Real: {
        double d;
        // The slot holds the double's bits; memcpy reads them back without breaking aliasing
        // rules.
        std::memcpy(&d, &c.numbers[row], sizeof d);
        return QVariant(d);
    }
    case Kind::Text:
        return QVariant(QStringView(c.chars.data() + c.textStart[row], c.textLength[row]).toString());
    case Kind::Date:
        return QVariant(QDate::fromJulianDay(c.numbers[row]));
    case Kind::DateTime: {
        const qint64 v = c.numbers[row];
        // Floor division, so negative values fall on the previous day: -1 gives day -1 and
        // 86399999 ms.
        const qint64 day = v >= 0 ? v / MsPerDay : -((-v + MsPerDay - 1) / MsPerDay);
        return QVariant(QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(v - day * MsPerDay))));
    }
    case Kind::Variant:
        return c.variants[row];
    }
    return {};
}

QVariant RowStore::value(int row, int column) const { return valueOf(mColumns[column], row); }

// Only the bit is set; a typed slot keeps its old contents, which are unread while the bit is set.
void RowStore::setNull(int row, int column)
{
    Column &c = mColumns[column];
    c.nulls[row >> 6] |= quint64(1) << (row & 63);
    if (c.kind == Kind::Variant)
        c.variants[row] = QVariant();
}

// An Empty column becomes Integer. A column of any other kind passes the value to setValue(),
// which turns the column into variants, or stores it directly if it already is one.
void RowStore::setInteger(int row, int column, qint64 value, int metaType)
{
    Column &c = mColumns[column];
    if (c.kind == Kind::Empty)
        becomeKind(c, Kind::Integer, metaType == QMetaType::Int ? QMetaType::Int : QMetaType::LongLong);
    if (c.kind != Kind::Integer) {
        setValue(row, column, metaType == QMetaType::Int ? QVariant(int(value)) : QVariant(qlonglong(value)));
        return;
    }
    if (metaType != QMetaType::Int)
        c.metaType = QMetaType::LongLong;
    c.numbers[row] = value;
    markNotNull(c, row);
}

void RowStore::setReal(int row, int column, double value)
{
    Column &c = mColumns[column];
    if (c.kind == Kind::Empty)
        becomeKind(c, Kind::Real, QMetaType::Double);
    if (c.kind != Kind::Real) {
        setValue(row, column, QVariant(value));
        return;
    }
    // The double's bits are copied into the qint64 slot.
    std::memcpy(&c.numbers[row], &value, sizeof value);
    markNotNull(c, row);
}

void RowStore::setText(int row, int column, QStringView text)
{
    Column &c = mColumns[column];
    if (c.kind == Kind::Empty)
        becomeKind(c, Kind::Text, QMetaType::QString);
    if (c.kind != Kind::Text) {
        setValue(row, column, QVariant(text.toString()));
        return;
    }
    // New text always goes to the end of the block; an overwritten row's old characters stay
    // there, unreferenced.
    const qsizetype start = c.chars.size();
    if (!text.isEmpty())
        std::memcpy(c.chars.extend(text.size()), text.utf16(), sizeof(char16_t) * text.size());
    c.textStart[row] = quint32(start);
    c.textLength[row] = quint32(text.size());
    markNotNull(c, row);
}

void RowStore::setUtf8Text(int row, int column, const char *utf8, qsizetype bytes)
{
    Column &c = mColumns[column];
    if (c.kind == Kind::Empty)
        becomeKind(c, Kind::Text, QMetaType::QString);
    if (c.kind != Kind::Text) {
        setValue(row, column, QVariant(QString::fromUtf8(utf8, bytes)));
        return;
    }
    const qsizetype start = c.chars.size();
    // UTF-8 never takes fewer bytes than UTF-16 code units: reserve that many, give back the rest.
    char16_t *out = c.chars.extend(bytes);
    // Most texts of a register are plain ASCII up to their end or a Polish letter: that part is
    // widened byte by byte, the decoder takes the rest.
    const auto *in = reinterpret_cast<const unsigned char *>(utf8);
    qsizetype length = 0;
    // Example: "Łódź" has 7 bytes; 7 units are reserved, the decoder gives 4, and the block is cut
    // back by 3.
    while (length < bytes && in[length] < 0x80) {
        out[length] = in[length];
        ++length;
    }
    if (length < bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out + length),
                                            QByteArrayView(utf8 + length, bytes - length));
        length = reinterpret_cast<char16_t *>(end) - out;
    }
    // Gives back the part of the reservation the decoded text did not use.
    c.chars.truncate(start + length);
    c.textStart[row] = quint32(start);
    c.textLength[row] = quint32(length);
    markNotNull(c, row);
}

// The value's type chooses the route: a type matching the column's kind, or any type on an Empty
// column, goes into the typed storage, and anything else turns the column into variants first. A
// null records its type once as nullType and sets only the bit.
void RowStore::setValue(int row, int column, const QVariant &value)
{
    Column &c = mColumns[column];
    const int type = value.typeId();
    if (value.isNull()) {
        if (!c.nullType && type)
            c.nullType = type;
        setNull(row, column);
        return;
    }
    if (c.kind != Kind::Variant) {
        if (isIntegerType(type) && (c.kind == Kind::Empty || c.kind == Kind::Integer)) {
            setInteger(row, column, value.toLongLong(), type == QMetaType::Int ? QMetaType::Int : QMetaType::LongLong);
            return;
        }
        if (type == QMetaType::Double && (c.kind == Kind::Empty || c.kind == Kind::Real)) {
            setReal(row, column, value.toDouble());
            return;
        }
        if (type == QMetaType::QString && (c.kind == Kind::Empty || c.kind == Kind::Text)) {
            const QString s = value.toString();
            setText(row, column, s);
            return;
        }
        if (type == QMetaType::QDate && (c.kind == Kind::Empty || c.kind == Kind::Date)) {
            const QDate d = value.toDate();
            // An invalid date skips the Julian day and goes down the variant path.
            if (d.isValid()) {
                if (c.kind == Kind::Empty)
                    becomeKind(c, Kind::Date, QMetaType::QDate);
                c.numbers[row] = d.toJulianDay();
                markNotNull(c, row);
                return;
            }
        }
        if (type == QMetaType::QDateTime && (c.kind == Kind::Empty || c.kind == Kind::DateTime)) {
            const QDateTime dt = value.toDateTime();
            // Only local-time values are stored as numbers, since valueOf() rebuilds a QDateTime
            // from a date and a time alone; UTC or offset values stay QVariants.
            if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
                if (c.kind == Kind::Empty)
                    becomeKind(c, Kind::DateTime, QMetaType::QDateTime);
                c.numbers[row] = dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
                markNotNull(c, row);
                return;
            }
        }
        // An Empty column becomes Variant with this value's type; a typed one converts all of its
        // rows.
        if (c.kind == Kind::Empty)
            becomeKind(c, Kind::Variant, type);
        else
            toVariants(column);
    }
    c.variants[row] = value;
    markNotNull(c, row);
}

// Only text columns are tried, and only when the first non-null text parses. If every non-null
// text parses, the texts are replaced by DateTime numbers. Otherwise the column becomes variants
// and only the texts that parse become QDateTime.
void RowStore::convertIsoDateColumn(int column)
{
    Column &c = mColumns[column];
    if (c.kind != Kind::Text)
        return;
    int first = -1;
    for (int r = 0; r < mRows && first < 0; ++r)
        if (!isNull(r, column))
            first = r;
    QDate date;
    int ms = 0;
    if (first < 0 || !parseIsoDate(text(first, column), &date, &ms))
        return;
    // Every value must read as one; otherwise the texts stay texts.
    PodBuffer<qint64> numbers;
    numbers.resize(mRows, 0);
    for (int r = 0; r < mRows; ++r) {
        if (isNull(r, column))
            continue;
        if (!parseIsoDate(text(r, column), &date, &ms)) {
            // Mixed content: dates where the text is one, the rest as it was.
            toVariants(column);
            for (int v = 0; v < mRows; ++v) {
                QVariant &cell = c.variants[v];
                if (cell.typeId() == QMetaType::QString && parseIsoDate(cell.toString(), &date, &ms))
                    cell = QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
            }
            return;
        }
        // A text holding only a date gives 0 ms, which is midnight.
        numbers[r] = date.toJulianDay() * MsPerDay + ms;
    }
    c.chars.clear();
    c.textStart.clear();
    c.textLength.clear();
    c.kind = Kind::DateTime;
    c.metaType = QMetaType::QDateTime;
    c.numbers = std::move(numbers);
}

// Counts the reserved capacity of every buffer and the QVariant slots themselves, so squeeze()
// lowers the result.
qsizetype RowStore::memoryBytes() const
{
    qsizetype total = 0;
    for (const Column &c : mColumns) {
        total += c.nulls.capacityBytes() + c.numbers.capacityBytes() + c.chars.capacityBytes()
                 + c.textStart.capacityBytes() + c.textLength.capacityBytes();
        total += qsizetype(c.variants.capacity() * sizeof(QVariant));
    }
    return total;
}

// Two bytes for each UTF-16 unit of the live rows of text columns; characters left in the block by
// removed or overwritten rows are not counted.
qsizetype RowStore::textBytes() const
{
    qsizetype total = 0;
    for (const Column &c : mColumns)
        if (c.kind == Kind::Text)
            for (int r = 0; r < mRows; ++r)
                total += qsizetype(c.textLength[r]) * 2;
    return total;
}

} // namespace Spisarka
