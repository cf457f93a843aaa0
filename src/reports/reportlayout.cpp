/*
 * Turns a report template and its rows into prepared pages. ReportLayout compiles the formulas
 * once, rejects formulas that read themselves, sizes the aggregate slots for every content and
 * caches per-character widths of each font; run() then drives one ReportLayoutPass over the main
 * content. The pass is also the ReportEvalContext its expressions read: it keeps the current row,
 * the page position and the running aggregates, and walks sections row by row, measuring each
 * band, breaking pages where a band with what must stay with it does not fit, and appending the
 * band's items. prepare() runs twice: a counting pass that only learns the page total, then a pass
 * that prints PageCount with that total.
 */
#include "reportlayout.h"

#include "reporterror.h"
#include "reportfontmetrics.h"
#include "reporttemplate.h"

#include <QDir>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace Spisarka {

namespace {

// Counted twice in a framed text's needed height and taken off both the top and bottom of its text
// rect, so the measured height and the painted box stay in step.
constexpr qreal borderTextMargin = 1.2; // points above and below the text of a framed cell

// The running state of one aggregate id: sum adds only values that convert to numbers, count
// counts rows for count() and non-null values otherwise, and min and max keep the original values.
struct Accumulator
{
    double sum = 0;
    qlonglong count = 0;
    QVariant min;
    QVariant max;
};

// The running totals of one value of a section's totals key.
struct TotalsKey
{
    // The row that was current when this key first appeared; selectTotals makes it current again,
    // so fields in the totals band read from it.
    int firstRow = 0;
    std::vector<Accumulator> acc; // one per totals aggregate of the section
};

// What render() gives back: skipped when the band's printWhen is false, and a height that already
// includes what growing items pushed down.
struct RenderedBand
{
    bool skipped = false;
    qreal height = 0;
    std::vector<PreparedItem> items; // y relative to the band's top
};

// Invalid and null values are false; strings are false when blank, "0", "false" or "nie" in any
// case and with any surrounding spaces, so " NIE " is false and "2" is true.
bool truth(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("nie"));
    }
    // Any other type counts as true when its numeric value is non-zero, so 0.0 is false and 3 is
    // true.
    return v.toDouble() != 0;
}

} // namespace

// One pass of the layout over one content (the report, or a subreport laid out inside a band).
class ReportLayoutPass : public ReportEvalContext
{
public:
    // mAcc is sized to the aggregate count of every content, so an id from the main report or any
    // subreport indexes it directly; one metrics object per template font is kept in the same
    // order as the fonts, as item.fontIndex expects.
    ReportLayoutPass(const ReportLayout &layout, const ReportContent &content,
                     const std::map<QString, std::shared_ptr<ReportRows>> &rows, const ReportLayoutPass *parent)
        : mL(layout), mT(*layout.mInput.tmpl), mContent(content), mRows(rows), mParent(parent),
          mAcc(size_t(layout.mAggregateCount))
    {
        for (const QFont &font : mT.fonts)
            mMetrics.emplace_back(font);
    }

    // The paged run of the whole report.
    int runPaged(int pageCount, bool countOnly, const std::function<void(PreparedPage &&)> &sink)
    {
        mPaged = true;
        mPageCount = pageCount;
        mCountOnly = countOnly;
        mSink = &sink;
        // The printable area in points: body bands run from the top margin down to mBottom, which
        // is where the page footer begins, and finishPage places the footer at mFooterTop however
        // much of the page was used.
        const QRectF paper = mT.pageLayout.fullRect(QPageLayout::Point);
        const QMarginsF margins = mT.pageLayout.margins(QPageLayout::Point);
        mLeft = margins.left();
        mWidth = paper.width() - margins.left() - margins.right();
        mTop = margins.top();
        mFooterTop = paper.height() - margins.bottom() - (mContent.pageFooter ? mContent.pageFooter->height : 0);
        mBottom = mFooterTop;
        // The first page is opened before the body so its page header is placed, and the last one
        // is closed after it so its footer is added and it reaches the sink; the number returned
        // is the count of pages emitted.
        startPage();
        runBody();
        finishPage();
        return mPageNumber;
    }

    // A subreport: its bands stacked from y = 0 in `width` points, without page breaks.
    qreal runFlat(qreal width, bool countOnly, std::vector<PreparedItem> *items)
    {
        // Nothing here touches mSink or mPage: the flat run never breaks pages, and its return
        // value is the total height of the stacked bands.
        mPaged = false;
        mCountOnly = countOnly;
        mLeft = 0;
        mWidth = width;
        mY = 0;
        mFlatItems = items;
        runBody();
        return mY;
    }

