/*
 * Builds a throwaway register for a test: the message service goes into scripted mode, the
 * temporary folder becomes the program folder, a demo register file is created there and a data
 * module is connected to it, with the schema installed when asked. A failure at any step stops
 * construction without throwing, leaving isValid() false and the reason in errorString(). The
 * query helpers run plain statements on the module's connection and turn engine errors into
 * DbError. texts, scalar and ids all read through rows. generateSheet and sheetItems make a sheet
 * with the program's generator and read its elements back.
 */
#include "testdatabase.h"

#include "common/appoptions.h"
#include "common/dberror.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "sheets/sheetgenerator.h"
#include "queryrows.h"
#include "widgets/messageservice.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Spisarka::Test {

TestDatabase::TestDatabase(int assets, bool installSchema)
{
    // Switched on before the register and schema exist, so that anything shown while they are made
    // goes through the scripted service.
    MessageService::instance().setScripted(true);
    AppOptions::current().programDir = mDir.path();
    // On failure mError already holds the reason and mDm stays null, so dm() must not be called on
    // an invalid fixture.
    if (!DemoRegister::create(file(), assets, DemoRegister::DefaultSeed, &mError))
        return;
    mDm = std::make_unique<Tdm>();
    // Connection and installation errors arrive as DbError. They are caught here so that the
    // test's initTestCase can report errorString() instead of the program ending.
    try {
        mDm->connectWith(params());
        if (installSchema)
            SchemaInstaller(*mDm).InstallSchema();
    } catch (const DbError &e) {
        mError = e.message();
        return;
    }
    mValid = true;
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::file() const { return mDir.filePath(QStringLiteral("demo.sqlite")); }

QStringList TestDatabase::params() const
{
    return {QStringLiteral("Database=") + file(), QStringLiteral("User_Name="), QStringLiteral("Password="),
            QStringLiteral("Server="), QStringLiteral("OSAuthent=No"), QStringLiteral("DriverID=SQLite")};
}

void TestDatabase::exec(const QString &sql) const
{
    QSqlQuery q(mDm->ADConnection1.database());
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
}

QList<QVariantList> TestDatabase::rows(const QString &sql) const
{
    QSqlQuery q(mDm->ADConnection1.database());
    // A single forward pass suffices because QueryRows::read consumes each row once.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
    return QueryRows::read(q);
}

QStringList TestDatabase::texts(const QString &sql) const { return QueryRows::texts(rows(sql)); }

// For a result with no rows, value(0) on the empty list yields an empty row, and value(0) on that
// yields an invalid QVariant.
QVariant TestDatabase::scalar(const QString &sql) const { return rows(sql).value(0).value(0); }

QList<int> TestDatabase::ids(const QString &sql) const
{
    QList<int> out;
    const QList<QVariantList> list = rows(sql);
    for (const QVariantList &row : list)
        out.append(row.value(0).toInt());
    // Sorted so that comparisons do not depend on the order the engine returns rows in.
    std::sort(out.begin(), out.end());
    return out;
}

int TestDatabase::generateSheet(int kind, bool allCards)
{
    GenerationRequest request;
    request.kind = kind;
    request.placeText = request.personText = QStringLiteral("<wszystkie>");
    if (allCards)
        request.bezStanowZerowych = request.bezKartZbytych = request.bezKartZlikwidowanych = false;
    return SheetGenerator::generate(*mDm, request).id;
}

QList<int> TestDatabase::sheetItems(int sheetId, int n) const
{
    QList<int> items;
    const QList<QVariantList> list =
        rows(QStringLiteral("select aie_itemId from cdn.KEVInwArkuszeElem where aie_ainId = %1 order by aie_Lp").arg(sheetId));
    // Stops at n or at the last element, so a shorter sheet gives fewer ids.
    for (int i = 0; i < n && i < list.size(); ++i)
        items.append(list[i].value(0).toInt());
    return items;
}

} // namespace Spisarka::Test
