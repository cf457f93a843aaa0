#pragma once
#include "common/dberror.h"
#include "common/failuretext.h"
#include "db/datamodule.h"
#include "db/writetransaction.h"
#include "support/enginesql.h"
#include "widgets/messageservice.h"

#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace Spisarka::Test {

// The query conventions of the data module, checked alike on the embedded engine and on SQL
// Server. The checks work on two scratch tables of the suite (`people`: id int primary key,
// nazwa varchar not null; `elements`: shaped like cdn.KEVInwArkuszeElem, the update table of
// ADQElem) on a fixture of either engine (Test::TestDatabase, Test::MssqlDatabase).
namespace DataModuleCases {

// The three people every check starts from.
template <class Fixture>
void fillPeople(Fixture &db, const QString &people)
{
    db.exec(QStringLiteral("delete from ") + people);
    EngineSql::execAll(db, {QStringLiteral("insert into %1 values (10, 'Kowalski'), (20, 'Nowak'), (30, 'Zieliński')")
                                .arg(people)});
}

template <class Fixture>
int count(Fixture &db, const QString &people, const QString &where)
{
    return db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(people, where)).toInt();
}

inline void missingColumnThrows(Tdm &dm, const QString &people)
{
    SqlQuery &q = *dm.ADQtmp;
    q.clearSql();
    q.addSql(QStringLiteral("select id, nazwa"));
    q.addSql(QStringLiteral("from %1 order by id").arg(people));
    q.open();
    // Names are matched without regard to case.
    QCOMPARE(q.asString(QStringLiteral("NAZWA")), QStringLiteral("Kowalski"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.asString(QStringLiteral("nazwisko")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.asInteger(QStringLiteral("nazwisko")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.setFieldValue(QStringLiteral("nazwisko"), 1));
}

// `q` holds a statement that fails with the server's text, which holds `serverWords`. Run under
// MessageService::guarded it shows that text once in an error box; a call that succeeds shows
// nothing.
inline void failingStatementShowsServerText(SqlQuery &q, const QString &serverWords)
{
    QString text;
    try {
        q.execSql();
        QFAIL("the statement must fail");
    } catch (const DbError &e) {
        text = e.message();
    }
    QVERIFY2(text.contains(serverWords), qPrintable(text));

    MessageService &ms = MessageService::instance();
    QVERIFY(!ms.guarded([&] { q.execSql(); }));
    QCOMPARE(ms.shown().size(), 1);
    const MessageService::Shown box = ms.shown().constFirst();
    QCOMPARE(box.kind, MessageService::Kind::Message);
    QCOMPARE(box.icon, MessageService::Icon::Error);
    QCOMPARE(box.text, text);
    QVERIFY(ms.guarded([] {}));
    QCOMPARE(ms.shown().size(), 1);
}

inline void openingReconnects(Tdm &dm, const QString &people)
{
    dm.ADConnection1.disconnect();
    QVERIFY(!dm.ADConnection1.isConnected());
    SqlQuery &q = *dm.ADQtemp2;
    q.setSql(QStringLiteral("select count(*) as n from ") + people);
    q.open();
    QVERIFY(dm.ADConnection1.isConnected());
    QCOMPARE(q.asInteger(QStringLiteral("n")), 3);
}

// `q` keeps its row by the field `key`, which the people's id is read as.
template <class Fixture>
void refreshKeepsCurrentRow(Fixture &db, SqlQuery &q, const QString &people, const QString &key)
{
    q.setSql(QStringLiteral("select nazwa, id as %1 from %2 order by nazwa").arg(key, people));
    q.open();
    QVERIFY(q.locate(key, 20));
    QCOMPARE(q.currentRow(), 1);

    db.exec(QStringLiteral("insert into %1 values (5, 'Adamski')").arg(people));
    q.refresh();
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.asString(QStringLiteral("nazwa")), QStringLiteral("Nowak"));
    QCOMPARE(q.currentRow(), 2);

    // The row gone: the position is kept as far as the rows allow.
    db.exec(QStringLiteral("delete from %1 where id in (20, 30)").arg(people));
    q.refresh();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.currentRow(), 1);
    QCOMPARE(q.asString(QStringLiteral("nazwa")), QStringLiteral("Kowalski"));

    // Refreshing again and again holds no more than one reading did, with the filter's folded
    // texts and the order's ranks.
    q.setColumnFilter(0, QStringLiteral("k"));
    q.sortBy(0, Qt::DescendingOrder);
    const qsizetype held = q.memoryBytes();
    QVERIFY(held > 0);
    for (int i = 0; i < 5; ++i)
        q.refresh();
    QCOMPARE(q.memoryBytes(), held);
    q.clearFilter();
    q.sortBy(-1, Qt::AscendingOrder);

    // A result without the key field keeps the position alone.
    SqlQuery &tmp = *db.dm().ADQtmp;
    tmp.setKeyField(QStringLiteral("ian_ianId"));
    tmp.setSql(QStringLiteral("select nazwa from %1 order by nazwa").arg(people));
    tmp.open();
    tmp.next();
    db.exec(QStringLiteral("insert into %1 values (1, 'Zz')").arg(people));
    tmp.refresh();
    QCOMPARE(tmp.recordCount(), 3);
    QCOMPARE(tmp.currentRow(), 1);
    tmp.setKeyField(QString());
}

inline void boundValuesStoredAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << QStringLiteral("O'Brien");
    QTest::newRow("statement inside") << QStringLiteral("x'); delete from cdn.TstOsoby; --");
    QTest::newRow("colon word") << QStringLiteral("Ala ma :kota");
    // On SQL Server this needs the Polish code page: FreeTDS sends the value as varchar.
    QTest::newRow("Polish and double quotes") << QStringLiteral("„Żółć” \"gęślą\" jaźń");
}