    // ReportEvalContext
    QVariant field(const QString &source, const QString &name) const override
    {
        // Without a source the current row of the running section is read. With a source other
        // than the section's own, or with no row current, the first row of that source is read;
        // the source name is lowered before the lookup.
        const ReportRows *rows = mCurrentRows;
        int row = mCurrentRow;
        if (!source.isEmpty()) {
            const auto it = mRows.find(source.toLower());
            if (it == mRows.end())
                throw ReportError(QStringLiteral("Wydruk „%1” odwołuje się do nieznanego źródła danych „%2”.")
                                      .arg(shownPath(), source));
            if (it->second.get() != mCurrentRows || mCurrentRow < 0) {
                rows = it->second.get();
                row = 0;
            }
        }
        // No rows at all, for a section without a data source, reads as null.
        if (!rows)
            return QVariant();
        const int column = rows->column(name);
        if (column < 0) {
            // Lenient only while report-wide aggregates are evaluated: their fields may be missing
            // from the source of the section whose rows are being added, and there a missing
            // column counts as null.
            if (mLenient)
                return QVariant();
            throw ReportError(QStringLiteral("Wydruk „%1” odwołuje się do pola „%2”, którego źródło danych nie ma.")
                                  .arg(shownPath(), source.isEmpty() ? name : source + QLatin1Char('.') + name));
        }
        // A row outside the rows, such as row 0 of an empty source, reads as null.
        if (row < 0 || row >= rows->rowCount())
            return QVariant();
        return rows->rows[size_t(row)][size_t(column)];
    }

    QVariant parameter(const QString &name) const override
    {
        // The parameter values are given in the order of the template's parameters, so the
        // template's index serves for both.
        const int i = mT.parameterIndex(name);
        if (i < 0)
            throw ReportError(QStringLiteral("Wydruk „%1” odwołuje się do nieznanego parametru „%2”.")
                                  .arg(shownPath(), name));
        return mL.mInput.parameters[size_t(i)];
    }

    QVariant formula(const QString &name) const override
    {
        const int i = mT.formulaIndex(name);
        if (i < 0)
            throw ReportError(QStringLiteral("Wydruk „%1” odwołuje się do nieznanej formuły „%2”.")
                                  .arg(shownPath(), name));
        // Formulas that read each other were checked for cycles in the constructor, so this cap of
        // 16 levels only bounds long chains: a formula read deeper than that gives null. The
        // counter is mutable because evaluation happens through this const interface.
        if (mFormulaDepth > 16)
            return QVariant();
        ++mFormulaDepth;
        // Formulas are compiled once in the layout and evaluated here, so the same formula gives a
        // different value for each row and band.
        const QVariant v = mL.mFormulas[size_t(i)].evaluate(*this);
        --mFormulaDepth;
        return v;
    }

    QVariant special(const QString &name) const override
    {
        // A subreport counts its own lines, but page number and page count come up the chain of
        // parents from the paged pass.
        if (mParent)
            return name == QLatin1String("LineNumber") || name == QLatin1String("GroupLineNumber")
                       ? specialOwn(name)
                       : mParent->special(name);
        return specialOwn(name);
    }

    QVariant aggregate(int id) const override
    {
        // An id outside the slots reads as null, and an id that no aggregate of this content
        // registered reads as zero.
        if (id < 0 || id >= int(mAcc.size()))
            return QVariant();
        const Accumulator &a = mAcc[size_t(id)];
        const ReportExpression::Aggregate *def = mAggregateDefs.value(id);
        if (!def)
            return QVariant(qlonglong(0));
        using F = ReportExpression::Aggregate::Function;
        switch (def->function) {
        case F::Count:
            return a.count;
        case F::Sum:
            // Whole sums are handed back as integers so they show without decimals: 12.0 becomes
            // 12, while 12.5 stays a double. The bound keeps the value below 2^53, where every
            // whole double is exact.
            if (std::abs(a.sum) < 9e15 && a.sum == std::floor(a.sum))
                return qlonglong(a.sum);
            return a.sum;
        case F::Min:
            return a.min;
        case F::Max:
            return a.max;
        }
        return QVariant();
    }

private:
    QString shownPath() const { return QDir::toNativeSeparators(mT.path); }

    QVariant specialOwn(const QString &name) const
    {
        if (name == QLatin1String("PageNumber"))
            return mPageNumber;
        if (name == QLatin1String("PageCount"))
            return mPageCount;
        if (name == QLatin1String("LineNumber"))
            return mLineNumber;
        if (name == QLatin1String("GroupLineNumber"))
            return mGroupLineNumber;
        return QVariant();
    }

    // --- bands

