#include "testdatabase.h"

#include "common/appoptions.h"
#include "common/dberror.h"
#include "db/demoregister.h"
#include "db/schemainstaller.h"
#include "widgets/messageservice.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Spisarka::Test {

TestDatabase::TestDatabase(int assets, bool installSchema)
{
    MessageService::instance().setScripted(true);
    AppOptions::current().programDir = mDir.path();
    if (!DemoRegister::create(file(), assets, DemoRegister::DefaultSeed, &mError))
        return;
    mDm = std::make_unique<Tdm>();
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

QVariant TestDatabase::scalar(const QString &sql) const
{
    QSqlQuery q(mDm->ADConnection1.database());
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
    return q.next() ? q.value(0) : QVariant();
}

void TestDatabase::exec(const QString &sql) const
{
    QSqlQuery q(mDm->ADConnection1.database());
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
}

} // namespace Spisarka::Test
