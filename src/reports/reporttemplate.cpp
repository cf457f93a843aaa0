/*
 * Reads a report template, an XML file, into a ReportTemplate: page layout, named fonts,
 * parameters, formulas, the main content and named subreports, each content holding data sources,
 * page and report bands, and sections with groups. TemplateReader walks the stream once and writes
 * straight into the target. Checks that need the whole file are made after the walk: section
 * sources, SQL placeholders against declared parameters, that each placed subreport exists, and
 * subreport nesting. load checks the file itself before parse runs the reader. Every problem
 * throws ReportError with a Polish message naming the file, and usually the line.
 */
#include "reporttemplate.h"

#include "reportdata.h"
#include "reporterror.h"
#include "db/readonlystatement.h"
#include "db/sqlquery.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPageSize>
#include <QXmlStreamReader>

namespace Spisarka {

namespace {

// 72 points per inch over 25.4 mm per inch, so 10 mm becomes about 28.35 points; every length in a
// template is given in millimetres and stored in points.
constexpr qreal pointsPerMm = 72.0 / 25.4;
// Subreports inside subreports, counted from the report's own bands.
constexpr int maxSubreportLevels = 8;
// Subreports laid out for one placing of a subreport, those inside it included.
constexpr qint64 maxSubreportsLaidOut = 1000;
// A file whose first element has any other name is rejected by foreign() as not a template at all.
const QString rootElement = QStringLiteral("spisarka-report");

// Reads one template; every problem becomes a Polish message with the line it was found on.
class TemplateReader
{
public:
    // The reader fills `target` as it goes, so a throw leaves it partly filled; parse never
    // returns such a target.
    TemplateReader(const QByteArray &xml, const QString &path, ReportTemplate &target)
        : mXml(xml), mPath(path), mT(target)
    {
    }

    // Order matters: defaults are set before any element is read, so a <page> or <font
    // name="normal"> overrides them, and fonts must come earlier in the file than the text items
    // that name them.
    void read()
    {
        // Whether the XML is malformed before the first element or has no element at all, the file
        // is reported as not a template, without a line number.
        if (!mXml.readNextStartElement()) {
            if (mXml.hasError())
                foreign();
            foreign();
        }
        if (mXml.name() != rootElement)
            foreign();
        mT.title = attr(QStringLiteral("title"));
        // With no <page> element the page is A4 portrait with zero margins; the 15/10/10/10 mm
        // margins that readPage supplies apply only when a <page> element is present.
        mT.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
        // "normal" is registered first and so gets index 0; a later <font name="normal"> replaces
        // it at that index instead of adding a font.
        addFont(QStringLiteral("normal"), QStringLiteral("DejaVu Sans"), 8, false, false);
        // Any top-level element other than these five belongs to the main content;
        // readContentElement rejects names it does not know.
        while (mXml.readNextStartElement()) {
            const auto name = mXml.name();
            if (name == QLatin1String("page"))
                readPage();
            else if (name == QLatin1String("font"))
                readFont();
            else if (name == QLatin1String("parameter"))
                readParameter();
            else if (name == QLatin1String("formula"))
                readFormula();
            else if (name == QLatin1String("subreport"))
                readSubreport();
            else
                readContentElement(mT.content);
        }
        // readNextStartElement also returns false on a parse error, so without this check a broken
        // file would just end the loop and look complete.
        checkXml();
        // Runs only after the walk, so a subreport may be placed in a band before its <subreport>
        // definition appears in the file.
        finishContent(mT.content);
        for (auto &[name, content] : mT.subreports)
            finishContent(content);
        // Runs after finishContent has made sure that every placed subreport name is defined.
        checkSubreportNesting();
    }

private:
    [[noreturn]] void foreign()
    {
        throw ReportError(QStringLiteral("Plik „%1” nie jest szablonem wydruku programu Spisarka "
                                         "(wybierz plik .rpt z folderu „wydruki” programu).")
                              .arg(QDir::toNativeSeparators(mPath)));
    }

    // The line is the stream's current position at the moment of the throw.
    [[noreturn]] void fail(const QString &message)
    {
        throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1” (wiersz %2): %3")
                              .arg(QDir::toNativeSeparators(mPath))
                              .arg(mXml.lineNumber())
                              .arg(message));
    }

