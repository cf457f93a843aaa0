/*
 * Holds a query result as a column store (mStore) behind a view: mView lists source rows in shown
 * order, and mCurrent is a position in that view. Filters are case-folded substrings per column,
 * tested against folded copies of whole columns that are built lazily and cached in mFolded.
 * Sorting is a stable counting sort over cached per-column ranks. Filters typed over large results
 * run on a worker thread in a Search, whose result the GUI thread adopts only while it is still
 * the latest. Every edit first stops or settles that search, then updates or drops the per-column
 * caches and announces the change through reset or row signals.
 */
#include "dataset.h"

#include "common/dberror.h"
#include "common/polishconventions.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace Spisarka {

namespace {

// Case folding one UTF-16 unit to one unit, so that a folded text has the length and layout of
// its original. Texts and filter texts are folded by this one rule.
inline char16_t foldedUnit(char16_t u)
{
    // ASCII fast path: only A to Z change, by adding 32, so 'A' (0x41) becomes 'a' (0x61).
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    // A lone surrogate unit cannot be folded by itself; keeping it unchanged keeps the
    // one-unit-for-one-unit rule.
    if (QChar::isSurrogate(u))
        return u; // outside the basic plane: kept as it is
    // The fold of one code point is stored back as one unit, so positions in folded and original
    // text line up.
    return char16_t(QChar::toCaseFolded(char32_t(u)));
}

// The folded forms of the Latin letters (Polish ones among them), looked up instead of asked for.
struct LatinFolding {
    // Units below this bound are read from the table, which foldedUnit fills once; units at or
    // above it are folded on every call.
    static constexpr char16_t Size = 0x250;
    char16_t unit[Size];
    LatinFolding()
    {
        for (char16_t u = 0; u < Size; ++u)
            unit[u] = foldedUnit(u);
    }
};

void foldUnits(char16_t *to, const char16_t *from, qsizetype count)
{
    // A function-local static is built once, and its initialisation is thread-safe, which matters
    // because worker searches fold too.
    static const LatinFolding latin;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t u = from[i];
        to[i] = u < LatinFolding::Size ? latin.unit[u] : foldedUnit(u);
    }
}

// Straight into a block: the filter folds a whole column with no text allocated per row.
void appendFolded(PodBuffer<char16_t> &out, QStringView text)
{
    // Each text is folded into the space added at the end of the buffer, so the folded texts of
    // many rows lie one after another.
    foldUnits(out.extend(text.size()), text.utf16(), text.size());
}

QString foldedText(const QString &text)
{
    PodBuffer<char16_t> buffer;
    appendFolded(buffer, text);
    // The result has exactly the length of the input.
    return QString(reinterpret_cast<const QChar *>(buffer.data()), buffer.size());
}

// Result size from which typeColumnFilters searches on a worker thread. It is atomic, so it can be
// set from any thread.
QAtomicInt backgroundRows = 100000;

} // namespace

// Filter texts searched on a worker thread. The thread reads only the row store and the folded
// columns that exist when it starts; columns it has to fold are its own until they are shown.
struct Dataset::Search {
    // The cleaned filter texts that become mFilters when the result is shown.
    QMap<int, QString> filters;
    // One (column, folded text) pair per filter, in the column order of the map.
    std::vector<std::pair<int, QString>> needles;
    bool narrowing = false;
    std::vector<int> candidates;                       // narrowing: the rows shown when it started
    // Either a column already in mFolded, which the worker only reads, or null until the worker
    // folds it into built.
    std::vector<const FoldedColumn *> columns;          // per needle
    std::vector<std::unique_ptr<FoldedColumn>> built;   // per needle, when folded by the search
    std::vector<int> rows;                              // the rows passing, in view order
    // Set by stopSearch and polled by the worker, which then returns early.
    std::atomic<bool> cancelled{false};
    QFuture<void> future;
};

Dataset::Dataset(QObject *parent) : QObject(parent) {}

// The worker reads mStore through a pointer, so it must be stopped and waited for before the
// members go away.
Dataset::~Dataset() { stopSearch(); }

int Dataset::backgroundFilterRows() { return backgroundRows.loadRelaxed(); }

void Dataset::setBackgroundFilterRows(int rows) { backgroundRows.storeRelaxed(rows); }