template <class Fixture>
void boundValuesStoredAsTyped(Fixture &db, const QString &people)
{
    QFETCH(QString, text);
    SqlQuery &q = *db.dm().ADQtmp;
    q.clearSql();
    q.addSql(QStringLiteral("insert into %1 (id, nazwa)").arg(people));
    q.addSql(QStringLiteral("values (:id, :nazwa)"));
    q.bindValue(QStringLiteral(":id"), 100);
    q.bindValue(QStringLiteral("nazwa"), text);
    q.execSql();
    QCOMPARE(q.rowsAffected(), 1);

    q.clearSql();
    q.addSql(QStringLiteral("select nazwa from %1 where id = :id and nazwa = :nazwa").arg(people));
    q.bindValue(QStringLiteral(":id"), 100);
    q.bindValue(QStringLiteral(":nazwa"), text);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.asString(QStringLiteral("nazwa")), text);
    QCOMPARE(count(db, people, QStringLiteral("1 = 1")), 4);
}

template <class Fixture>
void batchIsAllOrNothing(Fixture &db, const QString &people)
{
    SqlQuery &q = *db.dm().ADQtemp2;
    q.clearSql();
    q.addSql(QStringLiteral("insert into %1 values (101, 'a;b');").arg(people));
    q.addSql(QStringLiteral("update %1 set nazwa = :nowa where id = 10;").arg(people));
    q.addSql(QStringLiteral("insert into %1 values (102, null)").arg(people)); // not null: fails
    q.bindValue(QStringLiteral(":nowa"), QStringLiteral("Zmieniony"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.execBatch());
    QCOMPARE(count(db, people, QStringLiteral("id in (101, 102)")), 0);
    QCOMPARE(count(db, people, QStringLiteral("nazwa = 'Kowalski'")), 1);

    q.clearSql();
    q.addSql(QStringLiteral("insert into %1 values (101, 'a;b');").arg(people));
    q.addSql(QStringLiteral("insert into %1 values (102, 'c');").arg(people));
    q.addSql(QStringLiteral("delete from %1 where id = 10").arg(people));
    q.execBatch();
    QCOMPARE(count(db, people, QStringLiteral("id in (101, 102)")), 2);
    QCOMPARE(count(db, people, QStringLiteral("nazwa = 'a;b'")), 1);
    QCOMPARE(count(db, people, QStringLiteral("id = 10")), 0);
}

inline void beforePostStoresDifference_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("book");
    QTest::newRow("short by two") << 5 << 7;
    QTest::newRow("all found") << 3 << 3;
    QTest::newRow("surplus") << 10 << 2;
    QTest::newRow("none found") << 0 << 1;
}

template <class Fixture>
void beforePostStoresDifference(Fixture &db, const QString &elements)
{
    QFETCH(int, counted);
    QFETCH(int, book);
    db.exec(QStringLiteral("delete from ") + elements);
    db.exec(QStringLiteral("insert into %1 values (1, 0, %2, -%2), (2, 0, 4, -4)").arg(elements).arg(book));

    SqlQuery &q = *db.dm().ADQElem;
    q.clearSql();
    q.addSql(QStringLiteral("select aie_aieId, 'SZT' as jm, aie_IloscWgSpisu, aie_IloscBiezaca, aie_Roznica"));
    q.addSql(QStringLiteral("from %1 order by aie_aieId").arg(elements));
    q.open();
    QCOMPARE(q.currentRow(), 0);
    q.setFieldValue(QStringLiteral("aie_IloscWgSpisu"), counted);
    QVERIFY(q.isEditing());
    q.post();
    QVERIFY(!q.isEditing());

    QCOMPARE(q.asInteger(QStringLiteral("aie_Roznica")), counted - book);
    const QString row = QStringLiteral(" from %1 where aie_aieId = ").arg(elements);
    QCOMPARE(db.scalar(QStringLiteral("select aie_Roznica") + row + QLatin1Char('1')).toInt(), counted - book);
    QCOMPARE(db.scalar(QStringLiteral("select aie_IloscWgSpisu") + row + QLatin1Char('1')).toInt(), counted);
    QCOMPARE(db.scalar(QStringLiteral("select aie_Roznica") + row + QLatin1Char('2')).toInt(), -4);
}

