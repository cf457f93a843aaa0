/*
 * Holds one open report template with its parameter values, formula texts and the rows its data
 * sources returned, and turns them into a ReportRenderInput for layout, PDF export, printing or
 * prepared pages. ReportEngine and every ReportSubreport it hands out share one ReportEngineState.
 * Setters change that state and clear haveData wherever the data sources' results could change,
 * and loadData reads them again lazily on the next render. Parameter values are converted to their
 * declared types when set: Text, Integer and Boolean parameters hold a QString, int or bool
 * respectively.
 */
#include "reportengine.h"

#include "preparedreport.h"
#include "reportdata.h"
#include "reportlayout.h"
#include "reportoutput.h"
#include "reporttemplate.h"
#include "db/datamodule.h"
#include "db/readonlytransaction.h"

#include <QDir>
#include <QPrinter>
#include <optional>

namespace Spisarka {

// The data behind a ReportEngine: parameters and formulaTexts run parallel to the template's
// declarations by index, and rows and subreportRows are current only while haveData is true.
struct ReportEngineState
{
    std::shared_ptr<ReportTemplate> tmpl;
    std::vector<QVariant> parameters;
    std::vector<QString> formulaTexts;
    DbConnection *connection = nullptr;
    bool haveData = false;
    // Keyed by the data source's name in lower case; subreportRows adds the subreport's name as
    // the outer key.
    std::map<QString, std::shared_ptr<ReportRows>> rows;
    std::map<QString, std::map<QString, std::shared_ptr<ReportRows>>> subreportRows;

    QString shownPath() const { return tmpl ? QDir::toNativeSeparators(tmpl->path) : QString(); }

    const ReportTemplate &require() const
    {
        if (!tmpl)
            throw ReportError(QStringLiteral("Nie otwarto pliku wydruku."));
        return *tmpl;
    }

    // Converts a value from a caller or a template default to the declared type; null or missing
    // gives the type's empty value (empty text, 0, false). Examples: Integer "  12 " gives 12, the
    // double 3.9 gives 3, and "abc" or "3000000000" throws; Boolean "Tak" gives true.
    QVariant convert(const ReportParameterDef &def, const QVariant &value) const
    {
        const auto wrong = [&](const QString &what) {
            return ReportError(QStringLiteral("Parametr „%1” wydruku „%2” musi być %3, a otrzymał „%4”.")
                                   .arg(def.name, shownPath(), what, value.toString()));
        };
        switch (def.type) {
        case ReportParameterDef::Type::Text:
            if (!value.isValid() || value.isNull())
                return QString();
            if (value.typeId() == QMetaType::Bool)
                return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            return value.toString();
        case ReportParameterDef::Type::Integer: {
            if (!value.isValid() || value.isNull())
                return 0;
            if (value.typeId() == QMetaType::Bool)
                return value.toBool() ? 1 : 0;
            bool ok = false;
            // A double is truncated toward zero instead of being parsed as text, so it skips the
            // ok check that follows.
            const qlonglong n = value.typeId() == QMetaType::Double ? qlonglong(value.toDouble())
                                                                     : value.toString().trimmed().toLongLong(&ok);
            if (value.typeId() != QMetaType::Double && !ok)
                throw wrong(QStringLiteral("liczbą całkowitą"));
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw wrong(QStringLiteral("liczbą całkowitą"));
            return int(n);
        }
        case ReportParameterDef::Type::Boolean: {
            if (!value.isValid() || value.isNull())
                return false;
            if (value.typeId() == QMetaType::Bool)
                return value.toBool();
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("tak"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("nie"))
                return false;
            throw wrong(QStringLiteral("wartością logiczną (true albo false)"));
        }
        }
        return value;
    }