    void checkXml()
    {
        if (mXml.hasError())
            fail(mXml.errorString());
    }

    // An absent attribute and an empty one both give an empty string here; hasAttr is what tells
    // them apart.
    QString attr(const QString &name) const { return mXml.attributes().value(name).toString(); }
    bool hasAttr(const QString &name) const { return mXml.attributes().hasAttribute(name); }

    // The fallback is in millimetres too; for example, an absent margin-left with fallback 15
    // gives 15 × 72 / 25.4 ≈ 42.52 points. An attribute that is present but not a number fails
    // instead of falling back.
    qreal mm(const QString &name, qreal fallback = 0)
    {
        if (!hasAttr(name))
            return fallback * pointsPerMm;
        bool ok = false;
        const qreal v = attr(name).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("atrybut %1 musi być liczbą (milimetry), jest „%2”").arg(name, attr(name)));
        return v * pointsPerMm;
    }

    // Case-insensitive: "Yes", "TRUE" and "1" all give true. A present but empty or unknown value
    // fails rather than using the fallback.
    bool flag(const QString &name, bool fallback = false)
    {
        if (!hasAttr(name))
            return fallback;
        const QString v = attr(name).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("atrybut %1 musi mieć wartość true albo false").arg(name));
    }

    // Trimmed first, so a name of spaces only counts as missing.
    QString requiredName()
    {
        const QString name = attr(QStringLiteral("name")).trimmed();
        if (name.isEmpty())
            fail(QStringLiteral("element <%1> bez nazwy").arg(mXml.name().toString()));
        return name;
    }

    // Passes the reader's running counter mNextAggregate, which is shared by every expression and
    // text template compiled from this file.
    ReportExpression expression(const QString &text)
    {
        QString error;
        ReportExpression e = ReportExpression::compile(text, &error, &mNextAggregate);
        if (!e.isValid())
            fail(error);
        return e;
    }

    // The size is matched case-insensitively, and an empty size means A4. An empty orientation
    // means portrait. A later <page> element replaces an earlier one.
    void readPage()
    {
        const QString size = attr(QStringLiteral("size")).trimmed();
        QPageSize pageSize(QPageSize::A4);
        if (size.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0)
            pageSize = QPageSize(QPageSize::A3);
        else if (size.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
            pageSize = QPageSize(QPageSize::A5);
        else if (size.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
            pageSize = QPageSize(QPageSize::Letter);
        else if (!size.isEmpty() && size.compare(QLatin1String("A4"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("nieznany format strony „%1”").arg(size));
        const QString orientation = attr(QStringLiteral("orientation")).trimmed().toLower();
        if (!orientation.isEmpty() && orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
            fail(QStringLiteral("orientacja strony musi być portrait albo landscape"));
        // Defaults in millimetres: 15 on the left and 10 on the other sides.
        const QMarginsF margins(mm(QStringLiteral("margin-left"), 15), mm(QStringLiteral("margin-top"), 10),
                                mm(QStringLiteral("margin-right"), 10), mm(QStringLiteral("margin-bottom"), 10));
        mT.pageLayout = QPageLayout(pageSize,
                                    orientation == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait,
                                    margins, QPageLayout::Point, QMarginsF());
        // Any children of <page> are skipped unread.
        mXml.skipCurrentElement();
    }

    // `family` may list several families separated by commas: "Arial, DejaVu Sans" becomes two
    // trimmed entries, and empty pieces are dropped. Names are kept lower case, so font lookups
    // ignore case.
    void addFont(const QString &name, const QString &family, qreal size, bool bold, bool italic)
    {
        QFont font;
        QStringList families;
        for (const QString &f : family.split(QLatin1Char(','), Qt::SkipEmptyParts))
            families << f.trimmed();
        font.setFamilies(families);
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(size);
        font.setBold(bold);
        font.setItalic(italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        const auto existing = mT.fontIndex.constFind(name.toLower());
        // Redefining a name overwrites the font in place, so items that already hold its index use
        // the new definition.
        if (existing != mT.fontIndex.constEnd()) {
            mT.fonts[size_t(existing.value())] = font;
            return;
        }
        mT.fontIndex.insert(name.toLower(), int(mT.fonts.size()));
        mT.fonts.push_back(font);
    }

    // The size defaults to 8 points; a value that is not a number, or is zero or negative, fails.
    // The family defaults to DejaVu Sans.
    void readFont()
    {
        const QString name = requiredName();
        bool ok = true;
        const qreal size = hasAttr(QStringLiteral("size")) ? attr(QStringLiteral("size")).toDouble(&ok) : 8;
        if (!ok || size <= 0)
            fail(QStringLiteral("rozmiar czcionki musi być liczbą dodatnią"));
        const QString family = hasAttr(QStringLiteral("family")) ? attr(QStringLiteral("family")) : QStringLiteral("DejaVu Sans");
        addFont(name, family, size, flag(QStringLiteral("bold")), flag(QStringLiteral("italic")));
        mXml.skipCurrentElement();
    }

    // Duplicate names are found case-insensitively. An absent type means text, and a default
    // value, when given, is stored as its text.
    void readParameter()
    {
        ReportParameterDef p;
        p.name = requiredName();
        if (mT.parameterIndex(p.name) >= 0)
            fail(QStringLiteral("parametr „%1” zadeklarowany dwa razy").arg(p.name));
        const QString type = attr(QStringLiteral("type")).trimmed().toLower();
        if (type.isEmpty() || type == QLatin1String("text"))
            p.type = ReportParameterDef::Type::Text;
        else if (type == QLatin1String("integer"))
            p.type = ReportParameterDef::Type::Integer;
        else if (type == QLatin1String("boolean"))
            p.type = ReportParameterDef::Type::Boolean;
        else
            fail(QStringLiteral("nieznany typ parametru „%1” (text, integer albo boolean)").arg(type));
        if (hasAttr(QStringLiteral("default")))
            p.defaultValue = attr(QStringLiteral("default"));
        mT.parameters.push_back(p);
        mXml.skipCurrentElement();
    }

    // The formula is compiled only to validate it, with no aggregate counter; only its trimmed
    // text is kept.
    void readFormula()
    {
        ReportFormulaDef f;
        f.name = requiredName();
        if (mT.formulaIndex(f.name) >= 0)
            fail(QStringLiteral("formuła „%1” zadeklarowana dwa razy").arg(f.name));
        f.text = mXml.readElementText().trimmed();
        QString error;
        if (!ReportExpression::compile(f.text, &error, nullptr).isValid())
            fail(error);
        mT.formulas.push_back(f);
    }

    // Keys are lower case, and operator[] returns an existing entry, so two <subreport> elements
    // with the same name add to one content. Children go through readContentElement, so a
    // subreport holds only data sources, bands and sections.
    void readSubreport()
    {
        const QString name = requiredName();
        ReportContent &content = mT.subreports[name.toLower()];
        while (mXml.readNextStartElement())
            readContentElement(content);
    }

    void readContentElement(ReportContent &content)
    {
        const auto name = mXml.name();
        // Duplicate source names are found case-insensitively within this one content. Empty SQL
        // fails, and SQL refused by ReadOnlyStatement fails with ReportData's message.
        if (name == QLatin1String("datasource")) {
            ReportDataSourceDef source;
            source.name = requiredName();
            if (content.dataSource(source.name))
                fail(QStringLiteral("źródło danych „%1” zadeklarowane dwa razy").arg(source.name));
            source.sql = mXml.readElementText().trimmed();
            if (source.sql.isEmpty())
                fail(QStringLiteral("źródło danych „%1” bez zapytania").arg(source.name));
            if (const QString refusal = ReadOnlyStatement::refusal(source.sql); !refusal.isEmpty())
                fail(ReportData::readOnlyRefusal(source.name, refusal));
            // The placeholders are kept so that finishContent can check them against the declared
            // parameters once the whole file is read.
            source.placeholders = SqlQuery::placeholders(source.sql);
            content.dataSources.push_back(source);
        } else if (name == QLatin1String("band")) {
            // Taken before readBand consumes the element, because the stream's line moves on; the
            // message then shows where the band began.
            const int line = int(mXml.lineNumber());
            ReportBandDef band = readBand();
            using K = ReportBandDef::Kind;
            std::optional<ReportBandDef> *slot = nullptr;
            // Only report and page headers and footers may stand outside a section. The default
            // branch throws in fail, so slot is never dereferenced while null.
            switch (band.kind) {
            case K::ReportHeader:
                slot = &content.reportHeader;
                break;
            case K::PageHeader:
                slot = &content.pageHeader;
                break;
            case K::ReportFooter:
                slot = &content.reportFooter;
                break;
            case K::PageFooter:
                slot = &content.pageFooter;
                break;
            default:
                fail(QStringLiteral("pas tego rodzaju może stać tylko w sekcji <section> (wiersz %1)").arg(line));
            }
            // Each of the four slots takes one band per content.
            if (slot->has_value())
                fail(QStringLiteral("drugi pas tego samego rodzaju"));
            *slot = std::move(band);
        } else if (name == QLatin1String("section")) {
            content.sections.push_back(readSection());
        } else {
            fail(QStringLiteral("nieznany element <%1>").arg(name.toString()));
        }
    }

    // An empty source means the section reads no data source, and finishContent skips the check
    // for it. A group must have a key and may contain only groupHeader and groupFooter bands.
    ReportSectionDef readSection()
    {
        ReportSectionDef section;
        section.source = attr(QStringLiteral("source")).trimmed();
        if (hasAttr(QStringLiteral("print-when")))
            section.printWhen = expression(attr(QStringLiteral("print-when")));
        while (mXml.readNextStartElement()) {
            if (mXml.name() == QLatin1String("group")) {
                ReportGroupDef group;
                if (!hasAttr(QStringLiteral("key")))
                    fail(QStringLiteral("grupa bez klucza (atrybut key)"));
                group.key = expression(attr(QStringLiteral("key")));
                while (mXml.readNextStartElement()) {
                    if (mXml.name() != QLatin1String("band"))
                        fail(QStringLiteral("w grupie mogą stać tylko pasy <band>"));
                    ReportBandDef band = readBand();
                    if (band.kind == ReportBandDef::Kind::GroupHeader)
                        group.header = std::move(band);
                    else if (band.kind == ReportBandDef::Kind::GroupFooter)
                        group.footer = std::move(band);
                    else
                        fail(QStringLiteral("w grupie mogą stać tylko pasy groupHeader i groupFooter"));
                }
                section.groups.push_back(std::move(group));
                continue;
            }
            if (mXml.name() != QLatin1String("band"))
                fail(QStringLiteral("nieznany element <%1> w sekcji").arg(mXml.name().toString()));
            // Decided from the attribute, because readBand maps "noData" to Kind::Detail, and
            // after that a noData band cannot be told apart from a detail band.
            const bool noData = attr(QStringLiteral("kind")) == QLatin1String("noData");
            // A totals band needs its own key, which is compiled before the band itself; a section
            // takes at most one totals band.
            if (attr(QStringLiteral("kind")) == QLatin1String("totals")) {
                if (!hasAttr(QStringLiteral("key")))
                    fail(QStringLiteral("pas totals bez klucza (atrybut key)"));
                if (section.totals)
                    fail(QStringLiteral("drugi pas totals w sekcji"));
                section.totalsKey = expression(attr(QStringLiteral("key")));
                section.totals = readBand();
                continue;
            }
            ReportBandDef band = readBand();
            using K = ReportBandDef::Kind;
            if (noData)
                section.noData = std::move(band);
            else if (band.kind == K::ColumnHeader)
                section.columnHeader = std::move(band);
            else if (band.kind == K::Detail)
                section.detail = std::move(band);
            else if (band.kind == K::SectionFooter)
                section.footer = std::move(band);
            else
                fail(QStringLiteral("w sekcji mogą stać pasy columnHeader, detail, totals, sectionFooter i noData"));
        }
        return section;
    }

    ReportBandDef readBand()
    {
        // Kind names are matched exactly, with case; "noData" shares Kind::Detail, and readSection
        // tells the two apart by the attribute.
        static const QMap<QString, ReportBandDef::Kind> kinds = {
            {QStringLiteral("reportHeader"), ReportBandDef::Kind::ReportHeader},
            {QStringLiteral("pageHeader"), ReportBandDef::Kind::PageHeader},
            {QStringLiteral("columnHeader"), ReportBandDef::Kind::ColumnHeader},
            {QStringLiteral("groupHeader"), ReportBandDef::Kind::GroupHeader},
            {QStringLiteral("detail"), ReportBandDef::Kind::Detail},
            {QStringLiteral("noData"), ReportBandDef::Kind::Detail},
            {QStringLiteral("groupFooter"), ReportBandDef::Kind::GroupFooter},
            {QStringLiteral("totals"), ReportBandDef::Kind::Totals},
            {QStringLiteral("sectionFooter"), ReportBandDef::Kind::SectionFooter},
            {QStringLiteral("pageFooter"), ReportBandDef::Kind::PageFooter},
            {QStringLiteral("reportFooter"), ReportBandDef::Kind::ReportFooter}};
        ReportBandDef band;
        const QString kind = attr(QStringLiteral("kind"));
        const auto it = kinds.constFind(kind);
        if (it == kinds.constEnd())
            fail(QStringLiteral("nieznany rodzaj pasa „%1”").arg(kind));
        band.kind = it.value();
        // The height defaults to 0 mm. keep-with-next defaults to true only for group headers, and
        // repeat defaults to true for every band.
        band.height = mm(QStringLiteral("height"));
        band.keepWithNext = flag(QStringLiteral("keep-with-next"), band.kind == ReportBandDef::Kind::GroupHeader);
        band.repeat = flag(QStringLiteral("repeat"), true);
        if (hasAttr(QStringLiteral("print-when")))
            band.printWhen = expression(attr(QStringLiteral("print-when")));
        while (mXml.readNextStartElement())
            band.items.push_back(readItem());
        return band;
    }

    // Attributes common to every item are read first. Lines take two end points, while rect,
    // image, subreport and text take x, y, width and height, each defaulting to 0 mm. An unknown
    // element name fails.
    ReportItemDef readItem()
    {
        ReportItemDef item;
        const auto name = mXml.name();
        item.penWidth = hasAttr(QStringLiteral("pen")) ? attr(QStringLiteral("pen")).toDouble() : 0.5;
        if (hasAttr(QStringLiteral("fill"))) {
            // Parsed as a QColor name; a name QColor cannot parse fails.
            item.fill = QColor(attr(QStringLiteral("fill")));
            if (!item.fill.isValid())
                fail(QStringLiteral("nieznany kolor „%1”").arg(attr(QStringLiteral("fill"))));
        }
        if (hasAttr(QStringLiteral("print-when")))
            item.printWhen = expression(attr(QStringLiteral("print-when")));
        if (name == QLatin1String("line")) {
            item.kind = ReportItemDef::Kind::Line;
            // The end points are stored as the rect's corners, so x2 smaller than x1 gives a rect
            // of negative width.
            item.rect = QRectF(QPointF(mm(QStringLiteral("x1")), mm(QStringLiteral("y1"))),
                               QPointF(mm(QStringLiteral("x2")), mm(QStringLiteral("y2"))));
            item.stretch = flag(QStringLiteral("stretch"));
            mXml.skipCurrentElement();
            return item;
        }
        item.rect = QRectF(mm(QStringLiteral("x")), mm(QStringLiteral("y")), mm(QStringLiteral("width")),
                           mm(QStringLiteral("height")));
        item.stretch = flag(QStringLiteral("stretch"));
        if (name == QLatin1String("rect")) {
            item.kind = ReportItemDef::Kind::Rect;
            mXml.skipCurrentElement();
        } else if (name == QLatin1String("image")) {
            item.kind = ReportItemDef::Kind::Image;
            item.rawText = attr(QStringLiteral("file"));
            if (item.rawText.isEmpty())
                fail(QStringLiteral("obraz bez pliku (atrybut file)"));
            mXml.skipCurrentElement();
        } else if (name == QLatin1String("subreport")) {
            // A subreport item always grows; its name and line are recorded so that finishContent
            // can report an undefined subreport at the line where it was placed.
            item.kind = ReportItemDef::Kind::Subreport;
            item.rawText = requiredName();
            item.grow = true;
            mSubreportItems.append({item.rawText, int(mXml.lineNumber())});
            mXml.skipCurrentElement();
        } else if (name == QLatin1String("text")) {
            item.kind = ReportItemDef::Kind::Text;
            // The font is looked up when the item is read, so it must be declared earlier in the
            // file; lookup ignores case.
            const QString fontName = attr(QStringLiteral("font")).toLower();
            if (!fontName.isEmpty()) {
                const auto it = mT.fontIndex.constFind(fontName);
                if (it == mT.fontIndex.constEnd())
                    fail(QStringLiteral("nieznana czcionka „%1” (najpierw <font name=…>)").arg(fontName));
                item.fontIndex = it.value();
            }
            // Horizontal alignment is left unless center or right is given; vertical alignment is
            // top unless center or bottom is given. Other values fall back silently.
            int align = Qt::AlignLeft;
            const QString h = attr(QStringLiteral("align")).toLower();
            if (h == QLatin1String("center"))
                align = Qt::AlignHCenter;
            else if (h == QLatin1String("right"))
                align = Qt::AlignRight;
            const QString v = attr(QStringLiteral("valign")).toLower();
            align |= v == QLatin1String("center") ? Qt::AlignVCenter
                                                  : (v == QLatin1String("bottom") ? Qt::AlignBottom : Qt::AlignTop);
            item.alignment = align;
            item.wordWrap = flag(QStringLiteral("wrap"));
            item.grow = flag(QStringLiteral("grow"));
            item.border = flag(QStringLiteral("border"));
            // Without a padding attribute, a bordered text gets 1.2 mm (≈3.40 points) and an
            // unbordered one gets none.
            if (hasAttr(QStringLiteral("padding")))
                item.padding = mm(QStringLiteral("padding"));
            else
                item.padding = item.border ? 1.2 * pointsPerMm : 0;
            // The element's raw text is kept as well as its compiled template; a compile error is
            // reported through fail.
            item.rawText = mXml.readElementText();
            QString error;
            item.text = ReportTextTemplate::compile(item.rawText, &error, &mNextAggregate);
            if (!error.isEmpty())
                fail(error);
        } else {
            fail(QStringLiteral("nieznany element <%1> w pasie").arg(name.toString()));
        }
        return item;
    }

    // Collects the aggregates with their scope and checks the references between the parts.
    void finishContent(ReportContent &content)
    {
        // Each aggregate used by an item's text, an item's print-when or the band's print-when is
        // tagged with its section and group. -1 means outside any section or group, and
        // totalsScope marks the totals band of a section.
        const auto collect = [&content](const std::optional<ReportBandDef> &band, int section, int group) {
            if (!band)
                return;
            for (const ReportItemDef &item : band->items) {
                for (const auto &a : item.text.aggregates())
                    content.aggregates.push_back({a, section, group});
                if (item.printWhen)
                    for (const auto &a : item.printWhen->aggregates())
                        content.aggregates.push_back({a, section, group});
            }
            if (band->printWhen)
                for (const auto &a : band->printWhen->aggregates())
                    content.aggregates.push_back({a, section, group});
        };
        collect(content.reportHeader, -1, -1);
        collect(content.pageHeader, -1, -1);
        collect(content.pageFooter, -1, -1);
        collect(content.reportFooter, -1, -1);
        for (int s = 0; s < int(content.sections.size()); ++s) {
            const ReportSectionDef &section = content.sections[size_t(s)];
            // A section's source must be one of this same content's data sources, found
            // case-insensitively, so main-content sections cannot read a subreport's sources.
            if (!section.source.isEmpty() && !content.dataSource(section.source))
                throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: sekcja czyta nieznane źródło danych „%2”.")
                                      .arg(QDir::toNativeSeparators(mPath), section.source));
            collect(section.columnHeader, s, -1);
            collect(section.detail, s, -1);
            collect(section.footer, s, -1);
            collect(section.noData, s, -1);
            collect(section.totals, s, ReportContent::AggregateUse::totalsScope);
            for (int g = 0; g < int(section.groups.size()); ++g) {
                collect(section.groups[size_t(g)].header, s, g);
                collect(section.groups[size_t(g)].footer, s, g);
            }
        }
        for (const ReportDataSourceDef &source : content.dataSources) {
            for (const QString &placeholder : source.placeholders) {
                // mid(1) drops the placeholder's leading marker character. Names are checked
                // against the template-wide parameters, including those used by subreport sources.
                if (mT.parameterIndex(placeholder.mid(1)) < 0)
                    throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: źródło danych „%2” używa "
                                                     "niezadeklarowanego parametru %3.")
                                          .arg(QDir::toNativeSeparators(mPath), source.name, placeholder));
            }
        }
        // mSubreportItems holds every placing in the file, so each call checks them all against
        // the full set of subreports.
        for (const auto &[name, line] : std::as_const(mSubreportItems)) {
            if (!mT.subreports.count(name.toLower()))
                throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1” (wiersz %2): brak podraportu „%3”.")
                                      .arg(QDir::toNativeSeparators(mPath))
                                      .arg(line)
                                      .arg(name));
        }
    }

    // The subreports placed in the bands of a content, lower case, in the order they stand.
    static QStringList placedSubreports(const ReportContent &content)
    {
        // A subreport placed twice appears twice in the list, which makes it count twice in the
        // laid-out totals of checkSubreportNesting.
        QStringList names;
        const auto scan = [&names](const std::optional<ReportBandDef> &band) {
            if (!band)
                return;
            for (const ReportItemDef &item : band->items)
                if (item.kind == ReportItemDef::Kind::Subreport)
                    names << item.rawText.toLower();
        };
        scan(content.reportHeader);
        scan(content.pageHeader);
        scan(content.reportFooter);
        scan(content.pageFooter);
        for (const ReportSectionDef &section : content.sections) {
            scan(section.columnHeader);
            scan(section.detail);
            scan(section.footer);
            scan(section.noData);
            for (const ReportGroupDef &group : section.groups) {
                scan(group.header);
                scan(group.footer);
            }
        }
        return names;
    }

    // A subreport is laid out inside the band that places it, so one that places itself (directly
    // or through others) would be laid out without end, and a deep chain of them would use up the
    // stack. Walked with a stack of its own, each subreport once.
    void checkSubreportNesting()
    {
        // A depth-first walk over the graph of which subreport places which. Each path entry holds
        // a name and the index of the next child to visit. A node gets its levels and laid-out
        // count when all of its children are Done.
        std::map<QString, QStringList> places;
        for (const auto &[name, content] : mT.subreports)
            places[name] = placedSubreports(content);
        enum State { New, OnPath, Done };
        std::map<QString, State> state;
        std::map<QString, int> levels; // the subreport and those inside it, at the deepest
        std::map<QString, qint64> laidOut; // subreports laid out for one placing of it, itself included
        // Names are visited in map order. A subreport already Done from an earlier walk is
        // skipped, so each one is walked once.
        for (const auto &[start, unused] : places) {
            if (state[start] != New)
                continue;
            std::vector<std::pair<QString, qsizetype>> path{{start, 0}};
            state[start] = OnPath;
            while (!path.empty()) {
                const QString at = path.back().first;
                const QStringList &inside = places[at];
                // All children of `at` are finished. Example: if C places nothing, B places C
                // three times and A places B twice, then C is 1 level with 1 laid out, B is 2
                // levels with 4, and A is 3 levels with 9.
                if (path.back().second == inside.size()) {
                    int deepest = 0;
                    qint64 count = 1;
                    for (const QString &name : inside) {
                        deepest = std::max(deepest, levels[name]);
                        // Capped at maxSubreportsLaidOut + 1, so the counts stay small while still
                        // showing that the limit was passed.
                        count = std::min(count + laidOut[name], maxSubreportsLaidOut + 1);
                    }
                    levels[at] = deepest + 1;
                    laidOut[at] = count;
                    state[at] = Done;
                    path.pop_back();
                    continue;
                }
                const QString next = inside.at(path.back().second++);
                // A child still on the path closes a cycle. The message lists the path from that
                // child's first appearance and then the child again, for example A → B → C → A.
                if (state[next] == OnPath) {
                    QStringList names;
                    bool inCycle = false;
                    for (const auto &step : path) {
                        inCycle = inCycle || step.first == next;
                        if (inCycle)
                            names << step.first;
                    }
                    names << next;
                    throw ReportError(
                        QStringLiteral("Błąd w pliku wydruku „%1”: podraport „%2” zawiera sam siebie (%3).")
                            .arg(QDir::toNativeSeparators(mPath), next, names.join(QStringLiteral(" → "))));
                }
                // A Done child needs nothing here, since its numbers are already in levels and
                // laidOut.
                if (state[next] == New) {
                    // The path already counts the subreports above `next`, so this stops the walk
                    // before it goes more than maxSubreportLevels deep.
                    if (int(path.size()) >= maxSubreportLevels)
                        tooDeep();
                    state[next] = OnPath;
                    path.emplace_back(next, 0);
                }
            }
        }
        // Limits are checked for subreports placed in the main content, where a placing starts the
        // layout of everything inside it.
        for (const QString &name : placedSubreports(mT.content)) {
            if (levels[name] > maxSubreportLevels)
                tooDeep();
            // Each placing lays its subreports out again: a few levels of many placings each
            // would multiply into more than any machine lays out.
            if (laidOut[name] > maxSubreportsLaidOut)
                throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: podraport „%2” zawiera zbyt wiele "
                                                 "podraportów (razem z zawartymi w nich najwyżej %3).")
                                      .arg(QDir::toNativeSeparators(mPath), name)
                                      .arg(maxSubreportsLaidOut));
        }
    }

    [[noreturn]] void tooDeep()
    {
        throw ReportError(QStringLiteral("Błąd w pliku wydruku „%1”: podraporty są zagnieżdżone zbyt głęboko "
                                         "(najwyżej %2 poziomów).")
                              .arg(QDir::toNativeSeparators(mPath))
                              .arg(maxSubreportLevels));
    }

    // Reads from the byte array given to the constructor; every element and attribute comes
    // through this one stream.
    QXmlStreamReader mXml;
    QString mPath;
    ReportTemplate &mT;
    // Running aggregate counter shared by all expressions and text templates compiled from this
    // file, formulas excepted.
    int mNextAggregate = 0;
    // Name and start line of every subreport placing in the file, main content and subreports
    // alike.
    QList<std::pair<QString, int>> mSubreportItems;
};

} // namespace

