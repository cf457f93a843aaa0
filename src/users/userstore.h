#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace Spisarka {

class Dataset;
class SqlQuery;

// The statements of user administration over cdn.KEVInwUsers: the list, the code check, insert,
// update and delete. Every value typed by the user is a bound parameter, so quotes in codes,
// names and passwords are stored as typed. Passwords are kept in their scrambled form.
class UserStore
{
public:
    // One account as the add/edit dialog holds it; the password is plain.
    struct Account {
        QString kod;
        QString nazwisko;
        QString haslo;
        int dostep = -1;                  // index into accessLevels(); -1 when none was chosen
        std::array<bool, 9> rights{};     // in the order of rightColumns()
        bool operator==(const Account &) const = default;
    };

    enum class Field { None, Kod, Nazwisko, Haslo };

    // The main administrator, created with the table; it cannot be deleted.
    static constexpr int MainAdministratorId = 1;
    // The access level "Administrator" (index in accessLevels()): may open user administration.
    static constexpr int AdministratorLevel = 2;
    static constexpr int CodeLength = 10;
    static constexpr int NameLength = 50;
    static constexpr int PasswordLength = 50;

    // user_AIPodglad ... user_APUsuwanie, user_kolektor.
    static const QStringList &rightColumns();
    // "Archiwalny", "Użytkownik", "Administrator": the level is the position in this list.
    static const QStringList &accessLevels();

    // The list shown by the administration window, ordered by code. Its column "Hasło" holds the
    // same mask for every account: the scrambled form would give away each password's length and,
    // being reversible, the password itself. The stored form comes as user_pass, for editing.
    static QString listSql();
    static const QString PasswordMask;
    static void openList(SqlQuery &list);
    // The account on the current row of the list (password unscrambled).
    static Account fromListRow(const Dataset &list);

    // The first field longer than its column, with the message naming it and its limit
    // ("Pole „Kod:” może mieć najwyżej 10 znaków."); Field::None when everything fits.
    static Field tooLong(const Account &account, QString *message);

    // Whether the table can keep the password as typed: it holds Windows-1250 bytes, and any other
    // character would be stored as "?" (so that all such passwords of one length would be equal).
    static bool passwordStorable(const QString &password);
    static QString unstorablePasswordText();

    // Statements run on the given scratch query; each throws DbError on failure.
    explicit UserStore(SqlQuery &scratch);
    // Whether another account (not exceptId) already uses the code.
    bool codeTaken(const QString &code, int exceptId = 0);
    void insert(const Account &account);
    void update(int id, const Account &account);
    void remove(int id);

private:
    void bindAccount(const Account &account);

    SqlQuery &mQuery;
};

} // namespace Spisarka