    // Runs every data source of the template and its subreports once per change of parameters or
    // connection. Results go into local maps first and replace rows only after all sources
    // succeeded, so a failure leaves haveData false and the next render tries again.
    void loadData()
    {
        if (haveData)
            return;
        const ReportTemplate &t = require();
        const auto lookup = [this, &t](const QString &name) {
            const int i = t.parameterIndex(name);
            // A placeholder with no parameter of that name is bound as an invalid QVariant.
            return i < 0 ? QVariant() : parameters[size_t(i)];
        };
        const auto runAll = [&](const ReportContent &content, std::map<QString, std::shared_ptr<ReportRows>> &target) {
            target.clear();
            for (const ReportDataSourceDef &source : content.dataSources)
                target[source.name.toLower()] = ReportData::run(currentConnection(), source, lookup, t.path);
        };
        std::map<QString, std::shared_ptr<ReportRows>> main;
        std::map<QString, std::map<QString, std::shared_ptr<ReportRows>>> subs;
        // With no data source anywhere, no transaction is opened and no connection is required.
        bool anySource = !t.content.dataSources.empty();
        for (const auto &[name, content] : t.subreports)
            anySource = anySource || !content.dataSources.empty();
        if (anySource) {
            // A template is a file anyone may have edited: whatever its statements might change
            // is undone, and the rows of all its sources are read in one span.
            DbConnection &connection = currentConnection();
            std::optional<ReadOnlyTransaction> readOnly;
            try {
                readOnly.emplace(connection);
            } catch (const DbError &e) {
                throw ReportError(
                    QStringLiteral("Wydruk „%1” nie może odczytać danych:\n%2").arg(shownPath(), e.message()));
            }
            runAll(t.content, main);
            for (const auto &[name, content] : t.subreports)
                runAll(content, subs[name]);
            try {
                readOnly->end();
            } catch (const DbError &e) {
                throw ReportError(QStringLiteral("Wydruk „%1”: %2").arg(shownPath(), e.message()));
            }
        }
        rows = std::move(main);
        subreportRows = std::move(subs);
        haveData = true;
    }

    // An explicitly set connection wins; otherwise the data module's connection is used, if the
    // data module exists.
    DbConnection &currentConnection() const
    {
        if (connection)
            return *connection;
        if (Tdm *data = Tdm::instance())
            return data->ADConnection1;
        throw ReportError(QStringLiteral("Wydruk „%1” potrzebuje połączenia z bazą danych, a program go nie ma.")
                              .arg(shownPath()));
    }

