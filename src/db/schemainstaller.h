#pragma once
#include <QStringList>

namespace Spisarka {

class Tdm;

// Creates the program's own tables, the trigger and the first user when they are missing, and
// adds the columns later versions introduced. Runs at every start, right after connecting.
class SchemaInstaller
{
public:
    explicit SchemaInstaller(Tdm &dm);

    // Throws DbError for a failure that stops the start-up. Failures it handles itself (the
    // trigger, the user table) are returned as the texts to show, in order.
    QStringList InstallSchema();

    // The handled failures of the last run so far; still complete when InstallSchema threw, so
    // that a caller can show them before the error that stopped it.
    const QStringList &handledFailures() const { return mHandled; }

private:
    Tdm &mDm;
    QStringList mHandled;
};

} // namespace Spisarka
