#pragma once
#include "db/datamodule.h"

#include <QTemporaryDir>
#include <memory>

namespace Spisarka::Test {

// A demo register in a temporary folder (also the program folder of the test), with a data
// module connected to it on the embedded engine and, unless asked otherwise, the program's own
// tables installed. The message service is put in scripted mode.
class TestDatabase
{
public:
    explicit TestDatabase(int assets = 300, bool installSchema = true);
    ~TestDatabase();

    bool isValid() const { return mValid; }
    QString errorString() const { return mError; }
    QString dir() const { return mDir.path(); }
    QString file() const;
    Tdm &dm() { return *mDm; }
    QStringList params() const;

    // Statements on the data module's connection beside its shared queries (for checks that must
    // not disturb them). Failures throw DbError with the engine's text.
    void exec(const QString &sql) const;
    QList<QVariantList> rows(const QString &sql) const;
    QStringList texts(const QString &sql) const; // rows as "a|b|c", NULL as "<null>"
    QVariant scalar(const QString &sql) const;   // first column of the first row; invalid for none
    QList<int> ids(const QString &sql) const;    // first column of every row, ascending

    // A sheet of every asset of the kind (1 fixed assets, 2 equipment, 3 intangibles), generated
    // as the program does for all places and persons; allCards: also zero stocks and sold or
    // scrapped cards. Returns its id; failures throw DbError.
    int generateSheet(int kind, bool allCards = false);
    // The assets of a sheet's first n elements, in element order.
    QList<int> sheetItems(int sheetId, int n) const;

private:
    QTemporaryDir mDir;
    std::unique_ptr<Tdm> mDm;
    bool mValid = false;
    QString mError;
};

} // namespace Spisarka::Test
