/*
 * Builds and runs the SQL of user administration over cdn.KEVInwUsers. openList and fromListRow
 * work on the window's list query, while tooLong and passwordStorable check an account before
 * anything is written and touch no query. The instance methods reuse the one scratch query given
 * to the constructor, and each clears its SQL before adding a new statement. insert and update
 * share bindAccount, which relies on the :r placeholders being built in the order of
 * rightColumns().
 */
#include "userstore.h"

#include "common/cp1250.h"
#include "db/funkcje.h"
#include "db/sqlquery.h"

namespace Spisarka {

namespace {

// The table keeps its texts in the Windows code page, so a column's limit counts its bytes.
int storedLength(const QString &text) { return int(Cp1250::encode(text).size()); }

// Gives ":r0" to ":r8" for the nine rights; insert, update and bindAccount all call it with the
// same index, so the names always match.
QString rightPlaceholder(int i) { return QStringLiteral(":r%1").arg(i); }

} // namespace

const QStringList &UserStore::rightColumns()
{
    // The order is binding: index i here is Account::rights[i] and placeholder :ri.
    static const QStringList columns{
        QStringLiteral("user_AIPodglad"), QStringLiteral("user_AIDodawanie"), QStringLiteral("user_AIEdycja"),
        QStringLiteral("user_AIUsuwanie"), QStringLiteral("user_APPodglad"), QStringLiteral("user_APDodawanie"),
        QStringLiteral("user_APEdycja"), QStringLiteral("user_APUsuwanie"), QStringLiteral("user_kolektor")};
    return columns;
}

const QStringList &UserStore::accessLevels()
{
    // The position is the value stored in user_dostep: "Użytkownik" is 1.
    static const QStringList levels{QStringLiteral("Archiwalny"), QStringLiteral("Użytkownik"),
                                    QStringLiteral("Administrator")};
    return levels;
}

const QString UserStore::PasswordMask = QStringLiteral("********");

QString UserStore::listSql()
{
    // The case turns user_dostep 0 to 2 into the same texts as accessLevels(), so fromListRow can
    // map them back; any other value gives an empty text.
    return QStringLiteral(
        "select user_id as ID, user_kod as Kod, user_Nazwisko as Nazwisko, '%1' as [Hasło], case user_dostep "
        "when 0 then 'Archiwalny' when 1 then 'Użytkownik' when 2 then 'Administrator' else '' end as [Dostęp]      "
        ",[user_AIPodglad]         ,[user_AIDodawanie]       ,[user_AIEdycja]          ,[user_AIUsuwanie]        "
        ",[user_APPodglad]         ,[user_APDodawanie]       ,[user_APEdycja]        ,[user_APUsuwanie]       "
        ",[user_kolektor], user_pass  from cdn.KEVInwUsers order by user_kod")
        .arg(PasswordMask);
}

void UserStore::openList(SqlQuery &list)
{
    // The query is closed before its SQL is replaced, so it can be reopened with the new
    // statement.
    list.close();
    list.clearSql();
    list.addSql(listSql());
    list.setKeyField(QStringLiteral("ID"));
    list.open();
}

UserStore::Account UserStore::fromListRow(const Dataset &list)
{
    Account a;
    a.kod = list.asString(QStringLiteral("Kod"));
    a.nazwisko = list.asString(QStringLiteral("Nazwisko"));
    // Subtract reverses the Add that bindAccount applies when storing.
    a.haslo = ScrambleText(list.asString(QStringLiteral("user_pass")), ScrambleDirection::Subtract);
    const QString level = list.asString(QStringLiteral("Dostęp"));
    // An empty level gives -1, and so does any text missing from accessLevels(); "Administrator"
    // gives 2.
    a.dostep = level.isEmpty() ? -1 : int(accessLevels().indexOf(level));
    const QStringList &columns = rightColumns();
    for (int i = 0; i < columns.size(); ++i)
        a.rights[i] = list.asInteger(columns[i]) == 1;
    return a;
}

UserStore::Field UserStore::tooLong(const Account &account, QString *message)
{
    const struct {
        Field field;
        const QString &text;
        const char *caption;
        int limit;
    } checks[] = {
        {Field::Kod, account.kod, "Kod:", CodeLength},
        {Field::Nazwisko, account.nazwisko, "Nazwisko:", NameLength},
        {Field::Haslo, account.haslo, "Hasło:", PasswordLength},
    };
    for (const auto &c : checks) {
        // The limit counts Windows-1250 bytes: a code of 11 characters, 11 bytes, exceeds
        // CodeLength 10 and returns Field::Kod. Kod is checked first, then Nazwisko, then Haslo.
        if (storedLength(c.text) > c.limit) {
            if (message)
                *message = QStringLiteral("Pole „%1” może mieć najwyżej %2 znaków.")
                               .arg(QString::fromUtf8(c.caption))
                               .arg(c.limit);
            return c.field;
        }
    }
    // Cleared so the caller never shows the text of an earlier failed check.
    if (message)
        message->clear();
    return Field::None;
}

bool UserStore::passwordStorable(const QString &password) { return Cp1250::canEncode(password); }

QString UserStore::unstorablePasswordText()
{
    return QStringLiteral("Hasło zawiera znaki, których nie można zapisać.");
}

UserStore::UserStore(SqlQuery &scratch) : mQuery(scratch) {}

bool UserStore::codeTaken(const QString &code, int exceptId)
{
    mQuery.clearSql();
    mQuery.addSql(QStringLiteral("select user_kod from cdn.KEVInwUsers where user_kod = :kod"));
    // With the default 0 every account counts; with an id, the account being edited does not see
    // its own code as taken.
    if (exceptId > 0)
        mQuery.addSql(QStringLiteral("and user_id <> %1").arg(exceptId));
    mQuery.bindValue(QStringLiteral(":kod"), code);
    mQuery.open();
    const bool taken = !mQuery.isEmpty();
    mQuery.close();
    return taken;
}

void UserStore::bindAccount(const Account &account)
{
    mQuery.bindValue(QStringLiteral(":kod"), account.kod);
    mQuery.bindValue(QStringLiteral(":nazwisko"), account.nazwisko);
    // The password is stored only in its scrambled form.
    mQuery.bindValue(QStringLiteral(":pass"), ScrambleText(account.haslo, ScrambleDirection::Add));
    mQuery.bindValue(QStringLiteral(":dostep"), account.dostep);
    for (int i = 0; i < int(account.rights.size()); ++i)
        mQuery.bindValue(rightPlaceholder(i), account.rights[i] ? 1 : 0);
}

void UserStore::insert(const Account &account)
{
    const QStringList &columns = rightColumns();
    QStringList values;
    // The value list follows the column list one for one.
    for (int i = 0; i < columns.size(); ++i)
        values.append(rightPlaceholder(i));
    mQuery.clearSql();
    mQuery.addSql(QStringLiteral("insert into cdn.KEVInwUsers (user_kod, user_Nazwisko, user_pass, user_dostep, %1)")
                      .arg(columns.join(QStringLiteral(", "))));
    mQuery.addSql(QStringLiteral("values (:kod, :nazwisko, :pass, :dostep, %1)").arg(values.join(QStringLiteral(", "))));
    bindAccount(account);
    mQuery.execSql();
}

void UserStore::update(int id, const Account &account)
{
    const QStringList &columns = rightColumns();
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        sets.append(columns[i] + QStringLiteral(" = ") + rightPlaceholder(i));
    mQuery.clearSql();
    // The trailing comma joins this part to the rights assignments added next.
    mQuery.addSql(QStringLiteral("update cdn.KEVInwUsers set user_kod = :kod, user_Nazwisko = :nazwisko, "
                                 "user_pass = :pass, user_dostep = :dostep,"));
    mQuery.addSql(sets.join(QStringLiteral(", ")));
    mQuery.addSql(QStringLiteral("where user_id = %1").arg(id));
    bindAccount(account);
    mQuery.execSql();
}

void UserStore::remove(int id)
{
    mQuery.clearSql();
    mQuery.addSql(QStringLiteral("delete from cdn.KEVInwUsers where user_id = %1").arg(id));
    mQuery.execSql();
}

} // namespace Spisarka
