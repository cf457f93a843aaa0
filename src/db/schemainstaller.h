#pragma once
#include <QStringList>
#include <functional>

namespace Spisarka {

class Tdm;

// Creates the program's own tables, the trigger and the first user when they are missing, and
// adds the columns later versions introduced. Runs at every start, right after connecting.
class SchemaInstaller
{
public:
    explicit SchemaInstaller(Tdm &dm);

    // Throws DbError for a failure that stops the start-up, its text led by failureLead().
    // Failures it handles itself (the trigger) are returned as the texts to show, in order.
    QStringList InstallSchema();
    static QString failureLead();

    // The handled failures of the last run so far; still complete when InstallSchema threw, so
    // that a caller can show them before the error that stopped it.
    const QStringList &handledFailures() const { return mHandled; }

    // Runs before each statement of the user table's creation; a DbError it throws fails that
    // statement. Lets a test make the creation fail part-way.
    void setBeforeStatement(std::function<void(const QString &)> hook) { mBeforeStatement = std::move(hook); }

private:
    void installSteps();
    void installUsersTable(const std::function<bool(const QString &)> &hasRows);
    void keepPasswordBlanks(const std::function<bool(const QString &)> &hasRows);

    Tdm &mDm;
    std::function<void(const QString &)> mBeforeStatement;
    QStringList mHandled;
};

} // namespace Spisarka
