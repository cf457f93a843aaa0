#include "dataset.h"

#include "common/dberror.h"
#include "common/polishconventions.h"

#include <QCollator>
#include <QDateTime>
#include <algorithm>

namespace Spisarka {

Dataset::Dataset(QObject *parent) : QObject(parent) {}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < mFields.size(); ++i)
        if (mFields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QVariant &Dataset::currentValue(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw DbError(QStringLiteral("Brak pola '%1' w wyniku zapytania").arg(name));
    const int row = currentSourceRow();
    if (row < 0) {
        static const QVariant null;
        return null;
    }
    return mRows[row][column];
}

QVariant Dataset::value(const QString &name) const { return currentValue(name); }

QString Dataset::asString(const QString &name) const { return displayText(currentValue(name)); }

int Dataset::asInteger(const QString &name) const
{
    const QVariant &v = currentValue(name);
    if (v.typeId() == QMetaType::Double)
        return int(std::lround(v.toDouble()));
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    return int(std::lround(v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble()));
}

double Dataset::asFloat(const QString &name) const
{
    const QVariant &v = currentValue(name);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QDateTime Dataset::asDateTime(const QString &name) const
{
    const QVariant &v = currentValue(name);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDate::fromString(v.toString().left(10), Qt::ISODate).startOfDay();
    return dt;
}

bool Dataset::isNull(const QString &name) const { return currentValue(name).isNull(); }

void Dataset::setCurrentRow(int row)
{
    if (mView.empty())
        row = -1;
    else
        row = std::clamp(row, 0, int(mView.size()) - 1);
    mEof = mView.empty();
    if (row == mCurrent)
        return;
    mCurrent = row;
    Q_EMIT currentRowChanged(mCurrent);
}

void Dataset::first() { setCurrentRow(0); }

void Dataset::next()
{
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
    for (int i = 0; i < int(mView.size()); ++i) {
        if (mRows[mView[i]][column] == value) {
            setCurrentRow(i);
            return true;
        }
    }
    return false;
}

QString Dataset::displayText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return PolishConventions::dateText(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? PolishConventions::dateText(dt.date())
                                        : dt.toString(PolishConventions::dateTimeFormat());
    }
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString Dataset::displayText(int row, int column) const { return displayText(cell(row, column)); }

const QString &Dataset::folded(int sourceRow, int column) const
{
    if (mFoldedCache.size() != size_t(mFields.size()))
        mFoldedCache.assign(mFields.size(), {});
    auto &cache = mFoldedCache[column];
    if (cache.empty()) {
        cache.reserve(mRows.size());
        for (const auto &r : mRows)
            cache.push_back(displayText(r[column]).toCaseFolded());
    }
    return cache[sourceRow];
}

void Dataset::setColumnFilter(int column, const QString &text)
{
    QMap<int, QString> f = mFilters;
    if (text.isEmpty())
        f.remove(column);
    else
        f.insert(column, text);
    setColumnFilters(f);
}

void Dataset::setColumnFilters(const QMap<int, QString> &filters)
{
    // A closed dataset (no fields) keeps the filters for the rows its next opening brings.
    QMap<int, QString> cleaned;
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if (!it.value().isEmpty() && it.key() >= 0 && (mFields.isEmpty() || it.key() < mFields.size()))
            cleaned.insert(it.key(), it.value());
    if (cleaned == mFilters)
        return;
    mFilters = cleaned;
    rebuildView(currentSourceRow());
}

void Dataset::clearFilter() { setColumnFilters({}); }

void Dataset::sortBy(int column, Qt::SortOrder order)
{
    mSortColumn = column;
    mSortOrder = order;
    rebuildView(currentSourceRow());
}

void Dataset::setCell(int viewRow, int column, const QVariant &value)
{
    const int src = mView[viewRow];
    mRows[src][column] = value;
    if (size_t(column) < mFoldedCache.size() && !mFoldedCache[column].empty())
        mFoldedCache[column][src] = displayText(value).toCaseFolded();
    Q_EMIT rowChanged(viewRow);
}

void Dataset::setData(QStringList fields, std::vector<std::vector<QVariant>> rows)
{
    Q_EMIT aboutToReset();
    mFields = std::move(fields);
    mRows = std::move(rows);
    mFoldedCache.clear();
    // Closing (no fields) keeps the filters: a reload is a close and an open, and the rows it
    // brings must pass the filter the grid's filter row still shows.
    if (!mFields.isEmpty()) {
        QMap<int, QString> kept;
        for (auto it = mFilters.begin(); it != mFilters.end(); ++it)
            if (it.key() < mFields.size())
                kept.insert(it.key(), it.value());
        mFilters = kept;
    }
    if (mSortColumn >= mFields.size())
        mSortColumn = -1;
    mCurrent = -1;
    rebuild(-1, false);
}

void Dataset::clear() { setData({}, {}); }

void Dataset::rebuild(int keepSourceRow, bool announce)
{
    if (announce)
        Q_EMIT aboutToReset();
    mView.clear();
    mView.reserve(mRows.size());
    std::vector<std::pair<int, QString>> needles;
    for (auto it = mFilters.begin(); it != mFilters.end(); ++it)
        needles.emplace_back(it.key(), it.value().toCaseFolded());
    for (int i = 0; i < int(mRows.size()); ++i) {
        bool pass = true;
        for (const auto &[column, needle] : needles) {
            if (!folded(i, column).contains(needle)) {
                pass = false;
                break;
            }
        }
        if (pass)
            mView.push_back(i);
    }
    if (mSortColumn >= 0)
        sortView();
    int current = mView.empty() ? -1 : 0;
    if (keepSourceRow >= 0) {
        const auto it = std::find(mView.begin(), mView.end(), keepSourceRow);
        if (it != mView.end())
            current = int(it - mView.begin());
    }
    mCurrent = current;
    mEof = mView.empty();
    Q_EMIT reset();
    Q_EMIT currentRowChanged(mCurrent);
}

void Dataset::sortView()
{
    const int c = mSortColumn;
    std::vector<QCollatorSortKey> keys;
    bool textual = false;
    for (const auto &r : mRows) {
        if (!r[c].isNull()) {
            textual = r[c].typeId() == QMetaType::QString;
            break;
        }
    }
    if (textual) {
        // Sort keys once per row: comparing through the collator inside the sort is far slower.
        const QCollator collator = PolishConventions::collator();
        keys.reserve(mRows.size());
        for (const auto &r : mRows)
            keys.push_back(collator.sortKey(r[c].toString()));
    }
    auto less = [&](int a, int b) {
        const QVariant &x = mRows[a][c];
        const QVariant &y = mRows[b][c];
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        if (textual)
            return keys[a].compare(keys[b]) < 0;
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    };
    if (mSortOrder == Qt::AscendingOrder)
        std::stable_sort(mView.begin(), mView.end(), less);
    else
        std::stable_sort(mView.begin(), mView.end(), [&](int a, int b) { return less(b, a); });
}

} // namespace Spisarka