    RenderedBand render(const ReportBandDef &band, bool measureOnly)
    {
        // A band whose printWhen is false takes no room at all; printWhen is evaluated on the
        // current row.
        RenderedBand out;
        if (band.printWhen && !truth(band.printWhen->evaluate(*this))) {
            out.skipped = true;
            return out;
        }
        // What the first phase learns of one item: whether it shows, its text lines, the height
        // its content needs, how far that exceeds its own height and how far items above push it
        // down.
        struct Laid
        {
            bool shown = true;
            QStringList lines;
            qreal needed = 0;
            qreal growth = 0; // beyond the item's own height
            qreal shift = 0;  // pushed down by what grew above it
            std::vector<PreparedItem> subItems;
        };
        std::vector<Laid> laid(band.items.size());
        bool anyGrowth = false;
        for (size_t i = 0; i < band.items.size(); ++i) {
            const ReportItemDef &item = band.items[i];
            Laid &l = laid[i];
            if (item.printWhen && !truth(item.printWhen->evaluate(*this))) {
                l.shown = false;
                continue;
            }
            if (item.kind == ReportItemDef::Kind::Text) {
                // When only heights are wanted, a text that does not grow cannot change the band's
                // height, so it is not evaluated or wrapped.
                if (measureOnly && !item.grow)
                    continue;
                const QString text = item.text.evaluate(*this);
                const ReportFontMetrics &fm = mMetrics[size_t(item.fontIndex)];
                const qreal inner = item.rect.width() - 2 * item.padding;
                l.lines = item.wordWrap ? fm.wrap(text, inner) : text.split(QLatin1Char('\n'));
                // For example three lines at 12 points of line spacing in a framed cell need 36 +
                // 2.4 = 38.4 points; in a 20-point item that grows, the growth is 18.4.
                l.needed = l.lines.size() * fm.lineSpacing() + (item.border ? 2 * borderTextMargin : 0);
                if (item.grow)
                    l.growth = std::max<qreal>(0, l.needed - item.rect.height());
            } else if (item.kind == ReportItemDef::Kind::Subreport) {
                const auto content = mT.subreports.find(item.rawText.toLower());
                static const std::map<QString, std::shared_ptr<ReportRows>> none;
                const auto rows = mL.mInput.subreportRows.find(item.rawText.toLower());
                // The subreport runs a pass of its own on its own rows (an empty map when none
                // were given), with this pass as parent for page numbers; in measure mode it
                // collects no items, only its height.
                ReportLayoutPass sub(mL, content->second, rows == mL.mInput.subreportRows.end() ? none : rows->second,
                                     this);
                sub.mPageNumber = mPageNumber;
                l.needed = sub.runFlat(item.rect.width(), measureOnly, &l.subItems);
                l.growth = std::max<qreal>(0, l.needed - item.rect.height());
            }
            anyGrowth = anyGrowth || l.growth > 0;
        }
        // What grows pushes down everything that starts at or below its bottom edge, so that a
        // wrapped company name moves the address under it instead of being painted over it; the
        // band grows by the largest push.
        qreal push = 0;
        // Items are taken in order of their tops, and each shown item is shifted by the largest
        // shift plus growth of any item above whose bottom is at or above its top (0.01 points
        // allowed). If A spans 0–20 and grows 18.4, B at 20–30 shifts 18.4, and C at 30–40 shifts
        // 18.4 through B; an item beside A is not moved.
        if (anyGrowth) {
            // Top and bottom are taken as the smaller and larger edge, so an item drawn upwards,
            // with a negative height, is ordered by its real extent.
            const auto top = [](const ReportItemDef &item) { return std::min(item.rect.top(), item.rect.bottom()); };
            const auto bottom = [](const ReportItemDef &item) { return std::max(item.rect.top(), item.rect.bottom()); };
            // Up to 32 items the order stays on the stack; stable sorting keeps template order
            // among items with equal tops.
            QVarLengthArray<size_t, 32> order(qsizetype(band.items.size()));
            for (size_t i = 0; i < band.items.size(); ++i)
                order[qsizetype(i)] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return top(band.items[a]) < top(band.items[b]); });
            // In order of their tops, so that what pushes an item has been placed before it.
            for (qsizetype k = 0; k < order.size(); ++k) {
                const size_t j = order[k];
                if (!laid[j].shown)
                    continue;
                for (qsizetype h = 0; h < k; ++h) {
                    const size_t i = order[h];
                    const Laid &above = laid[i];
                    if (!above.shown || above.shift + above.growth <= 0)
                        continue;
                    if (bottom(band.items[i]) <= top(band.items[j]) + 0.01)
                        laid[j].shift = std::max(laid[j].shift, above.shift + above.growth);
                }
                push = std::max(push, laid[j].shift + laid[j].growth);
            }
        }
        // The band grows by the largest push; with no growth it keeps the template's height.
        const qreal height = band.height + push;
        out.height = height;
        if (measureOnly)
            return out;
        for (size_t i = 0; i < band.items.size(); ++i) {
            const ReportItemDef &item = band.items[i];
            Laid &l = laid[i];
            if (!l.shown)
                continue;
            // Coordinates are relative to the band's top; a stretched item reaches down to the
            // band's final height, so frames and lines still close off a band that grew.
            QRectF r = item.rect.translated(0, l.shift);
            if (item.stretch)
                r.setBottom(height);
            switch (item.kind) {
            case ReportItemDef::Kind::Line: {
                PreparedItem p;
                p.kind = PreparedItem::Kind::Line;
                QRectF line = item.rect.translated(0, l.shift);
                if (item.stretch)
                    line.setBottom(height);
                p.rect = line;
                p.penWidth = item.penWidth;
                out.items.push_back(std::move(p));
                break;
            }
            case ReportItemDef::Kind::Rect: {
                PreparedItem p;
                p.kind = PreparedItem::Kind::Rect;
                p.rect = r;
                p.penWidth = item.penWidth;
                p.fill = item.fill;
                out.items.push_back(std::move(p));
                break;
            }
            case ReportItemDef::Kind::Image: {
                PreparedItem p;
                p.kind = PreparedItem::Kind::Image;
                p.rect = r;
                // An image item carries its resolved file path in the text field.
                p.text = mT.resolveFile(item.rawText);
                out.items.push_back(std::move(p));
                break;
            }
            case ReportItemDef::Kind::Subreport:
                // The subreport's items are relative to its own top-left corner and are moved to
                // where the item stands; each is copied, then moved into the band.
                for (PreparedItem p : l.subItems) {
                    p.rect.translate(r.topLeft());
                    out.items.push_back(std::move(p));
                }
                break;
            case ReportItemDef::Kind::Text: {
                // A growing text gets at least the height its lines need, never less than its
                // template height.
                if (item.grow)
                    r.setHeight(std::max(r.height(), l.needed));
                // The frame comes before the text in the item list, and a fill alone also produces
                // a frame with a zero pen.
                if (item.border || item.fill.isValid()) {
                    PreparedItem frame;
                    frame.kind = PreparedItem::Kind::Rect;
                    frame.rect = r;
                    frame.penWidth = item.border ? item.penWidth : 0;
                    frame.fill = item.fill;
                    out.items.push_back(std::move(frame));
                }
                const qreal v = item.border ? borderTextMargin : 0;
                PreparedItem p;
                p.kind = PreparedItem::Kind::Text;
                // The text rect is inset by the padding left and right and by the frame margin top
                // and bottom, the same margin counted in the needed height.
                p.rect = r.adjusted(item.padding, v, -item.padding, -v);
                p.text = fitted(std::move(l.lines), item.fontIndex, p.rect.size(), item.grow, item.wordWrap);
                p.fontIndex = item.fontIndex;
                p.alignment = item.alignment;
                p.wordWrap = item.wordWrap;
                // A text that comes out empty yields no text item, though its frame is still kept.
                if (!p.text.isEmpty())
                    out.items.push_back(std::move(p));
                break;
            }
            }
        }
        return out;
    }

    // The lines of a text that does not grow, cut to its box: the lines that fit (at least one),
    // each no wider than the box, "…" where something was cut. Text is never painted outside its
    // box, so it never lands on its neighbours. Wrapped lines fit their width already.
    QString fitted(QStringList lines, int font, const QSizeF &box, bool grow, bool wrapped)
    {
        // Only a text that does not grow is cut in height: the lines that fit are floor((height +
        // 0.01) / line spacing), at least one. A 30-point box at 12 points per line keeps 2 of 5
        // lines, and the last kept line ends in "…"; the 0.01 lets a 24-point box hold 2 lines
        // despite rounding.
        const ReportFontMetrics &fm = mMetrics[size_t(font)];
        bool cut = false;
        if (!grow) {
            const int fit = std::max(1, int((box.height() + 0.01) / fm.lineSpacing()));
            if (lines.size() > fit) {
                lines = lines.mid(0, fit);
                cut = true;
            }
        }
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString &line = lines[i];
            if (cut && i == lines.size() - 1)
                line = fm.elided(line + QStringLiteral(" …"), box.width());
            else if (!wrapped && !fitsWidth(font, line, box.width()))
                line = fm.elided(line, box.width());
        }
        return lines.size() == 1 ? lines.front() : lines.join(QLatin1Char('\n'));
    }

    // Most texts are short and fit with room to spare: the advances of their letters tell so
    // without shaping the text; only a text near the edge is measured.
    bool fitsWidth(int font, const QString &line, qreal width) const
    {
        // The cached table covers characters below 0x180; a line with any other character is
        // measured at once. Adding advances ignores kerning, so only a line that leaves at least
        // half a point of room is accepted unmeasured.
        const std::vector<qreal> &advance = mL.mAdvances[size_t(font)];
        qreal sum = 0;
        for (const QChar c : line) {
            if (c.unicode() >= advance.size())
                return mMetrics[size_t(font)].width(line) <= width + 0.01;
            sum += advance[c.unicode()];
        }
        return sum <= width - 0.5 || mMetrics[size_t(font)].width(line) <= width + 0.01;
    }

    // Heights are measured on the current row and aggregates, so callers set the row the band will
    // be printed with before asking.
    qreal heightOf(const std::optional<ReportBandDef> &band)
    {
        if (!band)
            return 0;
        const RenderedBand r = render(*band, true);
        return r.skipped ? 0 : r.height;
    }

    void append(RenderedBand &r, qreal y)
    {
        // The counting pass produces no items; it only advances mY and the page numbers.
        if (mCountOnly)
            return;
        // Band-relative items are moved right by the left margin and down to the band's place,
        // into the page or, in a subreport, into the caller's list.
        std::vector<PreparedItem> &target = mPaged ? mPage.items : *mFlatItems;
        for (PreparedItem &item : r.items) {
            item.rect.translate(mLeft, y);
            target.push_back(std::move(item));
        }
    }

    // Places a band at the current position, on a new page when it (with `keep` points of what must
    // stay with it) does not fit on this one.
    void place(const std::optional<ReportBandDef> &band, qreal keep = 0, bool body = true)
    {
        if (!band)
            return;
        // In the counting pass the band is only measured, which still gives every height that
        // decides page breaks.
        RenderedBand r = render(*band, mCountOnly);
        if (r.skipped)
            return;
        // A page that holds no body band yet never breaks, so a band taller than the page is
        // placed anyway instead of opening empty pages without end. Page and repeated headers pass
        // body = false, so a page holding only headers still counts as empty.
        if (mPaged && mPageHasBody && mY + r.height + keep > mBottom + 0.01) {
            finishPage();
            startPage();
            // Rendered again because PageNumber and anything read from it changed with the new
            // page.
            r = render(*band, mCountOnly); // page numbers may have changed
        }
        append(r, mY);
        mY += r.height;
        if (body)
            mPageHasBody = true;
    }

    void startPage()
    {
        // The headers are placed while mPageHasBody is false, so placing them can never break the
        // page again.
        ++mPageNumber;
        mPage = PreparedPage();
        mY = mTop;
        mPageHasBody = false;
        place(mContent.pageHeader, 0, false);
        if (mRepeatHeader)
            place(*mRepeatHeader, 0, false);
    }

    void finishPage()
    {
        // The footer is placed at its fixed position at the bottom, whatever height the body
        // reached.
        if (mContent.pageFooter) {
            RenderedBand r = render(*mContent.pageFooter, mCountOnly);
            if (!r.skipped)
                append(r, mFooterTop);
        }
        (*mSink)(std::move(mPage));
        mPage = PreparedPage();
    }

    // --- data

    void resetAggregates(int section, int group)
    {
        // With group < 0 every aggregate of the section is reset; with a group, that group's
        // aggregates and those of groups nested deeper, whose numbers are larger.
        for (const auto &use : mContent.aggregates)
            if (use.section == section && (group < 0 || use.group >= group))
                mAcc[size_t(use.aggregate.id)] = Accumulator();
    }

    void accumulate(int section)
    {
        // The rows of one value of the totals key add up apart from the others.
        TotalsKey *totals = nullptr;
        const ReportSectionDef &def = mContent.sections[size_t(section)];
        if (def.totals && def.totalsKey) {
            // Keys are compared by their displayed text, so values that show the same add up
            // together; a new key starts its slots on the current row and keeps its place in order
            // of first appearance.
            const QString key = ReportExpression::displayText(def.totalsKey->evaluate(*this));
            auto it = mTotalsIndex.constFind(key);
            if (it == mTotalsIndex.constEnd()) {
                it = mTotalsIndex.insert(key, int(mTotals.size()));
                mTotals.push_back({mCurrentRow, std::vector<Accumulator>(mTotalsIds.size())});
            }
            totals = &mTotals[size_t(it.value())];
        }
        for (const auto &use : mContent.aggregates) {
            // Aggregates with section -1 take in the rows of every section.
            if (use.section != section && use.section != -1)
                continue;
            Accumulator *target = &mAcc[size_t(use.aggregate.id)];
            // An aggregate in totals scope adds to the slot of the current key instead of its own,
            // at the position its id has in mTotalsIds.
            if (use.group == ReportContent::AggregateUse::totalsScope) {
                if (!totals)
                    continue;
                const auto slot = std::find(mTotalsIds.begin(), mTotalsIds.end(), use.aggregate.id);
                target = &totals->acc[size_t(slot - mTotalsIds.begin())];
            }
            Accumulator &a = *target;
            if (!use.aggregate.argument) {
                ++a.count;
                continue;
            }
            mLenient = use.section == -1;
            const QVariant v = ReportExpression::evaluateNode(use.aggregate.argument, *this);
            mLenient = false;
            // Null values are neither counted nor compared, so count(x) counts only rows where x
            // has a value.
            if (!v.isValid() || v.isNull())
                continue;
            ++a.count;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok)
                a.sum += d;
            // A value that converts to a number is compared numerically, otherwise as text; the
            // first value seen sets both min and max.
            if (!a.min.isValid() || (ok ? d < a.min.toDouble() : v.toString() < a.min.toString()))
                a.min = v;
            if (!a.max.isValid() || (ok ? d > a.max.toDouble() : v.toString() > a.max.toString()))
                a.max = v;
        }
    }

    // The totals band of one key: its first row current, its sums in the aggregates' places.
    void selectTotals(const TotalsKey &totals)
    {
        // Copies the key's slots into mAcc, so aggregate() answers with this key's totals while
        // its band is measured or placed.
        mCurrentRow = totals.firstRow;
        for (size_t i = 0; i < mTotalsIds.size(); ++i)
            mAcc[size_t(mTotalsIds[i])] = totals.acc[i];
    }

    // The height of what closes a section after its last row: group footers, totals, the closing
    // band and, after the last section, the report footer. The last row keeps all of it on its page,
    // so neither the totals nor the signatures ever stand on a page without a row of the table.
    qreal closingHeight(int s, int lastRow)
    {
        // Group footers are measured with the last row current, and each totals key is measured
        // with its own row and sums; the last row is restored afterwards so the detail band is
        // placed on it.
        const ReportSectionDef &section = mContent.sections[size_t(s)];
        qreal height = 0;
        for (const ReportGroupDef &g : section.groups)
            height += heightOf(g.footer);
        if (section.totals) {
            for (const TotalsKey &totals : mTotals) {
                selectTotals(totals);
                height += heightOf(section.totals);
            }
            mCurrentRow = lastRow;
        }
        return height + heightOf(section.footer) + reportFooterKeep(s);
    }

    // The report footer (the signatures) moves to a new page only together with the end of the
    // last section.
    qreal reportFooterKeep(int s)
    {
        // Only the last section of the paged run keeps the report footer with it.
        if (!mPaged || s != int(mContent.sections.size()) - 1)
            return 0;
        const ReportRows *rows = mCurrentRows;
        const int row = mCurrentRow;
        // runBody places the report footer with no row current, so it is measured the same way and
        // the section's row is put back afterwards.
        mCurrentRows = nullptr;
        mCurrentRow = -1;
        const qreal height = heightOf(mContent.reportFooter);
        mCurrentRows = rows;
        mCurrentRow = row;
        return height;
    }

    void registerAggregates()
    {
        // The pointers lead into mContent, which outlives the pass.
        for (const auto &use : mContent.aggregates)
            mAggregateDefs.insert(use.aggregate.id, &use.aggregate);
    }

    void runBody()
    {
        registerAggregates();
        place(mContent.reportHeader);
        for (int s = 0; s < int(mContent.sections.size()); ++s)
            runSection(s);
        // The report footer is evaluated with no current row, so its fields without a source read
        // as null.
        mCurrentRows = nullptr;
        mCurrentRow = -1;
        place(mContent.reportFooter);
    }

    void runSection(int s)
    {
        const ReportSectionDef &section = mContent.sections[size_t(s)];
        // The row is cleared first, so the section's printWhen never reads the previous section's
        // rows.
        mCurrentRows = nullptr;
        mCurrentRow = -1;
        if (section.printWhen && !truth(section.printWhen->evaluate(*this)))
            return;
        const ReportRows *rows = nullptr;
        if (!section.source.isEmpty()) {
            const auto it = mRows.find(section.source.toLower());
            rows = it == mRows.end() ? nullptr : it->second.get();
        }
        // Totals of one section never carry over into the next: their keys and slots start empty.
        resetAggregates(s, -1);
        mTotals.clear();
        mTotalsIndex.clear();
        mTotalsIds.clear();
        for (const auto &use : mContent.aggregates)
            if (use.section == s && use.group == ReportContent::AggregateUse::totalsScope)
                mTotalsIds.push_back(use.aggregate.id);
        mLineNumber = 0;
        mGroupLineNumber = 0;
        mCurrentRows = rows;
        const int n = rows ? rows->rowCount() : 0;
        if (n == 0) {
            // Each closing band of an empty section is kept with what it closes, so the section's
            // footer and the report footer do not stand alone on a new page.
            const qreal closing = heightOf(section.footer) + reportFooterKeep(s);
            if (rows && section.noData) {
                // The band for no rows stands in for the headings as well: a heading over an empty
                // table says nothing the band does not.
                place(section.noData, closing);
            } else {
                // With an empty source, the absent noData band prints nothing after the headings;
                // a section without a source prints its detail once, with fields reading as null.
                const std::optional<ReportBandDef> &once = rows ? section.noData : section.detail;
                place(section.columnHeader, heightOf(once) + closing);
                place(once, closing);
            }
            place(section.footer, reportFooterKeep(s));
            mCurrentRows = nullptr;
            return;
        }
        const size_t groupCount = section.groups.size();
        std::vector<QVariant> keys(groupCount);
        mCurrentRow = 0;
        // Column headings stay with the first group headings and the first row.
        qreal keep = heightOf(section.detail);
        for (const ReportGroupDef &g : section.groups)
            keep += heightOf(g.header);
        place(section.columnHeader, keep);
        // Kept only until the group footers are placed, so later pages of the totals and footer
        // carry no column headings.
        if (section.columnHeader && section.columnHeader->repeat)
            mRepeatHeader = &section.columnHeader;
        for (int i = 0; i < n; ++i) {
            mCurrentRow = i;
            size_t changed = groupCount;
            std::vector<QVariant> newKeys(groupCount);
            // changed is the first group whose key differs from the previous row, or 0 on the
            // first row; every deeper group restarts with it. With groups country and city, a new
            // city in the same country gives changed = 1, so only the city's footer and header are
            // placed.
            for (size_t g = 0; g < groupCount; ++g) {
                newKeys[g] = section.groups[g].key.evaluate(*this);
                if (changed == groupCount && (i == 0 || newKeys[g] != keys[g]))
                    changed = g;
            }
            if (i > 0 && changed < groupCount) {
                // Footers close from the innermost group outwards, with the previous row current,
                // so they show the last row of the group that ended.
                mCurrentRow = i - 1;
                for (size_t g = groupCount; g-- > changed;)
                    place(section.groups[g].footer);
                mCurrentRow = i;
            }
            for (size_t g = changed; g < groupCount; ++g) {
                resetAggregates(s, int(g));
                mGroupLineNumber = 0;
                qreal rest = heightOf(section.detail);
                for (size_t h = g + 1; h < groupCount; ++h)
                    rest += heightOf(section.groups[h].header);
                // A header marked keepWithNext stays with the deeper headers and the first detail
                // below it.
                place(section.groups[g].header, section.groups[g].header && section.groups[g].header->keepWithNext ? rest : 0);
            }
            keys = std::move(newKeys);
            // Line numbers are raised before the row is added and placed, so the first row shows
            // 1.
            ++mLineNumber;
            ++mGroupLineNumber;
            accumulate(s);
            // In the paged run the last row carries all of the closing height; a flat subreport
            // has no pages to keep anything on.
            place(section.detail, i == n - 1 && mPaged ? closingHeight(s, i) : 0);
        }
        mCurrentRow = n - 1;
        for (size_t g = groupCount; g-- > 0;)
            place(section.groups[g].footer);
        mRepeatHeader = nullptr;
        if (section.totals) {
            // One totals band per key, in the order the keys first appeared.
            for (const TotalsKey &totals : mTotals) {
                selectTotals(totals);
                place(section.totals);
            }
            mCurrentRow = n - 1;
        }
        place(section.footer, reportFooterKeep(s));
        mCurrentRows = nullptr;
        mCurrentRow = -1;
    }

    const ReportLayout &mL;
    const ReportTemplate &mT;
    const ReportContent &mContent;
    const std::map<QString, std::shared_ptr<ReportRows>> &mRows;
    // Null for the paged pass; a subreport's pass reads its page numbers through it.
    const ReportLayoutPass *mParent;
    std::vector<ReportFontMetrics> mMetrics;
    std::vector<Accumulator> mAcc;
    QHash<int, const ReportExpression::Aggregate *> mAggregateDefs;

    bool mPaged = false;
    bool mCountOnly = false;
    // Points to the caller's function, valid only while runPaged runs.
    const std::function<void(PreparedPage &&)> *mSink = nullptr;
    std::vector<PreparedItem> *mFlatItems = nullptr;
    PreparedPage mPage;
    int mPageNumber = 0;
    int mPageCount = 0;
    // mBottom is where body bands must end; mY is the next free position, absolute on a page and
    // relative in a subreport.
    qreal mLeft = 0, mWidth = 0, mTop = 0, mBottom = 0, mFooterTop = 0, mY = 0;
    bool mPageHasBody = false;
    // Set while a section whose column header repeats is running; startPage places it below each
    // new page header.
    const std::optional<ReportBandDef> *mRepeatHeader = nullptr;

    const ReportRows *mCurrentRows = nullptr;
    // -1 while no row is current, as in the report header and footer.
    int mCurrentRow = -1;
    std::vector<TotalsKey> mTotals;   // of the running section, in the order the keys first appear
    QHash<QString, int> mTotalsIndex; // key text -> position in mTotals
    std::vector<int> mTotalsIds;      // ids of the section's totals aggregates, in slot order
    int mLineNumber = 0;
    int mGroupLineNumber = 0;
    // True only while a report-wide aggregate's argument is evaluated.
    bool mLenient = false;
    mutable int mFormulaDepth = 0;
};