// A connection that broke while the program waited (a server restart, a connection closed behind
// its back): `program` is the data module that meets it, `breakIt` breaks its connection, `db`
// checks what reached the database. `people` starts as fillPeople left it.

// A read sent over a broken connection goes again over a new one: the user hears nothing.
template <class Fixture>
void brokenBeforeReadIsNotNoticed(Fixture &db, Tdm &program, const QString &people,
                                  const std::function<void()> &breakIt)
{
    Q_UNUSED(db);
    SqlQuery &q = *program.ADQtmp;
    q.setSql(QStringLiteral("select nazwa from %1 where id = 20").arg(people));
    q.open();
    breakIt();
    q.setSql(QStringLiteral("select nazwa from %1 where id = :id").arg(people));
    q.bindValue(QStringLiteral(":id"), 30);
    QVERIFY_THROWS_NO_EXCEPTION(q.open());
    QCOMPARE(q.asString(QStringLiteral("nazwa")), QStringLiteral("Zieliński"));
    QVERIFY(program.ADConnection1.isConnected());
}

// A write transaction begun over a broken connection begins over a new one: nothing of it had
// been sent, and all of it is saved.
template <class Fixture>
void brokenBeforeTransactionIsNotNoticed(Fixture &db, Tdm &program, const QString &people,
                                         const std::function<void()> &breakIt)
{
    SqlQuery &q = *program.ADQtmp;
    q.setSql(QStringLiteral("select count(*) as n from ") + people);
    q.open();
    breakIt();
    {
        WriteTransaction tx(program.ADConnection1);
        q.setSql(QStringLiteral("insert into %1 values (40, :nazwa)").arg(people));
        q.bindValue(QStringLiteral(":nazwa"), QStringLiteral("Wiśniewski"));
        q.execSql();
        // A statement bound row by row on the connection itself, as the count sheet save runs.
        QSqlQuery direct(tx.db());
        direct.setForwardOnly(true);
        QVERIFY(direct.prepare(QStringLiteral("insert into %1 values (?, ?)").arg(people)));
        direct.addBindValue(50);
        direct.addBindValue(QStringLiteral("Wójcik"));
        QVERIFY(direct.exec());
        tx.commit();
    }
    QCOMPARE(count(db, people, QStringLiteral("id in (40, 50)")), 2);
}

// The connection breaks inside a write transaction: the next statement fails with the Polish
// message that nothing was saved and the work is still in the window, nothing of the
// transaction is kept, and the connection is ready again for the user's next try. direct: the
// statement after the break runs on the connection itself (failures through
// DbConnection::statementFailure), as the count sheet save's do.
template <class Fixture>
void brokenInsideTransactionSavesNothing(Fixture &db, Tdm &program, const QString &people, bool direct,
                                         const std::function<void()> &breakIt)
{
    SqlQuery &q = *program.ADQtmp;
    QString text;
    FailureText::Kind kind = FailureText::Kind::Other;
    try {
        WriteTransaction tx(program.ADConnection1);
        q.setSql(QStringLiteral("insert into %1 values (60, 'Pierwszy')").arg(people));
        q.execSql();
        breakIt();
        if (direct) {
            QSqlQuery second(tx.db());
            second.setForwardOnly(true);
            if (!second.prepare(QStringLiteral("insert into %1 values (?, ?)").arg(people)))
                throw DbConnection::statementFailure(second, QStringLiteral("prepare"));
            second.addBindValue(70);
            second.addBindValue(QStringLiteral("Drugi"));
            if (!second.exec())
                throw DbConnection::statementFailure(second, QStringLiteral("exec"));
        } else {
            q.setSql(QStringLiteral("insert into %1 values (70, 'Drugi')").arg(people));
            q.execSql();
        }
        tx.commit();
    } catch (const DbError &e) {
        text = e.message();
        kind = e.kind();
    }
    QVERIFY2(text.startsWith(FailureText::lead(FailureText::Kind::TransactionLost)), qPrintable(text));
    QCOMPARE(int(kind), int(FailureText::Kind::TransactionLost));
    QVERIFY(program.ADConnection1.isConnected());
    QVERIFY(!program.ADConnection1.inTransaction());
    QCOMPARE(count(db, people, QStringLiteral("id in (60, 70)")), 0);

    // The user saves again: all of it goes.
    {
        WriteTransaction tx(program.ADConnection1);
        q.setSql(QStringLiteral("insert into %1 values (60, 'Pierwszy')").arg(people));
        q.execSql();
        q.setSql(QStringLiteral("insert into %1 values (70, 'Drugi')").arg(people));
        q.execSql();
        tx.commit();
    }
    QCOMPARE(count(db, people, QStringLiteral("id in (60, 70)")), 2);
}

} // namespace DataModuleCases

} // namespace Spisarka::Test