    // Loads the data first if needed. The input gets its own copies of parameters and formula
    // texts and shares the row tables by pointer.
    ReportRenderInput renderInput()
    {
        loadData();
        ReportRenderInput input;
        input.tmpl = tmpl;
        input.parameters = parameters;
        input.formulaTexts = formulaTexts;
        input.rows = rows;
        input.subreportRows = subreportRows;
        return input;
    }
};

// Clears the engine-wide flag, so the main report's data sources are read again as well as the
// subreport's.
void ReportSubreport::discardSavedData()
{
    mState->haveData = false;
}

ReportEngine::ReportEngine() : mState(std::make_unique<ReportEngineState>()) {}

ReportEngine::~ReportEngine() = default;

// Builds the new state aside and assigns it only after every default has converted, so a template
// that fails to load or has a bad default leaves the previously open report intact. The connection
// set earlier carries over.
void ReportEngine::openReport(const QString &path, int openMethod)
{
    Q_UNUSED(openMethod); // one way of opening only
    std::shared_ptr<ReportTemplate> tmpl = ReportTemplate::load(path);
    ReportEngineState state;
    state.connection = mState->connection;
    state.tmpl = tmpl;
    for (const ReportParameterDef &p : tmpl->parameters) {
        QVariant value;
        // A parameter without a default starts at its type's empty value through convert.
        if (p.defaultValue.isValid())
            value = state.convert(p, p.defaultValue);
        else
            value = state.convert(p, QVariant());
        state.parameters.push_back(value);
    }
    for (const ReportFormulaDef &f : tmpl->formulas)
        state.formulaTexts.push_back(f.text);
    *mState = std::move(state);
}

bool ReportEngine::isOpen() const
{
    return bool(mState->tmpl);
}

QString ReportEngine::templatePath() const
{
    return mState->tmpl ? mState->tmpl->path : QString();
}

void ReportEngine::discardSavedData()
{
    mState->require();
    mState->haveData = false;
}

ReportSubreport ReportEngine::openSubreport(const QString &name)
{
    const ReportTemplate &t = mState->require();
    // Subreports are keyed by lower-case name, so the lookup ignores letter case; the handle keeps
    // the name as given.
    if (!t.subreports.count(name.toLower()))
        throw ReportError(
            QStringLiteral("Wydruk „%1” nie zawiera podraportu „%2”.").arg(mState->shownPath(), name));
    return ReportSubreport(mState.get(), name);
}

void ReportEngine::setParameter(const QString &name, const QVariant &value)
{
    const ReportTemplate &t = mState->require();
    const int i = t.parameterIndex(name);
    if (i < 0)
        throw ReportError(QStringLiteral("Wydruk „%1” nie ma parametru „%2”.").arg(mState->shownPath(), name));
    mState->parameters[size_t(i)] = mState->convert(t.parameters[size_t(i)], value);
    // A new value may change what the data sources bind, so the kept rows are dropped.
    mState->haveData = false;
}

void ReportEngine::setParameter(int position, const QVariant &value)
{
    const ReportTemplate &t = mState->require();
    // Positions are 1-based: with three parameters, 1 to 3 are accepted and 0 or 4 throws.
    if (position < 1 || position > int(t.parameters.size()))
        throw ReportError(QStringLiteral("Wydruk „%1” ma %2 parametrów, nie ma parametru nr %3.")
                              .arg(mState->shownPath())
                              .arg(t.parameters.size())
                              .arg(position));
    const size_t i = size_t(position - 1);
    mState->parameters[i] = mState->convert(t.parameters[i], value);
    mState->haveData = false;
}

int ReportEngine::parameterCount() const
{
    return mState->tmpl ? int(mState->tmpl->parameters.size()) : 0;
}

QStringList ReportEngine::parameterNames() const
{
    QStringList names;
    if (mState->tmpl)
        for (const ReportParameterDef &p : mState->tmpl->parameters)
            names << p.name;
    return names;
}

QVariant ReportEngine::parameterValue(const QString &name) const
{
    if (!mState->tmpl)
        return {};
    const int i = mState->tmpl->parameterIndex(name);
    return i < 0 ? QVariant() : mState->parameters[size_t(i)];
}

void ReportEngine::setFormulaText(const QString &name, const QString &text)
{
    const ReportTemplate &t = mState->require();
    const int i = t.formulaIndex(name);
    if (i < 0)
        throw ReportError(QStringLiteral("Wydruk „%1” nie ma formuły „%2”.").arg(mState->shownPath(), name));
    // Formula texts are not read by the data sources, so haveData stays as it is.
    mState->formulaTexts[size_t(i)] = text;
}

void ReportEngine::setConnection(DbConnection *connection)
{
    mState->connection = connection;
    // Rows read on another connection are dropped.
    mState->haveData = false;
}

ReportRenderInput ReportEngine::renderInput()
{
    mState->require();
    return mState->renderInput();
}

std::shared_ptr<PreparedReport> ReportEngine::preparePages()
{
    mState->require();
    const ReportRenderInput input = mState->renderInput();
    // The layout works from the copied input, not from the engine's state.
    return ReportLayout(input).prepare();
}

int ReportEngine::exportPdf(const QString &fileName, const PageProgress &progress)
{
    const ReportTemplate &t = mState->require();
    const ReportRenderInput input = mState->renderInput();
    return ReportOutput::writePdf(ReportLayout(input), fileName, t.title, progress);
}

int ReportEngine::printOut(QPrinter &printer, int firstPage, int lastPage, const PageProgress &progress)
{
    mState->require();
    const ReportRenderInput input = mState->renderInput();
    return ReportOutput::print(ReportLayout(input), printer, firstPage, lastPage, progress);
}

int ReportEngine::dayNumber(const QDate &date)
{
    // dateOfDayNumber counts from the same day, so dateOfDayNumber(dayNumber(d)) gives d back.
    return int(QDate(1800, 12, 28).daysTo(date));
}

QDate ReportEngine::dateOfDayNumber(int days)
{
    return QDate(1800, 12, 28).addDays(days);
}

} // namespace Spisarka