ReportLayout::ReportLayout(const ReportRenderInput &input) : mInput(input)
{
    const ReportTemplate &t = *input.tmpl;
    for (size_t i = 0; i < t.formulas.size(); ++i) {
        // Formula texts given with the input replace those of the template, position by position;
        // a blank text is compiled as null, so an empty formula evaluates to null instead of
        // failing.
        const QString text = i < input.formulaTexts.size() ? input.formulaTexts[i] : t.formulas[i].text;
        QString error;
        ReportExpression e = ReportExpression::compile(text.trimmed().isEmpty() ? QStringLiteral("null") : text,
                                                       &error, nullptr);
        if (!e.isValid())
            throw ReportError(QStringLiteral("Błąd w formule „%1” wydruku „%2”: %3")
                                  .arg(t.formulas[i].name, QDir::toNativeSeparators(t.path), error));
        mFormulas.push_back(std::move(e));
    }
    // Cycles are rejected here, before any pass evaluates a formula.
    checkFormulaCycles();
    // The aggregate count is the largest id plus one over the main content and every subreport, so
    // one mAcc size fits every pass.
    const auto scan = [this](const ReportContent &c) {
        for (const auto &use : c.aggregates)
            mAggregateCount = std::max(mAggregateCount, use.aggregate.id + 1);
    };
    scan(t.content);
    for (const auto &[name, content] : t.subreports)
        scan(content);
    // Read once here, not per pass: subreports run a pass of their own on every page.
    constexpr char16_t latin = 0x180; // Latin letters, the Polish ones among them
    for (const QFont &font : t.fonts) {
        const ReportFontMetrics fm(font);
        // One table of 0x180 advances per font, indexed by the character's code as fitsWidth
        // expects.
        std::vector<qreal> &advance = mAdvances.emplace_back(latin);
        for (char16_t c = 0; c < latin; ++c)
            advance[c] = fm.width(QString(QChar(c)));
    }
}

