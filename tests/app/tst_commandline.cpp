/*
 * Runs the built program as a child process with the display variables removed, and checks what a
 * headless set-up script would see: the exit code, text on standard output and standard error, and
 * the files left on disk. Every test skips when no executable sits in the folder above the test
 * binary. The database tests share the static run() helper, which returns only the exit code and
 * standard error. The option-parsing and report tests start their own QProcess, because they also
 * need standard output or a longer wait. The cases cover help and version output, option errors,
 * creating the demo database, rendering a template to PDF, and how an existing file or a leftover
 * SQLite journal is treated.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "support/crashedsqlite.h"
#include "support/pdfpages.h"
#include "support/reporttemplates.h"
#include "version.h"

// The program run from the command line, as a set-up script runs it.
class TestCommandLine : public QObject
{
    Q_OBJECT

    // The program is built next to the folder of the tests.
    static QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../spisarka"); }

    // Runs the program without a display; returns its exit code, standard error in *errors.
    static int run(const QStringList &arguments, QByteArray *errors)
    {
        QProcess process;
        // The child gets a copy of this process's environment without QT_QPA_PLATFORM, DISPLAY and
        // WAYLAND_DISPLAY. A case then passes only if the program finishes that command without
        // opening a display connection.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.start(program(), arguments);
        // A run that times out after 60 s, or that crashes, returns -1. The callers check for ==
        // 0, > 0 or == 1, so each of them rejects -1. In that case *errors keeps whatever the
        // caller passed in.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        *errors = process.readAllStandardError();
        return process.exitCode();
    }

private Q_SLOTS:
    // Help, the version and a mistyped option are answered without a display, and only a valid
    // command line starts the program.
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // "out" and "err" are substrings to look for, not whole outputs. A row gives an empty text
        // for the stream it does not check.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--program-dir FOLDER")
                                << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("Użycie: spisarka [opcje]")
                            << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Spisarka ") + QStringLiteral(SPISARKA_VERSION_TEXT) << QString();
        // --help still wins when it comes after a valid option and a -platform xcb pair: exit 0
        // with the help text.
        QTest::newRow("help after other options")
            << QStringList{QStringLiteral("--demo"), QStringLiteral("-platform"), QStringLiteral("xcb"),
                           QStringLiteral("--help")}
            << 0 << QStringLiteral("--create-demo-db PLIK") << QString();
        // A misspelt option after a valid one exits with 2, and the message names the exact
        // misspelt word.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--demo"), QStringLiteral("--demmo")} << 2
                                        << QString() << QStringLiteral("Nieznana opcja: --demmo");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("plik.ini")} << 2 << QString()
                                        << QStringLiteral("Nieoczekiwany argument: plik.ini");
        // An option given without its value at the end of the line also counts as a usage error
        // and exits with 2.
        QTest::newRow("option without its value") << QStringList{QStringLiteral("--program-dir")} << 2 << QString()
                                                  << QStringLiteral("Brak folderu po opcji --program-dir");
    }

    void answersWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the program is not built");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        run.setProcessEnvironment(env);
        run.start(program(), arguments);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        // Decoded with fromLocal8Bit, whereas the report test below reads standard error as UTF-8.
        const QString stdOut = QString::fromLocal8Bit(run.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(run.readAllStandardError());
        // On a wrong exit code the failure message shows standard error, which usually explains
        // it.
        QVERIFY2(run.exitCode() == exitCode, qPrintable(stdErr));
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        // A rejected command line must print nothing to standard output, so scripts can tell an
        // answer from a failure.
        if (exitCode != 0)
            QVERIFY(stdOut.isEmpty());
    }

    // Creates a demo register of 20 assets with no display, then opens it through a separate
    // "check" connection and requires at least one row in Trwale.
    void demoDatabaseWithoutDisplay()
    {
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rejestr.sqlite"));

        QByteArray errors;
        const int code = run({QStringLiteral("--create-demo-db"), file, QStringLiteral("--assets"), QStringLiteral("20")},
                             &errors);
        QVERIFY2(code == 0, errors.constData());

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

    // A template rendered to PDF from the command line, without a display, on the demo database.
    void rendersReportWithoutDisplay_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("exitCode");
        // On exit code 0 the text is searched for in the PDF, and otherwise in standard error.
        QTest::addColumn<QString>("text"); // in the PDF, or in the error output
        // A sheet id of 0 still renders successfully, and the PDF carries the text given for an
        // empty sheet.
        QTest::newRow("underlay of a sheet that is not there")
            << Spisarka::Test::shippedTemplate(QStringLiteral("podkladka.rpt"))
            << QStringList{QStringLiteral("id=0")} << 0 << QStringLiteral("Arkusz nie ma pozycji.");
        QTest::newRow("differences by position")
            << Spisarka::Test::shippedTemplate(QStringLiteral("arkusz_roznic.rpt"))
            << QStringList{QStringLiteral("1=0"), QStringLiteral("8=false")} << 0
            << QStringLiteral("tylko pozycje z różnicą");
        // A template name that does not resolve exits with 1 and must not leave a PDF behind.
        QTest::newRow("missing template") << QStringLiteral("brak.rpt") << QStringList{} << 1
                                          << QStringLiteral("Nie znaleziono pliku wydruku");
        QTest::newRow("unknown parameter") << Spisarka::Test::shippedTemplate(QStringLiteral("podkladka.rpt"))
                                           << QStringList{QStringLiteral("nieznany=1")} << 1
                                           << QStringLiteral("nie ma parametru „nieznany”");
    }

    void rendersReportWithoutDisplay()
    {
        QFETCH(QString, templateFile);
        QFETCH(QStringList, params);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        const QString program = TestCommandLine::program();
        if (!QFileInfo(program).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("wydruk.pdf"));
        QStringList arguments{QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--demo"),
                              QStringLiteral("--render-report"), templateFile, QStringLiteral("--pdf"), pdf};
        // Each parameter becomes its own --param pair. The two-parameter row therefore adds four
        // arguments.
        for (const QString &p : params)
            arguments << QStringLiteral("--param") << p;
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        run.setProcessEnvironment(env);
        run.start(program, arguments);
        // The wait is twice as long as in run(), because rendering a PDF takes longer than parsing
        // options.
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        // Standard error is read as UTF-8, so the „” quotes in the expected messages compare
        // correctly.
        const QString err = QString::fromUtf8(run.readAllStandardError());
        QVERIFY2(run.exitCode() == exitCode, qPrintable(err));
        if (exitCode != 0) {
            QVERIFY2(err.contains(text), qPrintable(err));
            // A failed render must not create the target PDF.
            QVERIFY(!QFileInfo::exists(pdf));
            return;
        }
        // The PDF's text layer is extracted so that the rendered words can be searched for.
        const QString content = Spisarka::Test::pdfText(pdf);
        QVERIFY2(content.contains(text), qPrintable(content));
        // The company of the demo register, as the print commands would pass it.
        QVERIFY2(content.contains(QStringLiteral("KEVTECH")), qPrintable(content));
    }

    // A render that fails once its pages are being painted ends with the message and exit code 1,
    // and leaves a PDF already there under that name as it was, with nothing beside it.
    void failedRenderKeepsExistingPdf()
    {
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        // The data source selects only Nr, while the band also prints {NieMaPola}. The query
        // therefore succeeds and the failure only comes once the detail band is painted.
        const QString templateFile = dir.filePath(QStringLiteral("zly.rpt"));
        {
            QFile t(templateFile);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(R"(<spisarka-report>
  <datasource name="karty">select srt_NrInwent as Nr from cdn.Trwale</datasource>
  <section source="karty"><band kind="detail" height="6">
    <text x="0" y="0" width="40" height="6">{Nr}</text><text x="40" y="0" width="40" height="6">{NieMaPola}</text>
  </band></section>
</spisarka-report>)");
        }
        // The PDF sits in a folder of its own. The final listing then sees every file the run may
        // have left next to the target, such as a partial or temporary file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("PDF")));
        const QString pdf = dir.filePath(QStringLiteral("PDF/wydruk.pdf"));
        // These bytes stand for an earlier print. They must come back byte for byte after the
        // failed run.
        const QByteArray previous = "%PDF-1.4 poprzedni wydruk";
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(previous);
        }
        QByteArray errors;
        const int code = run({QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--demo"),
                              QStringLiteral("--render-report"), templateFile, QStringLiteral("--pdf"), pdf},
                             &errors);
        const QString err = QString::fromUtf8(errors);
        QVERIFY2(code == 1, qPrintable(err));
        // The message must name the missing field in „” quotes and the template file, so that the
        // user can find the mistake.
        QVERIFY2(err.contains(QStringLiteral("„NieMaPola”")) && err.contains(QStringLiteral("zly.rpt")),
                 qPrintable(err));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), previous);
        // QDir::Hidden is included so that a leftover dot-file beside the PDF would also fail the
        // check.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("PDF"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("wydruk.pdf")});
    }

    // An existing file may hold somebody's sheets and users: it is replaced only with --force.
    void existingFileIsKeptWithoutForce()
    {
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("firma.sqlite"));
        // The placeholder is 28 bytes and is not a valid database. A real register written with
        // --force is larger, which the last check relies on.
        const QByteArray content = "SQLite format 3 - cudze dane";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QStringList arguments{QStringLiteral("--create-demo-db"), file, QStringLiteral("--assets"),
                                    QStringLiteral("20")};
        QByteArray errors;
        // Without --force the run must fail with some positive code, and its message must name the
        // file and point to --force.
        QVERIFY(run(arguments, &errors) > 0);
        QVERIFY(errors.contains("firma.sqlite"));
        QVERIFY(errors.contains("--force"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }

        // The same arguments plus --force succeed and replace the file. The size check shows that
        // the file now holds more than the 28 placeholder bytes.
        QVERIFY2(run(arguments + QStringList{QStringLiteral("--force")}, &errors) == 0, errors.constData());
        QVERIFY(QFileInfo(file).size() > content.size());
    }

    // A file that a crashed process left with its journal is replaced whole: SQLite must not
    // apply the old journal to the new register.
    void forceReplacesCrashedDatabase_data()
    {
        QTest::addColumn<int>("journal");
        // The journal kind is carried as an int and turned back into Journal when passed to
        // leave().
        QTest::newRow("rollback journal") << int(Spisarka::Test::CrashedSqlite::Journal::Rollback);
        QTest::newRow("write-ahead log") << int(Spisarka::Test::CrashedSqlite::Journal::WriteAhead);
    }

    void forceReplacesCrashedDatabase()
    {
        using Spisarka::Test::CrashedSqlite::Journal;
        QFETCH(int, journal);
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("demo.sqlite"));
        // leave() returns an error text, and an empty text means the crashed state was set up.
        const QString left = Spisarka::Test::CrashedSqlite::leave(file, Journal(journal));
        QVERIFY2(left.isEmpty(), qPrintable(left));

        QByteArray errors;
        QVERIFY2(run({QStringLiteral("--create-demo-db"), file, QStringLiteral("--assets"), QStringLiteral("20"),
                      QStringLiteral("--force")},
                     &errors)
                     == 0,
                 errors.constData());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("replaced"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // SQLite answers "ok" to integrity_check only when the file it opens is consistent.
            QVERIFY(q.exec(QStringLiteral("pragma integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(q.exec(QStringLiteral("select count(*) from Trwale")) && q.next());
            QVERIFY(q.value(0).toInt() > 0);
            // The query must fail because no table Stare may exist in the new file. Any old table
            // there would mean the old journal had been applied.
            QVERIFY(!q.exec(QStringLiteral("select count(*) from Stare")));
            // The query is finished, the connection closed and db goes out of scope before
            // removeDatabase(). Qt requires this so the connection is no longer in use when it is
            // removed.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("replaced"));
        // Only the database file may remain, with no -journal, -wal or -shm file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("demo.sqlite")});
    }

    // When the new register cannot take the old one's place the program says so and fails; the
    // old file and its journal stay as they were.
    void failedReplacementExitsWithMessage()
    {
        if (!QFileInfo(program()).isExecutable())
            QSKIP("the program is not built");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("demo.sqlite"));
        // Making demo.sqlite a directory that holds a child entry means no new file can take its
        // place.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/zawartosc")));
        {
            // A journal already sitting beside the path must survive the failed replacement
            // unchanged.
            QFile journal(file + QStringLiteral("-journal"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("dziennik");
        }
        QByteArray errors;
        const int code = run({QStringLiteral("--create-demo-db"), file, QStringLiteral("--assets"), QStringLiteral("20"),
                              QStringLiteral("--force")},
                             &errors);
        QVERIFY2(code > 0, errors.constData());
        QVERIFY2(errors.contains("demo.sqlite"), errors.constData());
        // AllEntries is needed because demo.sqlite is now a directory, which a Files filter would
        // miss.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("demo.sqlite"), QStringLiteral("demo.sqlite-journal")}));
        QFile journal(file + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(journal.readAll(), QByteArray("dziennik"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which matches the headless child
// processes.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
