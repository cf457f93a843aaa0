#include "reportengine.h"

#include "preparedreport.h"

#include <QPrinter>

namespace Spisarka {

struct ReportEngineState
{
    QString path;
    DbConnection *connection = nullptr;
};

void ReportSubreport::discardSavedData()
{
}

ReportEngine::ReportEngine() : mState(std::make_unique<ReportEngineState>()) {}

ReportEngine::~ReportEngine() = default;

void ReportEngine::openReport(const QString &path, int openMethod)
{
    Q_UNUSED(openMethod);
    throw ReportError(QStringLiteral("Nie można otworzyć pliku wydruku %1.").arg(path));
}

bool ReportEngine::isOpen() const
{
    return false;
}

QString ReportEngine::templatePath() const
{
    return mState->path;
}

void ReportEngine::discardSavedData() {}

ReportSubreport ReportEngine::openSubreport(const QString &name)
{
    throw ReportError(QStringLiteral("Wydruk nie zawiera podraportu „%1”.").arg(name));
}

void ReportEngine::setParameter(const QString &name, const QVariant &value)
{
    Q_UNUSED(value);
    throw ReportError(QStringLiteral("Wydruk nie ma parametru „%1”.").arg(name));
}

void ReportEngine::setParameter(int position, const QVariant &value)
{
    Q_UNUSED(value);
    throw ReportError(QStringLiteral("Wydruk nie ma parametru nr %1.").arg(position));
}

int ReportEngine::parameterCount() const
{
    return 0;
}

QStringList ReportEngine::parameterNames() const
{
    return {};
}

QVariant ReportEngine::parameterValue(const QString &name) const
{
    Q_UNUSED(name);
    return {};
}

void ReportEngine::setFormulaText(const QString &name, const QString &text)
{
    Q_UNUSED(text);
    throw ReportError(QStringLiteral("Wydruk nie ma formuły „%1”.").arg(name));
}

void ReportEngine::setConnection(DbConnection *connection)
{
    mState->connection = connection;
}

std::shared_ptr<PreparedReport> ReportEngine::preparePages()
{
    return std::make_shared<PreparedReport>(QPageLayout(), std::vector<QFont>{});
}

int ReportEngine::exportPdf(const QString &fileName)
{
    Q_UNUSED(fileName);
    return 0;
}

int ReportEngine::printOut(QPrinter &printer, int firstPage, int lastPage)
{
    Q_UNUSED(printer);
    Q_UNUSED(firstPage);
    Q_UNUSED(lastPage);
    return 0;
}

int ReportEngine::dayNumber(const QDate &date)
{
    return int(QDate(1800, 12, 28).daysTo(date));
}

QDate ReportEngine::dateOfDayNumber(int days)
{
    return QDate(1800, 12, 28).addDays(days);
}

} // namespace Spisarka
