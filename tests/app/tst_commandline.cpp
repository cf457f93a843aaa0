#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The program run from the command line, as a set-up script runs it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demoDatabaseWithoutDisplay()
    {
        // The program is built next to the folder of the tests.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../spisarka");
        if (!QFileInfo(program).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rejestr.sqlite"));

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        run.setProcessEnvironment(env);
        run.start(program, {QStringLiteral("--create-demo-db"), file, QStringLiteral("--assets"), QStringLiteral("20")});
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("select count(*) from Trwale")));
            QVERIFY(q.next());
            QVERIFY(q.value(0).toInt() > 0);
        }
        db.close();
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