ReportLayout::~ReportLayout() = default;

// A formula that reads itself, directly or through others, would be evaluated without end. The
// formulas are walked with a stack of their own: a chain of thousands must not use up the real one.
void ReportLayout::checkFormulaCycles() const
{
    const ReportTemplate &t = *mInput.tmpl;
    const size_t n = mFormulas.size();
    std::vector<std::vector<size_t>> reads(n);
    // Names that match no formula are left out here; evaluating them throws instead.
    for (size_t i = 0; i < n; ++i)
        for (const QString &name : mFormulas[i].formulaNames())
            if (const int j = t.formulaIndex(name); j >= 0)
                reads[i].push_back(size_t(j));
    // A depth-first walk: OnPath marks formulas on the current chain and Done those whose reads
    // were all followed, so each formula is walked from at most once.
    enum State { New, OnPath, Done };
    std::vector<State> state(n, New);
    for (size_t start = 0; start < n; ++start) {
        if (state[start] != New)
            continue;
        // Each entry holds a formula and the index of its next read to follow, which lets the walk
        // resume there after returning.
        std::vector<std::pair<size_t, size_t>> path{{start, 0}}; // formula, next of its reads
        state[start] = OnPath;
        while (!path.empty()) {
            const size_t at = path.back().first;
            if (path.back().second == reads[at].size()) {
                state[at] = Done;
                path.pop_back();
                continue;
            }
            const size_t next = reads[at][path.back().second++];
            // Reaching a formula still on the path closes a cycle. The names run from its place on
            // the path to the end, then it again: if a reads b and b reads a, the message names "a
            // → b → a".
            if (state[next] == OnPath) {
                QStringList names;
                bool inCycle = false;
                for (const auto &step : path) {
                    inCycle = inCycle || step.first == next;
                    if (inCycle)
                        names << t.formulas[step.first].name;
                }
                names << t.formulas[next].name;
                throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: formuła „%2” odwołuje się do samej "
                                                 "siebie (%3).")
                                      .arg(QDir::toNativeSeparators(t.path), t.formulas[next].name,
                                           names.join(QStringLiteral(" → "))));
            }
            // Formulas already Done lead to no cycle and are not walked again.
            if (state[next] == New) {
                state[next] = OnPath;
                path.emplace_back(next, 0);
            }
        }
    }
}

int ReportLayout::run(int pageCount, bool countOnly, const std::function<void(PreparedPage &&)> &sink) const
{
    ReportLayoutPass pass(*this, mInput.tmpl->content, mInput.rows, nullptr);
    // Evaluation limits are reported with the template's path; other errors pass through
    // unchanged.
    try {
        return pass.runPaged(pageCount, countOnly, sink);
    } catch (const ReportExpressionLimit &e) {
        throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: %2.")
                              .arg(QDir::toNativeSeparators(mInput.tmpl->path), e.message()));
    }
}

std::shared_ptr<PreparedReport> ReportLayout::prepare() const
{
    // The counting pass learns only how many pages the report takes, with PageCount reading 0.
    const int pages = run(0, true, [](PreparedPage &&) {});
    auto report = std::make_shared<PreparedReport>(mInput.tmpl->pageLayout, mInput.tmpl->fonts);
    // The second pass knows the page total, so PageCount prints correctly, and each finished page
    // is appended to the report.
    run(pages, false, [&report](PreparedPage &&page) { report->appendPage(std::move(page)); });
    return report;
}

} // namespace Spisarka
