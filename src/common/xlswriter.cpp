/*
 * Writes a list as an Excel 97 (BIFF8) workbook inside a compound file and replaces the target
 * file only when everything succeeded. XlsWriter::write first builds every worksheet into one
 * buffer through SheetWriter, which asks the cell callback for each value and collects texts into
 * SharedStrings. Only then are the workbook globals built, because they hold that finished string
 * table and the absolute stream position of each worksheet. Globals and worksheets are handed to
 * CompoundFileWriter as consecutive parts of one stream, and QSaveFile commits the result. Rows
 * beyond one sheet's capacity continue on further sheets, each of which repeats the caption row.
 */
#include "xlswriter.h"

#include "compoundfilewriter.h"
#include "failuretext.h"
#include "polishconventions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

namespace Spisarka {

namespace {

// BIFF8 record identifiers; each record starts with one of these as a little-endian word, followed
// by its data length.
enum RecordType : quint16 {
    RecEof = 0x000A,
    RecDate1904 = 0x0022,
    RecFont = 0x0031,
    RecContinue = 0x003C,
    RecWindow1 = 0x003D,
    RecCodePage = 0x0042,
    RecColInfo = 0x007D,
    RecBoundSheet = 0x0085,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecDimensions = 0x0200,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecWindow2 = 0x023E,
    RecRk = 0x027E,
    RecStyle = 0x0293,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

// The largest data part of a single record. SST data longer than this continues in CONTINUE
// records.
constexpr qsizetype MaxRecordData = 8224;
// The rows a BIFF8 sheet can address. Row 0 of every sheet holds the captions, so each sheet
// carries 65535 data rows.
constexpr int RowsPerSheet = 65536;
constexpr int DataRowsPerSheet = RowsPerSheet - 1;
// write refuses a table with more captions than this before it opens the file.
constexpr int MaxColumns = 256;
// The longest text a cell may hold; addText truncates anything longer to this.
constexpr qsizetype MaxTextLength = 32767;

// XF 0-14 are the style records every workbook carries, 15 the default cell format.
enum Xf : quint16 { XfGeneral = 15, XfDate, XfDateTime, XfCaption, XfCount };
enum NumberFormat : quint16 { FormatDate = 164, FormatDateTime };   // first user-defined index
constexpr quint16 CaptionFont = 5;   // BIFF has no font index 4: the fifth FONT record is font 5

// Every multi-byte value in BIFF is little-endian; these helpers append values to the end of the
// buffer.
void add8(QByteArray &out, quint8 v) { out.append(char(v)); }
void add16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void add32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Writes the type and a zero placeholder for the length, and returns where the record starts.
// endRecord patches the real length once the data is appended. The length is cut to 16 bits, so
// data must stay within MaxRecordData; SharedStrings::write splits its data to meet this.
qsizetype beginRecord(QByteArray &out, quint16 type)
{
    const qsizetype start = out.size();
    add16(out, type);
    add16(out, 0);
    return start;
}

void endRecord(QByteArray &out, qsizetype start)
{
    // The length excludes the 4-byte header. For example, a record whose data is 6 bytes ends 10
    // bytes after start and gets a length of 6.
    qToLittleEndian(quint16(out.size() - start - 4), out.data() + start + 2);
}

// Builds records made only of 16-bit words. An empty list gives a record with no data, as EOF
// needs.
void addRecord(QByteArray &out, quint16 type, std::initializer_list<quint16> words)
{
    const qsizetype start = beginRecord(out, type);
    for (quint16 w : words)
        add16(out, w);
    endRecord(out, start);
}

// Text is stored one byte a character when every character fits in Latin-1 ("compressed").
bool needsWideChars(QStringView s)
{
    // Any code unit above 0xFF, including either half of a surrogate pair, makes the whole string
    // use two bytes per character.
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// Grows the buffer once and writes in place: UTF-16 code units in little-endian order, or the low
// byte of each unit when narrow. The narrow form is exact only because callers ask needsWideChars
// first.
void addChars(QByteArray &out, QStringView s, bool wide)
{
    const qsizetype at = out.size();
    out.resize(at + s.size() * (wide ? 2 : 1));
    char *p = out.data() + at;
    if (wide) {
        qToLittleEndian<quint16>(s.utf16(), s.size(), p);
    } else {
        for (QChar c : s)
            *p++ = char(c.unicode());
    }
}

// An unformatted XLUnicodeString with an 8-bit (names) or 16-bit (formats) length.
void addString(QByteArray &out, QStringView s, bool byteLength)
{
    // The length prefix counts UTF-16 code units and is cut to 8 or 16 bits. Callers pass only
    // short texts: the font name, the sheet names and the format codes.
    const bool wide = needsWideChars(s);
    if (byteLength)
        add8(out, quint8(s.size()));
    else
        add16(out, quint16(s.size()));
    add8(out, wide ? 1 : 0);
    addChars(out, s, wide);
}

// Opens a substream. globalsSubstream passes one type value and each worksheet passes another.
void addBof(QByteArray &out, quint16 substreamType)
{
    const qsizetype start = beginRecord(out, RecBof);
    add16(out, 0x0600);   // BIFF8
    add16(out, substreamType);
    add16(out, 0x0DBB);   // build and year of the Excel 97 file format
    add16(out, 0x07CC);
    add32(out, 0x00000001);   // written on Windows
    add32(out, 0x00000006);   // lowest BIFF version that reads the file
    endRecord(out, start);
}

// The shared string table: each distinct text is stored once in the workbook globals and cells
// refer to it by index.
class SharedStrings
{
public:
    // Every call counts as a reference, even for a text seen before, because the SST header stores
    // both the number of cell references and the number of distinct strings. Example: "A", "B",
    // "A" give indices 0, 1, 0, with 3 references and 2 distinct strings.
    quint32 indexOf(const QString &text)
    {
        ++mReferences;
        // try_emplace inserts only when the text is absent, so a new text gets the list's size
        // before the append as its index.
        const auto [it, added] = mIndex.try_emplace(text, quint32(mStrings.size()));
        if (added)
            mStrings.append(text);
        return it->second;
    }

    // SST with as many CONTINUE records as it needs, then EXTSST. out must start at stream
    // position 0 because EXTSST points into it by absolute position.
    void write(QByteArray &out) const
    {
        const quint32 unique = quint32(mStrings.size());
        // EXTSST marks every perBucket-th string so a reader can jump into the table. There are at
        // least 8 strings per bucket, and more as the table grows, which keeps the number of
        // buckets near 128 or below. Example: 5000 strings give 5000/128+1 = 40 per bucket, which
        // makes 125 buckets.
        const quint32 perBucket = std::max<quint32>(unique / 128 + 1, 8);
        std::vector<std::pair<quint32, quint16>> buckets;   // stream position, offset in record

        qsizetype record = beginRecord(out, RecSst);
        add32(out, mReferences);
        add32(out, unique);
        // Bytes still free in the data of the current SST or CONTINUE record.
        auto room = [&] { return MaxRecordData - (out.size() - record - 4); };
        // Closes the current record and opens a CONTINUE record. record now points at the new
        // record, so room starts again from MaxRecordData.
        auto nextRecord = [&] {
            endRecord(out, record);
            record = beginRecord(out, RecContinue);
        };

        for (quint32 i = 0; i < unique; ++i) {
            const QString &s = mStrings.at(i);
            const bool wide = needsWideChars(s);
            const qsizetype charSize = wide ? 2 : 1;
            // A string's length and flags may not be split from its first characters.
            if (room() < 3 + std::min<qsizetype>(s.size(), 2) * charSize)
                nextRecord();
            // The bucket entry is taken after any record break, so its position and in-record
            // offset point at the string's own header.
            if (i % perBucket == 0)
                buckets.emplace_back(quint32(out.size()), quint16(out.size() - record));
            add16(out, quint16(s.size()));
            add8(out, wide ? 1 : 0);
            qsizetype done = 0;
            for (;;) {
                // Takes as many whole characters as the room allows. Example: a narrow string of
                // 10000 characters at the start of a fresh record has 8221 bytes left after its
                // 3-byte header. So 8221 characters go here, and 1779 follow in the next record
                // after its flag byte.
                qsizetype fit = std::min(s.size() - done, room() / charSize);
                // Keep surrogate pairs whole so that each record decodes on its own.
                if (fit > 0 && done + fit < s.size() && s.at(done + fit - 1).isHighSurrogate())
                    --fit;
                addChars(out, QStringView(s).sliced(done, fit), wide);
                done += fit;
                if (done == s.size())
                    break;
                // The rest continues in a new record that restates the character width.
                nextRecord();
                add8(out, wide ? 1 : 0);
            }
        }
        // Closes the last SST or CONTINUE record. An empty table leaves only the two counts in the
        // SST.
        endRecord(out, record);

        record = beginRecord(out, RecExtSst);
        // EXTSST entries are the string's absolute stream position, its offset within its record,
        // and a zero word. They are valid because out begins at stream position 0.
        add16(out, quint16(perBucket));
        for (const auto &[position, offset] : buckets) {
            add32(out, position);
            add16(out, offset);
            add16(out, 0);
        }
        endRecord(out, record);
    }

private:
    // std::unordered_map inserts about twice as fast as QHash here, which shows with the many
    // distinct texts of a long list (an inventory number per row).
    struct Hasher
    {
        // Adapts qHash so that std::unordered_map can use QString as its key.
        size_t operator()(const QString &s) const noexcept { return qHash(s); }
    };
    // Maps each distinct text to its index in mStrings. mStrings keeps first-seen order, which is
    // the order of the SST.
    std::unordered_map<QString, quint32, Hasher> mIndex;
    QList<QString> mStrings;
    quint32 mReferences = 0;
};

int digitCount(double v)
{
    // Estimates how many characters a number needs, for the column width. It counts one per digit
    // before the decimal point, plus one for a minus sign. Example: -1234.5 starts at 2 and
    // divides three times, giving 5. The cap of 20 keeps an infinity from looping forever.
    int n = v < 0 ? 2 : 1;
    for (double a = std::fabs(v); a >= 10 && n < 20; a /= 10)
        ++n;
    return n;
}

// Builds the worksheet substreams, one after another, into one buffer.
class SheetWriter
{
public:
    // Holds only references, so the buffer, the string table, the captions and the callback must
    // outlive the writer. write keeps them all in one scope.
    SheetWriter(QByteArray &out, SharedStrings &strings, const QStringList &captions,
                const XlsWriter::CellFn &cell)
        : mOut(out), mStrings(strings), mCaptions(captions), mCell(cell),
          mWidths(size_t(captions.size()), 0)
    {
    }

    // Writes one worksheet substream. Callback row firstRow + r becomes sheet row r + 1, under the
    // caption row 0. The active flag marks the sheet that opens first.
    void writeSheet(int firstRow, int rows, bool active)
    {
        addBof(mOut, 0x0010);
        // Column widths follow from the cells, so their records are filled in afterwards.
        const qsizetype colInfo = mOut.size();
        // Reserves 16 bytes per column, a 4-byte header plus 12 data bytes of COLINFO. These bytes
        // are overwritten once the cells have set the widths.
        mOut.resize(colInfo + mCaptions.size() * 16);
        const qsizetype dimensions = beginRecord(mOut, RecDimensions);
        add32(mOut, 0);
        // One past the last used row: the captions plus rows data rows.
        add32(mOut, quint32(rows + 1));
        add16(mOut, 0);
        add16(mOut, quint16(mCaptions.size()));
        add16(mOut, 0);
        endRecord(mOut, dimensions);

        // Widths are kept per sheet and reset here, so each sheet's columns fit that sheet's own
        // cells.
        std::fill(mWidths.begin(), mWidths.end(), 0);
        // Captions use the bold caption format and count one character wider than their text.
        for (int c = 0; c < mCaptions.size(); ++c)
            addText(0, c, XfCaption, mCaptions.at(c), 1);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < mCaptions.size(); ++c)
                addValue(quint16(r + 1), quint16(c), mCell(firstRow + r, c));
        }

        char *p = mOut.data() + colInfo;
        for (int c = 0; c < mCaptions.size(); ++c, p += 16) {
            // The width is in 1/256 of a character: the widest cell plus 2, held between 8 and 62.
            // Example: a widest cell of 20 gives 22 * 256 = 5632. An empty column gives 8 * 256.
            const quint16 width = quint16(std::clamp(mWidths[size_t(c)] + 2, 8, 62) * 256);
            // COLINFO: type, data length 12, first and last column, width, default cell XF, then
            // two zero words.
            const quint16 fields[8] = {RecColInfo, 12, quint16(c), quint16(c), width, XfGeneral, 0, 0};
            qToLittleEndian<quint16>(fields, 8, p);
        }

        const qsizetype window = beginRecord(mOut, RecWindow2);
        // Grid, headers, zeros, default colours, outline symbols; the first sheet is the one shown.
        add16(mOut, active ? 0x06B6 : 0x00B6);
        add16(mOut, 0);
        add16(mOut, 0);
        add16(mOut, 0x40);
        mOut.append(10, '\0');
        endRecord(mOut, window);
        // EOF closes the worksheet substream.
        addRecord(mOut, RecEof, {});
    }

private:
    void addValue(quint16 row, quint16 col, const QVariant &v)
    {
        // A null or invalid value writes no record, so the cell stays empty.
        if (!v.isValid() || v.isNull())
            return;
        switch (v.typeId()) {
        case QMetaType::Bool:
            addBoolErr(row, col, v.toBool() ? 1 : 0, false, 6);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
            // The value is stored as a double, which is exact only up to 2^53 in magnitude.
            addNumber(row, col, XfGeneral, double(v.toLongLong()));
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            addNumber(row, col, XfGeneral, double(v.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            addNumber(row, col, XfGeneral, v.toDouble());
            break;
        case QMetaType::QDate:
            addDate(row, col, v.toDate(), QTime());
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            addDate(row, col, dt.date(), dt.time());
            break;
        }
        default:
            // Any other type is written as its toString text in the shared table. An empty text
            // writes nothing.
            addText(row, col, XfGeneral, v.toString());
            break;
        }
    }

    void addDate(quint16 row, quint16 col, const QDate &date, const QTime &time)
    {
        // Day 0 of the 1900 date system. 1 January 1900 is two days later and gets serial 1 after
        // the step below. 28 February 1900 gets 59, and 1 March 1900 is day 61, which stays 61.
        static const qint64 dayZero = QDate(1899, 12, 30).toJulianDay();
        if (!date.isValid())
            return;
        // A time of exactly midnight counts as no time, so such a date-time is written as a plain
        // date.
        const bool withTime = time.isValid() && time.msecsSinceStartOfDay() != 0;
        // Dates before 1900 have no serial number in this date system, so they go into the cell as
        // text.
        if (date.year() < 1900) {
            addText(row, col, XfGeneral,
                    withTime ? QDateTime(date, time).toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                             : PolishConventions::dateText(date));
            return;
        }
        qint64 serial = date.toJulianDay() - dayZero;
        if (serial < 61)   // Excel counts a 29 February 1900 that never was
            --serial;
        double value = double(serial);
        if (withTime)
            value += time.msecsSinceStartOfDay() / 86400000.0;
        // The widths 10 and 16 match the lengths of "dd.mm.yyyy" and "dd.mm.yyyy hh:mm".
        addNumber(row, col, withTime ? XfDateTime : XfDate, value, withTime ? 16 : 10);
    }

    // An RK cell (10 bytes) when the value survives the 30-bit encoding exactly, else NUMBER.
    void addNumber(quint16 row, quint16 col, quint16 xf, double value, int width = 0)
    {
        // Unless the caller fixed the width, as dates do, the width is the digit estimate plus 3
        // characters for a fractional part.
        noteWidth(col, width ? width : digitCount(value) + (value == std::floor(value) ? 0 : 3));
        // NaN and the infinities become an error cell instead of a number.
        if (!std::isfinite(value)) {
            addBoolErr(row, col, 0x24, true, 6);   // #NUM!
            return;
        }
        // An RK value holds a 30-bit signed integer in its upper bits. This limit keeps whole
        // numbers inside that range. Example: 5 becomes (5 << 2) | 2 = 22, where bit 1 marks an
        // integer.
        constexpr double rkLimit = 1 << 29;
        quint32 rk = 0;
        bool isRk = false;
        if (value == std::floor(value) && value >= -rkLimit && value < rkLimit) {
            rk = (quint32(qint32(value)) << 2) | 2;
            isRk = true;
        } else {
            quint64 bits;
            std::memcpy(&bits, &value, 8);
            // When the low 34 bits of the double are zero, its upper 32 bits already end in two
            // clear flag bits and carry the double exactly. Example: 0.5 is 0x3FE0000000000000,
            // which gives rk 0x3FE00000.
            if ((bits & 0x3FFFFFFFFull) == 0) {
                rk = quint32(bits >> 32);
                isRk = true;
            } else {
                // Values with at most two decimals are stored as a hundredfold integer with both
                // flag bits set. Example: 12.34 becomes (1234 << 2) | 3. The division check
                // rejects values that rounding changed, such as 0.125, which would come back as
                // 0.13.
                const double hundred = std::round(value * 100);
                if (hundred >= -rkLimit && hundred < rkLimit && hundred / 100 == value) {
                    rk = (quint32(qint32(hundred)) << 2) | 3;
                    isRk = true;
                }
            }
        }
        // The header is 10 bytes: type, length, row, column and XF. After it comes either a 4-byte
        // RK (14 bytes in all) or an 8-byte double (18 bytes in all).
        char b[18];
        const quint16 head[5] = {quint16(isRk ? RecRk : RecNumber), quint16(isRk ? 10 : 14), row, col, xf};
        qToLittleEndian<quint16>(head, 5, b);
        if (isRk)
            qToLittleEndian(rk, b + 10);
        else
            qToLittleEndian(value, b + 10);
        mOut.append(b, isRk ? 14 : 18);
    }

    // BOOLERR: a value byte, then a flag byte that is 1 for an error code and 0 for a boolean.
    void addBoolErr(quint16 row, quint16 col, quint8 value, bool error, int width)
    {
        noteWidth(col, width);
        char b[12];
        const quint16 head[5] = {RecBoolErr, 8, row, col, XfGeneral};
        qToLittleEndian<quint16>(head, 5, b);
        b[10] = char(value);
        b[11] = error ? 1 : 0;
        mOut.append(b, 12);
    }

    void addText(quint16 row, quint16 col, quint16 xf, QString text, int extraWidth = 0)
    {
        // An empty text writes no cell and adds nothing to the shared table.
        if (text.isEmpty())
            return;
        // When the cut would fall just after a high surrogate, one more code unit goes, so no half
        // pair is kept.
        if (text.size() > MaxTextLength)
            text.truncate(text.at(MaxTextLength - 1).isHighSurrogate() ? MaxTextLength - 1 : MaxTextLength);
        // The width stays bounded even for long texts; writeSheet clamps it to 62 characters
        // anyway.
        noteWidth(col, int(std::min<qsizetype>(text.size(), 1000)) + extraWidth);
        char b[14];
        const quint16 head[5] = {RecLabelSst, 10, row, col, xf};
        qToLittleEndian<quint16>(head, 5, b);
        qToLittleEndian(mStrings.indexOf(text), b + 10);
        mOut.append(b, 14);
    }

    void noteWidth(quint16 col, int chars)
    {
        // col is always below the caption count, because every caller loops over the captions.
        int &w = mWidths[col];
        w = std::max(w, chars);
    }

    QByteArray &mOut;
    SharedStrings &mStrings;
    const QStringList &mCaptions;
    const XlsWriter::CellFn &mCell;
    std::vector<int> mWidths;
};

// All fonts are 10 pt Arial; the only difference between them is the weight.
void addFont(QByteArray &out, bool bold)
{
    const qsizetype start = beginRecord(out, RecFont);
    add16(out, 200);   // 10 pt in twips
    add16(out, 0);
    add16(out, 0x7FFF);   // window text colour
    add16(out, bold ? 700 : 400);
    add16(out, 0);
    add32(out, 0);   // no underline, family, charset
    addString(out, u"Arial", true);
    endRecord(out, start);
}

// One XF record. font and format are indices into the FONT and FORMAT records written in
// globalsSubstream.
void addXf(QByteArray &out, quint16 font, quint16 format, bool style, quint8 usedAttributes)
{
    const qsizetype start = beginRecord(out, RecXf);
    add16(out, font);
    add16(out, format);
    add16(out, style ? 0xFFF5 : 0x0001);   // locked; a style has no parent, a cell the Normal style
    add8(out, 0x20);   // bottom aligned
    add8(out, 0);
    add8(out, 0);
    add8(out, usedAttributes);
    add32(out, 0);   // no borders
    add32(out, 0);
    add16(out, 0x20C0);   // automatic pattern colours
    endRecord(out, start);
}

// Workbook globals: everything before the first worksheet, with the worksheets' positions.
QByteArray globalsSubstream(const QList<qsizetype> &sheetOffsets, const SharedStrings &strings)
{
    QByteArray out;
    out.reserve(16384);
    addBof(out, 0x0005);
    addRecord(out, RecCodePage, {1200});   // text is UTF-16
    addRecord(out, RecWindow1, {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 600});
    // Selects the 1900 date system, which the serial numbers of addDate assume.
    addRecord(out, RecDate1904, {0});
    // Four regular fonts, then one bold font. Index 4 is skipped, so the bold font is font 5, the
    // CaptionFont.
    for (int i = 0; i < 4; ++i)
        addFont(out, false);
    addFont(out, true);
    const QString dateFormat = PolishConventions::spreadsheetDateFormat();
    const QString dateTimeFormat = PolishConventions::spreadsheetDateTimeFormat();
    const std::pair<quint16, QStringView> formats[] = {{FormatDate, dateFormat}, {FormatDateTime, dateTimeFormat}};
    for (const auto &[index, code] : formats) {
        const qsizetype start = beginRecord(out, RecFormat);
        add16(out, index);
        addString(out, code, false);
        endRecord(out, start);
    }
    // The style XFs 0-14 come first. The cell XFs must follow in the order of the Xf enum, because
    // cells refer to them by those values.
    for (int i = 0; i < XfGeneral; ++i)
        addXf(out, 0, 0, true, i == 0 ? 0x00 : 0xF4);
    addXf(out, 0, 0, false, 0x00);
    addXf(out, 0, FormatDate, false, 0x04);
    addXf(out, 0, FormatDateTime, false, 0x04);
    addXf(out, CaptionFont, 0, false, 0x08);
    addRecord(out, RecStyle, {0x8000, 0xFF00});   // built-in "Normal" on XF 0

    // Each BOUNDSHEET holds the absolute stream position of its worksheet, which is unknown until
    // the SST is written. So 0 is written for now and the field's place is remembered.
    QList<qsizetype> positionFields;
    for (int i = 0; i < sheetOffsets.size(); ++i) {
        const qsizetype start = beginRecord(out, RecBoundSheet);
        positionFields.append(out.size());
        add32(out, 0);
        add16(out, 0);   // visible worksheet
        // The sheets are named Arkusz1, Arkusz2 and so on.
        addString(out, QStringLiteral("Arkusz%1").arg(i + 1), true);
        endRecord(out, start);
    }
    // The SST goes into out itself, because out starts at stream position 0, as the EXTSST
    // positions require.
    strings.write(out);
    // After EOF, out.size() is the final size of the globals. The loop below adds it to each
    // worksheet's offset in the sheets buffer. Example: 20000 bytes of globals and a second sheet
    // at 3000000 in the buffer give 3020000.
    addRecord(out, RecEof, {});

    // The worksheets follow the globals in the stream.
    for (int i = 0; i < sheetOffsets.size(); ++i)
        qToLittleEndian(quint32(out.size() + sheetOffsets.at(i)), out.data() + positionFields.at(i));
    return out;
}

} // namespace

// Reports failure through the return value and errorString. Nothing reaches fileName unless commit
// succeeds.
bool XlsWriter::write(const QString &fileName, const QStringList &captions, int rowCount,
                      const CellFn &cell)
{
    mErrorString.clear();
    if (captions.size() > MaxColumns)
        return fail(fileName, QStringLiteral("arkusz programu Excel mieści najwyżej %1 kolumn.").arg(MaxColumns));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(fileName, file.errorString());

    try {
        // A negative row count is treated as no rows: one sheet holding only captions.
        rowCount = std::max(rowCount, 0);
        // Rounds up to whole sheets, with at least one. Example: 65535 rows give 1 sheet, 65536
        // give 2, and 0 gives 1.
        const int sheetCount = std::max(1, (rowCount + DataRowsPerSheet - 1) / DataRowsPerSheet);
        QByteArray sheets;
        // Most cells take 14 bytes; past the cap the buffer grows as it goes, so that a wide
        // sparse table does not claim its worst case up front.
        sheets.reserve(std::min<qsizetype>(qsizetype(rowCount) * captions.size() * 14, 256 << 20)
                       + sheetCount * 4096);
        SharedStrings strings;
        SheetWriter writer(sheets, strings, captions, cell);
        QList<qsizetype> sheetOffsets;
        for (int s = 0; s < sheetCount; ++s) {
            sheetOffsets.append(sheets.size());
            const int first = s * DataRowsPerSheet;
            // The last sheet takes the remainder. Example: 70000 rows give 65535 on the first
            // sheet and 4465 on the second.
            writer.writeSheet(first, std::min(DataRowsPerSheet, rowCount - first), s == 0);
        }
        // The globals are built only now, because the shared string table is complete only after
        // every sheet is written.
        const QByteArray globals = globalsSubstream(sheetOffsets, strings);

        // Checked before anything goes to the file; cancelWriting makes QSaveFile leave the target
        // as it was.
        if (globals.size() + sheets.size() > CompoundFileWriter::MaximumStreamSize) {
            file.cancelWriting();
            return fail(fileName, QStringLiteral("skoroszyt jest zbyt duży."));
        }
        if (!CompoundFileWriter::write(file, {globals, sheets})) {
            // The reason is read before cancelWriting runs.
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(fileName, reason);
        }
    } catch (const std::bad_alloc &) {
        file.cancelWriting();
        return fail(fileName, QStringLiteral("brak pamięci."));
    }

    // Only here does the written file replace the target.
    if (!file.commit())
        return fail(fileName, file.errorString());
    return true;
}

QString XlsWriter::errorString() const
{
    // Empty after a successful write, because write clears it first.
    return mErrorString;
}

bool XlsWriter::fail(const QString &fileName, const QString &reason)
{
    // Produces "Nie można zapisać pliku <path>: <reason>" with native separators. explain adds the
    // Polish sentence when it recognises the reason, for example a full disk. The function always
    // returns false, so callers can return its result directly.
    mErrorString = FailureText::explain(
        QStringLiteral("Nie można zapisać pliku %1: %2").arg(QDir::toNativeSeparators(fileName), reason));
    return false;
}

} // namespace Spisarka
