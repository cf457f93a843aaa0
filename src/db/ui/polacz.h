#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace Spisarka {

class SettingsStore;

// The dialog's current connection values, filled by GetConnStr and used by the test.
struct TSQLConn
{
    QString server;
    QString database;
    QString userName;
    QString password;
};

// The connection dialog "Konfiguracja połączenia z bazą": collects the engine (SQL Server or an
// embedded SQLite file), the server, the authentication and the database, tests a connection and,
// on OK, writes the connection keys of section "sql" into the settings store. The caller fills
// the controls before showing it and reads them back after an OK; connecting is the caller's job.
class TForm3 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm3(SettingsStore *store, QWidget *parent = nullptr);

    QRadioButton *rbSilnikMSSQL;
    QRadioButton *rbSilnikSQLite;
    QLineEdit *edtPlikSQLite;
    QToolButton *btnPlikSQLite;
    QLabel *Label1;
    QComboBox *ComboBox1;
    QPushButton *btnOdswiez;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QLabel *Label3;
    QLineEdit *Edit2;
    QLabel *Label4;
    QLineEdit *Edit3;
    QLabel *Label2;
    QComboBox *ComboBox2;
    QPushButton *Button2;
    QPushButton *Button1;

    TSQLConn SQLConn;

    bool sqliteChosen() const;
    QString sqliteFile() const;
    void setSqlite(bool sqlite, const QString &file);

    void FormCreate();
    // Appends the configured server names not yet in list; never clears it.
    void ListAvailableSQLServers(QStringList &list);
    // Refills list with the server's databases; a failure is shown and leaves what was read so far.
    // Returns false on failure.
    bool DatabasesOnServer(QStringList &list);
    // The ODBC connection string of the test; fills SQLConn.
    QString GetConnStr();
    void ComboBox2Enter();
    void RadioButton1Click();
    void RadioButton2Click();
    void btnOdswiezClick();
    void Button2Click();
    void Button1Click();
    void btnPlikSQLiteClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void updateEnabled();
    // The database chosen from the list; a typed name is no choice.
    QString selectedDatabase() const;
    void warn(const QString &text);
    void saveSqlServer();
    void saveSqlite();

    SettingsStore *mStore;
    QWidget *mSerwerPanel = nullptr;
};

} // namespace Spisarka