int Dataset::fieldIndex(const QString &name) const
{
    // Linear and case-insensitive; the first matching field wins, and -1 means none.
    for (int i = 0; i < mFields.size(); ++i)
        if (mFields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Dataset::currentValue(const QString &name) const
{
    const int column = fieldIndex(name);
    // An unknown field throws, while a dataset with no current row gives a null value.
    if (column < 0)
        throw DbError(QStringLiteral("Brak pola '%1' w wyniku zapytania").arg(name));
    const int row = currentSourceRow();
    if (row < 0)
        return {};
    return mStore.value(row, column);
}

QVariant Dataset::value(const QString &name) const { return currentValue(name); }

QString Dataset::asString(const QString &name) const { return displayText(currentValue(name)); }

int Dataset::asInteger(const QString &name) const
{
    const QVariant v = currentValue(name);
    // Doubles are rounded half away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return int(std::lround(v.toDouble()));
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    // Text is read with a decimal comma accepted: " 3,6 " becomes "3.6" and rounds to 4. Text that
    // does not parse gives 0.
    return int(std::lround(v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble()));
}

double Dataset::asFloat(const QString &name) const
{
    const QVariant v = currentValue(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Same fallback as asInteger without rounding: "1,25" gives 1.25.
    return ok ? d : v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QDateTime Dataset::asDateTime(const QString &name) const
{
    const QVariant v = currentValue(name);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // First an ISO date-time with milliseconds, then the first ten characters as an ISO date at
    // midnight. If neither parses, the result is invalid.
    QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDate::fromString(v.toString().left(10), Qt::ISODate).startOfDay();
    return dt;
}

bool Dataset::isNull(const QString &name) const { return currentValue(name).isNull(); }

void Dataset::setCurrentRow(int row)
{
    // Out-of-range rows are clamped: -5 goes to the first row and a row past the end to the last.
    // An empty view leaves no current row.
    if (mView.empty())
        row = -1;
    else
        row = std::clamp(row, 0, int(mView.size()) - 1);
    // mEof is cleared by any move in a non-empty view and set only when the view is empty; next()
    // sets it when stepping past the end.
    mEof = mView.empty();
    // No signal when the position does not change.
    if (row == mCurrent)
        return;
    mCurrent = row;
    Q_EMIT currentRowChanged(mCurrent);
}

void Dataset::first() { setCurrentRow(0); }

void Dataset::next()
{
    // At the last row next() only sets mEof and keeps the current row, which ends a first()/next()
    // loop.
    if (mCurrent + 1 >= int(mView.size())) {
        mEof = true;
        return;
    }
    setCurrentRow(mCurrent + 1);
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return false;
    // The search runs over source rows and is then mapped into the view. A row hidden by the
    // filter gives false and leaves the current row unchanged.
    const int source = findSourceRow(column, value);
    const int row = source < 0 ? -1 : viewPosition(source);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

int Dataset::findSourceRow(int column, const QVariant &value) const
{
    const int rows = mStore.rowCount();
    // A null value never matches, nor does a bad column index.
    if (column < 0 || column >= mStore.columnCount() || value.isNull())
        return -1;
    switch (mStore.kind(column)) {
    case RowStore::Kind::Integer: {
        bool ok = false;
        const qint64 key = value.toLongLong(&ok);
        // A double with a fraction is rejected instead of truncated: 3.5 converts to key 3, but
        // 3.0 differs from 3.5, so the result is -1.
        if (!ok || (value.typeId() == QMetaType::Double && double(key) != value.toDouble()))
            return -1;
        // Keys read in the order of the table are usually ascending: then a binary search.
        qint8 &ascending = mAscendingKey[column];
        // mAscendingKey per column: -1 unknown, 0 not strictly ascending or has nulls, 1 strictly
        // ascending. It is computed on first need and kept until cellChanged, insertRow or
        // forgetCaches changes it.
        if (ascending < 0) {
            ascending = 1;
            for (int r = 0; r < rows && ascending; ++r)
                if (mStore.isNull(r, column) || (r > 0 && mStore.integer(r, column) <= mStore.integer(r - 1, column)))
                    ascending = 0;
        }
        if (ascending) {
            // Lower-bound search: with keys 10, 20, 30 and key 20, lo ends at 1, which holds 20.
            int lo = 0, hi = rows;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (mStore.integer(mid, column) < key)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo < rows && mStore.integer(lo, column) == key ? lo : -1;
        }
        // Unordered keys are searched linearly, first match first. The null test is needed because
        // a null cell still holds some integer.
        for (int r = 0; r < rows; ++r)
            if (mStore.integer(r, column) == key && !mStore.isNull(r, column))
                return r;
        return -1;
    }
    case RowStore::Kind::Text: {
        // Only a string value is compared in a text column; any other type falls through to the
        // variant comparison at the end.
        if (value.typeId() != QMetaType::QString)
            break;
        const QString key = value.toString();
        for (int r = 0; r < rows; ++r)
            if (!mStore.isNull(r, column) && mStore.text(r, column) == key)
                return r;
        return -1;
    }
    default:
        break;
    }
    // Other kinds are compared as QVariants, and the first equal row wins.
    for (int r = 0; r < rows; ++r)
        if (mStore.value(r, column) == value)
            return r;
    return -1;
}

int Dataset::viewPosition(int sourceRow) const
{
    if (sourceRow < 0)
        return -1;
    // Without filter and order the view is the source.
    if (mNeedles.empty() && mSortColumn < 0)
        return sourceRow < int(mView.size()) && mView[sourceRow] == sourceRow ? sourceRow : -1;
    // With a filter or an order, a linear search of the view.
    const auto it = std::find(mView.begin(), mView.end(), sourceRow);
    return it == mView.end() ? -1 : int(it - mView.begin());
}

QString Dataset::displayText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return PolishConventions::dateText(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight is shown as a date only.
        return dt.time() == QTime(0, 0) ? PolishConventions::dateText(dt.date())
                                        : dt.toString(PolishConventions::dateTimeFormat());
    }
    case QMetaType::Double:
        // 'g' with 15 significant digits drops trailing zeros and hides binary noise: 0.1 + 0.2
        // shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString Dataset::displayText(int row, int column) const
{
    // row is a view position; the cell is read from the source row it shows.
    const int source = mView[row];
    if (mStore.kind(column) == RowStore::Kind::Text)
        return mStore.isNull(source, column) ? QString() : mStore.text(source, column).toString();
    return displayText(mStore.value(source, column));
}

void Dataset::refold(int sourceRow, int column)
{
    // The new folded text is appended at the end of chars and start and length are repointed. The
    // old text stays unreferenced in the buffer until the column is folded anew.
    FoldedColumn &f = *mFolded[column];
    const qsizetype start = f.chars.size();
    if (mStore.kind(column) == RowStore::Kind::Text) {
        // A null text gets length 0.
        if (!mStore.isNull(sourceRow, column))
            appendFolded(f.chars, mStore.text(sourceRow, column));
    } else {
        appendFolded(f.chars, displayText(mStore.value(sourceRow, column)));
    }
    f.start[sourceRow] = quint32(start);
    f.length[sourceRow] = quint32(f.chars.size() - start);
}

std::unique_ptr<Dataset::FoldedColumn> Dataset::foldColumn(const RowStore &store, int column,
                                                            const std::atomic<bool> *cancelled)
{
    auto f = std::make_unique<FoldedColumn>();
    const int rows = store.rowCount();
    if (store.kind(column) == RowStore::Kind::Text) {
        // The column's whole block in one pass: folding keeps every text's place and length.
        const PodBuffer<char16_t> &block = store.textBlock(column);
        // The folded block has the size of the source block, so the text starts and lengths can be
        // copied unchanged.
        char16_t *to = f->chars.extend(block.size());
        // The cancel flag is checked once per 65536 units.
        constexpr qsizetype Chunk = 1 << 16;
        for (qsizetype at = 0; at < block.size(); at += Chunk) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                return nullptr;
            foldUnits(to + at, block.data() + at, std::min(Chunk, block.size() - at));
        }
        if (rows > 0) {
            std::memcpy(f->start.extend(rows), store.textStarts(column).data(), sizeof(quint32) * size_t(rows));
            std::memcpy(f->length.extend(rows), store.textLengths(column).data(), sizeof(quint32) * size_t(rows));
        }
        // Null cells get length 0, so no non-empty filter text matches them.
        for (int r = 0; r < rows; ++r)
            if (store.isNull(r, column))
                f->length[r] = 0;
        return f;
    }
    // Non-text kinds are folded from their display text, so a filter matches what the grid shows,
    // for example "2.5" for the double 2.50.
    f->start.resize(rows);
    f->length.resize(rows);
    for (int r = 0; r < rows; ++r) {
        // The cancel flag is checked once every 16384 rows.
        if (cancelled && (r & 0x3fff) == 0 && cancelled->load(std::memory_order_relaxed))
            return nullptr;
        const qsizetype start = f->chars.size();
        appendFolded(f->chars, displayText(store.value(r, column)));
        f->start[r] = quint32(start);
        f->length[r] = quint32(f->chars.size() - start);
    }
    // Spare capacity is released, because appending display texts grows the buffer in steps.
    f->chars.squeeze();
    return f;
}

const Dataset::FoldedColumn &Dataset::folded(int column) const
{
    // Folded on the GUI thread without cancellation and cached until refold, a row change or
    // forgetCaches changes it.
    if (!mFolded[column])
        mFolded[column] = foldColumn(mStore, column, nullptr);
    return *mFolded[column];
}

QCollator &Dataset::collator() const
{
    if (!mCollator) {
        // The Polish collator is created once per dataset, on the first text comparison.
        mCollator = std::make_unique<QCollator>(PolishConventions::collator());
    }
    return *mCollator;
}

// Rank of every row's value in the column's order (0 for null, equal values equal ranks): sorting
// then only compares numbers, and a second sort by the column costs no comparison at all.
const PodBuffer<quint32> &Dataset::ranks(int column) const
{
    // Cached per column; cellChanged, insertRow and updateRows reset it, and removals compact it.
    if (mRanks[column])
        return *mRanks[column];
    const int rows = mStore.rowCount();
    auto out = std::make_unique<PodBuffer<quint32>>();
    out->resize(rows, 0);
    PodBuffer<quint32> &rank = *out;
    switch (mStore.kind(column)) {
    case RowStore::Kind::Empty:
        break;
    case RowStore::Kind::Text: {
        // Distinct texts first: a register repeats its names, and only those need collation keys.
        QHash<QStringView, quint32> ids;
        std::vector<QStringView> distinct;
        PodBuffer<quint32> idOf;
        idOf.resize(rows, 0);
        // Each distinct text gets an id in first-seen order; the keys are views into the store, so
        // no text is copied.
        for (int r = 0; r < rows; ++r) {
            if (mStore.isNull(r, column))
                continue;
            const QStringView t = mStore.text(r, column);
            auto it = ids.constFind(t);
            if (it == ids.constEnd()) {
                it = ids.insert(t, quint32(distinct.size()));
                distinct.push_back(t);
            }
            idOf[r] = *it;
        }
        std::vector<QCollatorSortKey> keys;
        keys.reserve(distinct.size());
        for (QStringView t : distinct)
            keys.push_back(collator().sortKey(t.toString()));
        std::vector<quint32> order(distinct.size());
        for (quint32 i = 0; i < order.size(); ++i)
            order[i] = i;
        // The distinct ids are sorted by collation key, so only distinct texts are ever compared.
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
        std::vector<quint32> rankOf(distinct.size());
        quint32 next = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // Ranks start at 1 so that null (0) sorts first, and equal keys share a rank. Texts b,
            // a, b get ids b=0 and a=1, sorted a then b, so the ranks are a=1, b=2 and the rows
            // get 2, 1, 2.
            if (i == 0 || keys[order[i - 1]].compare(keys[order[i]]) != 0)
                ++next;
            rankOf[order[i]] = next;
        }
        for (int r = 0; r < rows; ++r)
            if (!mStore.isNull(r, column))
                rank[r] = rankOf[idOf[r]];
        break;
    }
    case RowStore::Kind::Integer:
    case RowStore::Kind::Date:
    case RowStore::Kind::DateTime:
    case RowStore::Kind::Real: {
        // Dates and date-times are held as integers, so they share the integer path.
        const bool real = mStore.kind(column) == RowStore::Kind::Real;
        std::vector<std::pair<double, int>> reals;
        std::vector<std::pair<qint64, int>> ints;
        for (int r = 0; r < rows; ++r) {
            if (mStore.isNull(r, column))
                continue;
            if (real)
                reals.emplace_back(mStore.real(r, column), r);
            else
                ints.emplace_back(mStore.integer(r, column), r);
        }
        const auto assign = [&](auto &pairs) {
            std::sort(pairs.begin(), pairs.end());
            quint32 next = 0;
            for (size_t i = 0; i < pairs.size(); ++i) {
                // Pairs sort by value and then by row; the rank rises only when the value strictly
                // grows, so values 5, 5, 7 get 1, 1, 2.
                if (i == 0 || pairs[i - 1].first < pairs[i].first)
                    ++next;
                rank[pairs[i].second] = next;
            }
        };
        if (real)
            assign(reals);
        else
            assign(ints);
        break;
    }
    case RowStore::Kind::Variant: {
        std::vector<int> order;
        for (int r = 0; r < rows; ++r)
            if (!mStore.isNull(r, column))
                order.push_back(r);
        // Mixed values are ordered by compareSource. After the stable sort, neighbours that are
        // not less are equal, so they share a rank.
        const auto less = [&](int a, int b) { return compareSource(a, b, column) < 0; };
        std::stable_sort(order.begin(), order.end(), less);
        quint32 next = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 0 || less(order[i - 1], order[i]))
                ++next;
            rank[order[i]] = next;
        }
        break;
    }
    }
    mRanks[column] = std::move(out);
    return *mRanks[column];
}

// Order of two source rows by a column, nulls first; texts by Polish collation.
int Dataset::compareSource(int a, int b, int column) const
{
    // Two nulls are equal (0); a single null sorts before any value.
    const bool na = mStore.isNull(a, column);
    const bool nb = mStore.isNull(b, column);
    if (na || nb)
        return int(nb) - int(na) == 0 ? 0 : (na ? -1 : 1);
    switch (mStore.kind(column)) {
    case RowStore::Kind::Text:
        // Texts are compared by the Polish collator, not by code units.
        return collator().compare(mStore.text(a, column), mStore.text(b, column));
    case RowStore::Kind::Integer:
    case RowStore::Kind::Date:
    case RowStore::Kind::DateTime: {
        const qint64 x = mStore.integer(a, column), y = mStore.integer(b, column);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case RowStore::Kind::Real: {
        const double x = mStore.real(a, column), y = mStore.real(b, column);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
        const QVariant x = mStore.value(a, column), y = mStore.value(b, column);
        // Two strings in a variant column are also collated; other pairs use QVariant::compare,
        // and values that cannot be ordered count as equal.
        if (x.typeId() == QMetaType::QString && y.typeId() == QMetaType::QString)
            return collator().compare(x.toString(), y.toString());
        const QPartialOrdering o = QVariant::compare(x, y);
        return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    }
    }
}

void Dataset::setColumnFilter(int column, const QString &text)
{
    // A copy of the current filters with one column changed; empty text removes that column's
    // filter.
    QMap<int, QString> f = mFilters;
    if (text.isEmpty())
        f.remove(column);
    else
        f.insert(column, text);
    setColumnFilters(f);
}

QMap<int, QString> Dataset::cleanedFilters(const QMap<int, QString> &filters) const
{
    // A closed dataset (no fields) keeps the filters for the rows its next opening brings.
    QMap<int, QString> cleaned;
    // Empty texts and negative columns are dropped. Columns past the end are dropped only while
    // fields are known.
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if (!it.value().isEmpty() && it.key() >= 0 && (mFields.isEmpty() || it.key() < mFields.size()))
            cleaned.insert(it.key(), it.value());
    return cleaned;
}

// A text typed on (every old filter text is still contained in its new one) can only narrow the
// view: then only the rows shown now are searched, and their order stays.
bool Dataset::narrows(const QMap<int, QString> &filters) const
{
    // Without an earlier filter the view holds all rows, so a full rebuild is used. Typing "ab" on
    // to "abc" narrows, while changing "ab" to "b" or removing a column's filter does not.
    bool narrowing = !mFilters.isEmpty() && !mFields.isEmpty();
    for (auto it = mFilters.begin(); it != mFilters.end() && narrowing; ++it)
        narrowing = filters.contains(it.key()) && foldedText(filters.value(it.key())).contains(foldedText(it.value()));
    return narrowing;
}

void Dataset::setColumnFilters(const QMap<int, QString> &filters)
{
    // Any running search is stopped first, so it cannot later replace this result.
    stopSearch();
    const QMap<int, QString> cleaned = cleanedFilters(filters);
    // Equal filters leave the view and the current row untouched and send no signals.
    if (cleaned == mFilters)
        return;
    const bool narrowing = narrows(cleaned);
    mFilters = cleaned;
    mNeedles.clear();
    for (auto it = mFilters.begin(); it != mFilters.end(); ++it)
        mNeedles.emplace_back(it.key(), foldedText(it.value()));
    if (!narrowing) {
        // The full rebuild keeps the current source row when it is still shown.
        rebuildView(currentSourceRow());
        Q_EMIT filterApplied();
        return;
    }
    const int keep = currentSourceRow();
    Q_EMIT aboutToReset();
    // passesFilter reads mFolded directly, so every filtered column is folded first.
    for (const auto &needle : mNeedles)
        folded(needle.first);
    std::vector<int> view;
    view.reserve(mView.size());
    // Filtering the view in place keeps its order, so no new sort is needed.
    for (int source : mView)
        if (passesFilter(source))
            view.push_back(source);
    mView = std::move(view);
    showView(keep);
    Q_EMIT filterApplied();
}

void Dataset::typeColumnFilters(const QMap<int, QString> &filters)
{
    stopSearch();
    const QMap<int, QString> cleaned = cleanedFilters(filters);
    if (cleaned == mFilters)
        return;
    // A closed dataset or a result smaller than the threshold is filtered at once on this thread.
    if (mFields.isEmpty() || mStore.rowCount() < backgroundFilterRows()) {
        setColumnFilters(cleaned);
        return;
    }
    auto search = std::make_shared<Search>();
    search->filters = cleaned;
    search->narrowing = narrows(cleaned);
    for (auto it = cleaned.begin(); it != cleaned.end(); ++it) {
        search->needles.emplace_back(it.key(), foldedText(it.value()));
        // Columns already folded are shared with the worker; null entries are folded by the worker
        // into built.
        search->columns.push_back(mFolded[it.key()].get());
        search->built.emplace_back();
    }
    // The candidates are a copy, because mView belongs to the GUI thread.
    if (search->narrowing)
        search->candidates = mView;
    mSearch = search;
    // The worker reads the store through a pointer. Every method that changes rows stops or
    // settles the search first and waits for the worker.
    const RowStore *store = &mStore;
    search->future = QtConcurrent::run([this, store, search] {
        runSearch(*store, *search);
        // The result is posted to this object's thread; showSearch drops it there if a newer
        // search or a stop came in between.
        if (!search->cancelled.load())
            QMetaObject::invokeMethod(this, [this, search] { showSearch(search); }, Qt::QueuedConnection);
    });
}

void Dataset::runSearch(const RowStore &store, Search &search)
{
    for (size_t i = 0; i < search.needles.size(); ++i) {
        // Columns that were already folded are not folded again.
        if (search.columns[i])
            continue;
        search.built[i] = foldColumn(store, search.needles[i].first, &search.cancelled);
        // A null result means the search was cancelled; nothing is shown.
        if (!search.built[i])
            return;
        search.columns[i] = search.built[i].get();
    }
    const auto passes = [&](int row) {
        for (size_t i = 0; i < search.needles.size(); ++i)
            if (!search.columns[i]->at(row).contains(search.needles[i].second))
                return false;
        return true;
    };
    // A narrowing search goes through the shown rows in their view order, a full one through all
    // rows in source order.
    const int count = search.narrowing ? int(search.candidates.size()) : store.rowCount();
    for (int i = 0; i < count; ++i) {
        // The cancel flag is checked once every 16384 rows.
        if ((i & 0x3fff) == 0 && search.cancelled.load(std::memory_order_relaxed))
            return;
        const int row = search.narrowing ? search.candidates[size_t(i)] : i;
        if (passes(row))
            search.rows.push_back(row);
    }
}

std::shared_ptr<Dataset::Search> Dataset::stopSearch()
{
    // mSearch is emptied before waiting, so a showSearch already queued finds a different search
    // and returns.
    std::shared_ptr<Search> search = std::move(mSearch);
    mSearch.reset();
    if (search) {
        // After the wait the worker no longer reads mStore or mFolded.
        search->cancelled.store(true);
        search->future.waitForFinished();
    }
    return search;
}

void Dataset::cancelTypedFilter() { stopSearch(); }

void Dataset::finishTypedFilter()
{
    // Blocks until the worker ends and shows its result now; the queued showSearch later finds
    // mSearch empty and does nothing.
    if (!mSearch)
        return;
    std::shared_ptr<Search> search = mSearch;
    search->future.waitForFinished();
    showSearch(search);
}

void Dataset::settleSearch()
{
    // The texts of a running search are applied synchronously through setColumnFilters, which
    // compares them with the filters still shown, so edits work on the final view.
    if (const std::shared_ptr<Search> search = stopSearch())
        setColumnFilters(search->filters);
}

void Dataset::showSearch(const std::shared_ptr<Search> &search)
{
    // A search dropped or replaced meanwhile is not shown; nor one that did not finish.
    if (search != mSearch || search->cancelled.load())
        return;
    // Clearing mSearch first marks this result as taken.
    mSearch.reset();
    const int keep = currentSourceRow();
    Q_EMIT aboutToReset();
    for (size_t i = 0; i < search->needles.size(); ++i) {
        const int column = search->needles[i].first;
        // A column the worker folded is adopted only if this thread did not fold it meanwhile.
        if (search->built[i] && !mFolded[column])
            mFolded[column] = std::move(search->built[i]);
    }
    mFilters = search->filters;
    mNeedles = std::move(search->needles);
    mView = std::move(search->rows);
    // A narrowing result keeps the already sorted view order; a full search returns source order
    // and must be sorted.
    if (!search->narrowing && mSortColumn >= 0)
        sortView();
    showView(keep);
    Q_EMIT filterApplied();
}

void Dataset::clearFilter() { setColumnFilters({}); }

void Dataset::sortBy(int column, Qt::SortOrder order)
{
    // Settling first makes the sort apply to the final filter.
    settleSearch();
    mSortColumn = column;
    mSortOrder = order;
    rebuildView(currentSourceRow());
}

void Dataset::cellChanged(int sourceRow, int column)
{
    // The fold is updated in place, the ranks are discarded and the ascending-key state becomes
    // unknown, since the new value can break any of them.
    if (mFolded[column])
        refold(sourceRow, column);
    mRanks[column].reset();
    mAscendingKey[column] = -1;
}

void Dataset::setCell(int viewRow, int column, const QVariant &value)
{
    // The source row is taken before settling, which can rebuild the view; the source index itself
    // stays valid.
    const int src = mView[viewRow];
    settleSearch();
    mStore.setValue(src, column, value);
    cellChanged(src, column);
    // The position is looked up again, because settling may have moved or hidden the row.
    const int pos = viewPosition(src);
    if (pos >= 0)
        Q_EMIT rowChanged(pos);
}

bool Dataset::passesFilter(int sourceRow) const
{
    // Every filter must match, so filters on several columns combine with AND; with no needles
    // every row passes.
    for (const auto &[column, needle] : mNeedles)
        if (!mFolded[column]->at(sourceRow).contains(needle))
            return false;
    return true;
}

int Dataset::insertRow(const QStringList &fields, const std::vector<QVariant> &values)
{
    settleSearch();
    // The new row goes to the end of the store; named fields that are not found are skipped.
    const int source = mStore.appendRow();
    for (int i = 0; i < fields.size() && i < int(values.size()); ++i) {
        const int column = fieldIndex(fields.at(i));
        if (column >= 0)
            mStore.setValue(source, column, values[i]);
    }
    for (int c = 0; c < mStore.columnCount(); ++c) {
        // Each folded column grows by one entry, which refold then fills.
        if (mFolded[c]) {
            mFolded[c]->start.push_back(0);
            mFolded[c]->length.push_back(0);
            refold(source, c);
        }
        // A new value has no rank yet: the next sort by the column ranks again.
        mRanks[c].reset();
        // The ascending flag survives only if the new key is an integer, not null, and greater
        // than the previous last key.
        if (mAscendingKey[c] > 0 && source > 0
            && (mStore.kind(c) != RowStore::Kind::Integer || mStore.isNull(source, c)
                || mStore.integer(source, c) <= mStore.integer(source - 1, c)))
            mAscendingKey[c] = 0;
    }
    // passesFilter needs every filtered column folded, including the new row.
    for (const auto &needle : mNeedles)
        folded(needle.first);
    // A row that fails the filter is stored but not shown, and -1 is returned.
    if (!passesFilter(source))
        return -1;
    int pos = int(mView.size());
    // upper_bound places the row after its equals: with sorted values 1, 2, 2, 3, a new 2 goes to
    // position 3.
    if (mSortColumn >= 0) {
        const int c = mSortColumn;
        // After the rows it equals, as a stable sort of the source order would put it.
        if (mSortOrder == Qt::AscendingOrder)
            pos = int(std::upper_bound(mView.begin(), mView.end(), source,
                                       [&](int a, int b) { return compareSource(a, b, c) < 0; })
                      - mView.begin());
        else
            pos = int(std::upper_bound(mView.begin(), mView.end(), source,
                                       [&](int a, int b) { return compareSource(b, a, c) < 0; })
                      - mView.begin());
    }
    Q_EMIT aboutToInsertRow(pos);
    mView.insert(mView.begin() + pos, source);
    // A current row at or after the insert point moves down by one, so the selection stays on the
    // same record.
    const bool shifted = mCurrent >= pos;
    if (shifted)
        ++mCurrent;
    mEof = false;
    Q_EMIT rowInserted(pos);
    if (shifted)
        Q_EMIT currentRowChanged(mCurrent);
    return pos;
}

bool Dataset::removeRow(const QString &keyField, const QVariant &key)
{
    settleSearch();
    // An unknown key field gives column -1, which findSourceRow rejects, so the result is false.
    const int source = findSourceRow(fieldIndex(keyField), key);
    if (source < 0)
        return false;
    const int pos = viewPosition(source);
    // Only a shown row is announced; a row hidden by the filter is removed from the store without
    // view signals.
    if (pos >= 0)
        Q_EMIT aboutToRemoveRow(pos);
    mStore.removeRow(source);
    // Per-row cache entries are erased so they stay aligned with the store; the folded characters
    // themselves are not compacted.
    for (int c = 0; c < mStore.columnCount(); ++c) {
        if (mFolded[c]) {
            mFolded[c]->start.erase(source);
            mFolded[c]->length.erase(source);
        }
        if (mRanks[c])
            mRanks[c]->erase(source);
    }
    if (pos >= 0)
        mView.erase(mView.begin() + pos);
    // Source indices after the removed row shift down by one.
    for (int &s : mView)
        if (s > source)
            --s;
    if (pos < 0)
        return true;
    // The selection stays on the same place: the row that followed, or the new last one.
    const int before = mCurrent;
    // View of 5 rows with current 3: removing position 1 gives 2 (same record), removing 3 keeps 3
    // (the following record), and removing the last with current 4 gives 3.
    if (mCurrent > pos || mCurrent >= int(mView.size()))
        --mCurrent;
    mEof = mView.empty();
    if (mView.empty())
        mCurrent = -1;
    Q_EMIT rowRemoved(pos);
    // Signalled when the index changed, or when the current record itself was removed and the
    // index now shows another.
    if (mCurrent != before || before == pos)
        Q_EMIT currentRowChanged(mCurrent);
    return true;
}

int Dataset::removeRows(const QString &keyField, const QList<qint64> &keys)
{
    settleSearch();
    const int column = fieldIndex(keyField);
    std::vector<bool> removed(size_t(mStore.rowCount()), false);
    int count = 0;
    int last = -1;
    for (qint64 key : keys) {
        const int source = findSourceRow(column, QVariant(qlonglong(key)));
        // Duplicate keys count once, and keys that are not found are skipped.
        if (source >= 0 && !removed[source]) {
            removed[source] = true;
            ++count;
            last = source;
        }
    }
    if (count == 0)
        return 0;
    // A single row goes through removeRow, which sends row signals instead of a reset.
    if (count == 1)
        return removeRow(keyField, mStore.value(last, column)) ? 1 : 0;
    const int rows = mStore.rowCount();
    // Maps old source rows to compacted ones, with -1 for removed rows: removing row 1 of 4 gives
    // 0, -1, 1, 2.
    std::vector<int> newIndex(rows, -1);
    int next = 0;
    for (int r = 0; r < rows; ++r)
        if (!removed[r])
            newIndex[r] = next++;
    // The selection stays at its place in the view, as with one row removed.
    int position = mCurrent;
    const int currentSource = currentSourceRow();
    // If the current record survives, it is followed (position -1 marks this). Otherwise the
    // position is lowered by the removed rows above it, so it lands on the record that followed.
    if (currentSource >= 0 && !removed[currentSource]) {
        position = -1;
    } else if (position >= 0) {
        for (int p = 0; p < mCurrent; ++p)
            if (removed[mView[p]])
                --position;
    }
    Q_EMIT aboutToReset();
    mStore.removeRows(removed);
    for (int c = 0; c < mStore.columnCount(); ++c) {
        // Compacting in place is possible because newIndex[r] is never above r.
        const auto compact = [&](PodBuffer<quint32> &values) {
            for (int r = 0; r < rows; ++r)
                if (newIndex[r] >= 0)
                    values[newIndex[r]] = values[r];
            values.truncate(next);
        };
        if (mFolded[c]) {
            compact(mFolded[c]->start);
            compact(mFolded[c]->length);
        }
        if (mRanks[c])
            compact(*mRanks[c]);
    }
    std::vector<int> view;
    view.reserve(mView.size());
    for (int source : mView)
        if (newIndex[source] >= 0)
            view.push_back(newIndex[source]);
    mView = std::move(view);
    // A removed current row at the end of the view moves to the new last row.
    if (position < 0)
        mCurrent = currentSource >= 0 ? viewPosition(newIndex[currentSource]) : -1;
    else
        mCurrent = mView.empty() ? -1 : std::min(position, int(mView.size()) - 1);
    mEof = mView.empty();
    Q_EMIT reset();
    Q_EMIT currentRowChanged(mCurrent);
    return count;
}

int Dataset::updateRows(const QString &keyField, const Dataset &changes)
{
    settleSearch();
    const int key = fieldIndex(keyField);
    const int changesKey = changes.fieldIndex(keyField);
    // Both datasets must have the key field, otherwise nothing changes.
    if (key < 0 || changesKey < 0)
        return 0;
    std::vector<std::pair<int, int>> columns; // (changes column, own column)
    for (int c = 0; c < changes.fieldCount(); ++c) {
        // Columns are matched by name, case-insensitively; the key column itself is never
        // overwritten.
        const int own = fieldIndex(changes.mFields.at(c));
        if (c != changesKey && own >= 0)
            columns.emplace_back(c, own);
    }
    const RowStore &in = changes.mStore;
    const int count = in.rowCount();
    // Many keys in an unordered key column: one hash instead of a search per key.
    QHash<qint64, int> byKey;
    const bool integerKeys = mStore.kind(key) == RowStore::Kind::Integer && in.kind(changesKey) == RowStore::Kind::Integer;
    // For more than 64 change rows with integer keys, a hash is built unless the key column is
    // strictly ascending.
    if (integerKeys && count > 64) {
        // The lookup's result is unused; the call fills mAscendingKey for the key column.
        findSourceRow(key, QVariant(qlonglong(0)));
        if (mAscendingKey[key] <= 0) {
            byKey.reserve(mStore.rowCount());
            for (int r = 0; r < mStore.rowCount(); ++r)
                if (!mStore.isNull(r, key))
                    byKey.insert(mStore.integer(r, key), r);
        }
    }
    std::vector<int> changed;
    for (int r = 0; r < count; ++r) {
        int source;
        if (!byKey.isEmpty())
            source = in.isNull(r, changesKey) ? -1 : byKey.value(in.integer(r, changesKey), -1);
        else
            source = findSourceRow(key, in.value(r, changesKey));
        if (source < 0)
            continue;
        for (const auto &[from, to] : columns)
            mStore.setValue(source, to, in.value(r, from));
        changed.push_back(source);
    }
    if (changed.empty())
        return 0;
    bool viewAffected = false;
    // Caches of each changed column are refolded or dropped. The view is rebuilt only if a changed
    // column is sorted or filtered.
    for (const auto &[from, to] : columns) {
        if (mFolded[to])
            for (int source : changed)
                refold(source, to);
        mRanks[to].reset();
        mAscendingKey[to] = -1;
        viewAffected = viewAffected || to == mSortColumn || mFilters.contains(to);
    }
    if (viewAffected) {
        rebuildView(currentSourceRow());
    } else if (changed.size() == 1) {
        const int pos = viewPosition(changed.front());
        if (pos >= 0)
            Q_EMIT rowChanged(pos);
    } else {
        Q_EMIT rowsChanged();
    }
    return int(changed.size());
}

void Dataset::setData(QStringList fields, std::vector<std::vector<QVariant>> rows)
{
    RowStore store;
    // The store gets one column per field; values past the field count are dropped.
    store.reset(int(fields.size()));
    for (const auto &row : rows) {
        const int r = store.appendRow();
        for (int c = 0; c < fields.size() && c < int(row.size()); ++c)
            store.setValue(r, c, row[c]);
    }
    // Spare capacity is trimmed once all rows are in.
    store.squeeze();
    setRows(std::move(fields), std::move(store));
}

void Dataset::releaseRows()
{
    // Typed texts not shown yet filter the rows read next.
    if (const std::shared_ptr<Search> search = stopSearch())
        mFilters = search->filters;
    // aboutToReset is sent only once per release and setRows pair; setRows skips its own
    // announcement when the flag is set.
    if (!mResetAnnounced) {
        Q_EMIT aboutToReset();
        mResetAnnounced = true;
    }
    mView.clear();
    mCurrent = -1;
    mEof = true;
    mStore.clear();
    forgetCaches();
}

void Dataset::forgetCaches()
{
    mFolded.clear();
    mRanks.clear();
    mAscendingKey.clear();
    // The caches are resized to the new column count, and every ascending state starts unknown.
    mFolded.resize(mStore.columnCount());
    mRanks.resize(mStore.columnCount());
    mAscendingKey.assign(mStore.columnCount(), -1);
}

void Dataset::setRows(QStringList fields, RowStore rows)
{
    // Pending typed texts become the filters that the new rows must pass.
    if (const std::shared_ptr<Search> search = stopSearch())
        mFilters = search->filters;
    if (!mResetAnnounced)
        Q_EMIT aboutToReset();
    mResetAnnounced = false;
    mFields = std::move(fields);
    mStore = std::move(rows);
    // A store whose column count differs from the fields is reset to the field count, so fields
    // and columns match.
    if (mStore.columnCount() != mFields.size())
        mStore.reset(int(mFields.size()));
    forgetCaches();
    finishSetData();
}

void Dataset::finishSetData()
{
    // Closing (no fields) keeps the filters: a reload is a close and an open, and the rows it
    // brings must pass the filter the grid's filter row still shows.
    if (!mFields.isEmpty()) {
        // Filters on columns past the new field count are dropped.
        QMap<int, QString> kept;
        for (auto it = mFilters.begin(); it != mFilters.end(); ++it)
            if (it.key() < mFields.size())
                kept.insert(it.key(), it.value());
        mFilters = kept;
    }
    mNeedles.clear();
    for (auto it = mFilters.begin(); it != mFilters.end(); ++it)
        mNeedles.emplace_back(it.key(), foldedText(it.value()));
    // A sort column past the new field count is cleared.
    if (mSortColumn >= mFields.size())
        mSortColumn = -1;
    mCurrent = -1;
    // No second announcement: setRows has already sent aboutToReset.
    rebuild(-1, false);
}

void Dataset::clear() { setRows(QStringList(), RowStore()); }

qsizetype Dataset::memoryBytes() const
{
    // The estimate counts reserved capacity, not only the bytes in use.
    qsizetype total = mStore.memoryBytes() + qsizetype(mView.capacity() * sizeof(int));
    for (const auto &f : mFolded)
        if (f)
            total += f->chars.capacityBytes() + f->start.capacityBytes() + f->length.capacityBytes();
    for (const auto &r : mRanks)
        if (r)
            total += r->capacityBytes();
    return total;
}

void Dataset::rebuild(int keepSourceRow, bool announce)
{
    if (announce)
        Q_EMIT aboutToReset();
    const int rows = mStore.rowCount();
    mView.clear();
    // Without filters the view is the identity, row i at position i.
    if (mNeedles.empty()) {
        mView.resize(rows);
        for (int i = 0; i < rows; ++i)
            mView[i] = i;
    } else if (rows > 0) {
        // passesFilter needs every filtered column folded first.
        for (const auto &needle : mNeedles)
            folded(needle.first);
        for (int i = 0; i < rows; ++i)
            if (passesFilter(i))
                mView.push_back(i);
    }
    if (mSortColumn >= 0)
        sortView();
    showView(keepSourceRow);
}

// Ends a reset of the view: the current row stays on the kept source row while it is shown, and
// goes to the first row otherwise.
void Dataset::showView(int keepSourceRow)
{
    // Without a kept row that is still shown, the current row is the first one, or none in an
    // empty view.
    int current = mView.empty() ? -1 : 0;
    if (keepSourceRow >= 0) {
        const int pos = viewPosition(keepSourceRow);
        if (pos >= 0)
            current = pos;
    }
    mCurrent = current;
    mEof = mView.empty();
    Q_EMIT reset();
    Q_EMIT currentRowChanged(mCurrent);
}

// A stable counting sort of the view by the column's ranks.
void Dataset::sortView()
{
    // Ranks are built on first need; nulls have rank 0 and come first in ascending order.
    const PodBuffer<quint32> &rank = ranks(mSortColumn);
    quint32 maxRank = 0;
    for (int source : mView)
        maxRank = std::max(maxRank, rank[source]);
    // start[k + 1] counts rank k, and its prefix sums give where each rank begins. Ranks 2, 0, 1,
    // 2 count [0, 1, 1, 2] and sum to [0, 1, 2, 4].
    std::vector<int> start(size_t(maxRank) + 2, 0);
    for (int source : mView)
        ++start[rank[source] + 1];
    if (mSortOrder == Qt::AscendingOrder) {
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<int> sorted(mView.size());
        // Rows are placed in view order, so equal ranks keep their order (a stable sort).
        for (int source : mView)
            sorted[start[rank[source]]++] = source;
        mView = std::move(sorted);
    } else {
        // Highest rank first; equal ranks keep their order.
        std::vector<int> begin(size_t(maxRank) + 1, 0);
        int at = 0;
        // Here start still holds counts. begin[r] sums the counts of higher ranks: for ranks 2, 0,
        // 1, 2 this gives begin[2]=0, begin[1]=2, begin[0]=3. The signed counter lets the loop end
        // below zero.
        for (qint64 r = maxRank; r >= 0; --r) {
            begin[r] = at;
            at += start[r + 1];
        }
        std::vector<int> sorted(mView.size());
        for (int source : mView)
            sorted[begin[rank[source]]++] = source;
        mView = std::move(sorted);
    }
}

} // namespace Spisarka