// True as soon as one item grows. Subreport items always grow, so any band that places a subreport
// can grow.
bool ReportBandDef::canGrow() const
{
    for (const ReportItemDef &item : items)
        if (item.grow)
            return true;
    return false;
}

// Case-insensitive; returns the first match. The pointer points into dataSources and lasts only
// while that vector is not changed.
const ReportDataSourceDef *ReportContent::dataSource(const QString &name) const
{
    for (const ReportDataSourceDef &source : dataSources)
        if (source.name.compare(name, Qt::CaseInsensitive) == 0)
            return &source;
    return nullptr;
}

// Checks in order: a blank path, a missing file, a folder, a file that cannot be opened, then a
// read error. Each one throws ReportError with the path in native separators.
std::shared_ptr<ReportTemplate> ReportTemplate::load(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("Nie wskazano pliku wydruku."));
    QFileInfo info(path);
    if (!info.exists())
        throw ReportError(QStringLiteral("Nie znaleziono pliku wydruku „%1”.").arg(shown));
    if (info.isDir())
        throw ReportError(QStringLiteral("„%1” jest folderem, a nie plikiem wydruku.").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Nie można odczytać pliku wydruku „%1”: %2").arg(shown, file.errorString()));
    // Templates are small; anything far larger is not one of ours.
    const QByteArray bytes = file.read(8 * 1024 * 1024);
    if (file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Nie można odczytać pliku wydruku „%1”: %2").arg(shown, file.errorString()));
    // The absolute path is stored so that resolveFile does not depend on the working directory.
    return parse(bytes, info.absoluteFilePath());
}

// If the reader throws, the exception passes through and the partly filled template is released
// with its shared pointer.
std::shared_ptr<ReportTemplate> ReportTemplate::parse(const QByteArray &xml, const QString &path)
{
    auto t = std::make_shared<ReportTemplate>();
    t->path = path;
    TemplateReader(xml, path, *t).read();
    return t;
}

// Case-insensitive linear search; returns the first match, or -1 when there is none.
int ReportTemplate::parameterIndex(const QString &name) const
{
    for (int i = 0; i < int(parameters.size()); ++i)
        if (parameters[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Case-insensitive like parameterIndex; returns the first match, or -1 when there is none.
int ReportTemplate::formulaIndex(const QString &name) const
{
    for (int i = 0; i < int(formulas.size()); ++i)
        if (formulas[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An absolute name is returned unchanged. A relative one is resolved against the template's
// folder: "logo.png" next to /raporty/a.rpt becomes /raporty/logo.png.
QString ReportTemplate::resolveFile(const QString &name) const
{
    if (QFileInfo(name).isAbsolute())
        return name;
    return QFileInfo(path).absoluteDir().filePath(name);
}

} // namespace Spisarka
