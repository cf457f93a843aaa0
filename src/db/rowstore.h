#pragma once
#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace Spisarka {

// A growable array of plain values kept in one malloc'ed block: growing a large block moves pages
// instead of copying them, and squeeze() gives the spare room back.
template <typename T>
class PodBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer &) = delete;
    PodBuffer &operator=(const PodBuffer &) = delete;
    PodBuffer(PodBuffer &&o) noexcept : mData(o.mData), mSize(o.mSize), mCapacity(o.mCapacity)
    {
        o.mData = nullptr;
        o.mSize = o.mCapacity = 0;
    }
    PodBuffer &operator=(PodBuffer &&o) noexcept
    {
        if (this != &o) {
            std::free(mData);
            mData = o.mData;
            mSize = o.mSize;
            mCapacity = o.mCapacity;
            o.mData = nullptr;
            o.mSize = o.mCapacity = 0;
        }
        return *this;
    }
    ~PodBuffer() { std::free(mData); }

    qsizetype size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    T *data() { return mData; }
    const T *data() const { return mData; }
    T &operator[](qsizetype i) { return mData[i]; }
    const T &operator[](qsizetype i) const { return mData[i]; }
    const T *begin() const { return mData; }
    const T *end() const { return mData + mSize; }

    void push_back(T v)
    {
        if (mSize == mCapacity)
            grow(mSize + 1);
        mData[mSize++] = v;
    }
    // Room for n more values at the end; returns where they go (size() grows by n).
    T *extend(qsizetype n)
    {
        if (mSize + n > mCapacity)
            grow(mSize + n);
        T *at = mData + mSize;
        mSize += n;
        return at;
    }
    void resize(qsizetype n, T fill = T())
    {
        if (n > mCapacity)
            grow(n);
        for (qsizetype i = mSize; i < n; ++i)
            mData[i] = fill;
        mSize = n;
    }
    void reserve(qsizetype n)
    {
        if (n > mCapacity) {
            T *p = static_cast<T *>(std::realloc(mData, sizeof(T) * n));
            if (!p)
                throw std::bad_alloc();
            mData = p;
            mCapacity = n;
        }
    }
    void truncate(qsizetype n)
    {
        if (n < mSize)
            mSize = n;
    }
    void erase(qsizetype i)
    {
        std::memmove(mData + i, mData + i + 1, sizeof(T) * (mSize - i - 1));
        --mSize;
    }
    void clear()
    {
        std::free(mData);
        mData = nullptr;
        mSize = mCapacity = 0;
    }
    void squeeze()
    {
        if (mCapacity == mSize)
            return;
        if (mSize == 0) {
            clear();
            return;
        }
        if (T *p = static_cast<T *>(std::realloc(mData, sizeof(T) * mSize))) {
            mData = p;
            mCapacity = mSize;
        }
    }
    qsizetype capacityBytes() const { return mCapacity * qsizetype(sizeof(T)); }

private:
    void grow(qsizetype atLeast)
    {
        qsizetype cap = mCapacity < 16 ? 16 : mCapacity + mCapacity / 2;
        if (cap < atLeast)
            cap = atLeast;
        T *p = static_cast<T *>(std::realloc(mData, sizeof(T) * cap));
        if (!p)
            throw std::bad_alloc();
        mData = p;
        mCapacity = cap;
    }

    T *mData = nullptr;
    qsizetype mSize = 0;
    qsizetype mCapacity = 0;
};

// Rows of a statement's result, stored column by column: whole numbers, real numbers, dates and
// date-times as 8-byte values, texts in one UTF-16 block per column, a null bit per cell. A
// column whose values do not share one of those types keeps them as QVariant. Only the values
// themselves are stored; how they are read from a database is the loader's business.
class RowStore
{
public:
    enum class Kind : quint8 { Empty, Integer, Real, Text, Date, DateTime, Variant };

    RowStore() = default;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;
    RowStore(RowStore &&) noexcept = default;
    RowStore &operator=(RowStore &&) noexcept = default;

    // Drops every row and sets the number of columns.
    void reset(int columns);
    void clear() { reset(0); }
    int columnCount() const { return int(mColumns.size()); }
    int rowCount() const { return mRows; }
    Kind kind(int column) const { return mColumns[column].kind; }

    // Appends a row of nulls; its cells are then set one by one.
    int appendRow();
    void removeRow(int row);
    // Removes the rows whose flag is set (one flag a row), in one pass.
    void removeRows(const std::vector<bool> &removed);
    // Gives back the room kept for growth (after loading).
    void squeeze();

    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const
    {
        const Column &c = mColumns[column];
        return (c.nulls[row >> 6] >> (row & 63)) & 1;
    }
    void setValue(int row, int column, const QVariant &value);
    void setNull(int row, int column);
    void setInteger(int row, int column, qint64 value, int metaType = QMetaType::LongLong);
    void setReal(int row, int column, double value);
    void setText(int row, int column, QStringView text);
    // Appends the UTF-16 form of UTF-8 bytes as a text cell, without a QString in between.
    void setUtf8Text(int row, int column, const char *utf8, qsizetype bytes);

    // Typed reads of a non-null cell of a column of that kind.
    qint64 integer(int row, int column) const { return mColumns[column].numbers[row]; }
    double real(int row, int column) const
    {
        double d;
        std::memcpy(&d, &mColumns[column].numbers[row], sizeof d);
        return d;
    }
    QStringView text(int row, int column) const
    {
        const Column &c = mColumns[column];
        return QStringView(c.chars.data() + c.textStart[row], c.textLength[row]);
    }
    const QVariant &variant(int row, int column) const { return mColumns[column].variants[row]; }

    // Texts that read as ISO dates ("2024-05-01", "2024-05-01 10:00:00") become dates with a time
    // of day, when the column's first value reads as one (SQLite has no date type).
    void convertIsoDateColumn(int column);

    // Characters held in a text column's block.
    qsizetype textBlockSize(int column) const { return mColumns[column].chars.size(); }
    // A text column's block and where each row's text lies in it, for work over a whole column
    // (a null cell's place is not cleared: check isNull()).
    const PodBuffer<char16_t> &textBlock(int column) const { return mColumns[column].chars; }
    const PodBuffer<quint32> &textStarts(int column) const { return mColumns[column].textStart; }
    const PodBuffer<quint32> &textLengths(int column) const { return mColumns[column].textLength; }

    // Bytes held: all of it, and the part that is text (two bytes a character).
    qsizetype memoryBytes() const;
    qsizetype textBytes() const;

private:
    struct Column {
        Kind kind = Kind::Empty;
        int metaType = 0;            // type of the values returned (for Integer: int or qlonglong)
        int nullType = 0;            // type of a null value as the source reported it
        PodBuffer<quint64> nulls;    // one bit a row
        PodBuffer<qint64> numbers;   // Integer, Real (bits), Date (Julian day), DateTime (local ms)
        PodBuffer<char16_t> chars;   // Text: all texts one after the other
        PodBuffer<quint32> textStart;
        PodBuffer<quint32> textLength;
        std::vector<QVariant> variants;
    };

    void becomeKind(Column &c, Kind kind, int metaType);
    void toVariants(int column);
    void markNotNull(Column &c, int row) { c.nulls[row >> 6] &= ~(quint64(1) << (row & 63)); }
    QVariant valueOf(const Column &c, int row) const;

    std::vector<Column> mColumns;
    int mRows = 0;
};

} // namespace Spisarka
