#pragma once
#include "counts/countrow.h"
#include "counts/countsheetstore.h"
#include "counts/repeatedscans.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;
class QToolButton;

namespace Spisarka {

class CountRowsModel;
class ReadingsClaim;
class Dataset;
class DbGrid;
struct UserRights;

// The count sheet editor (caption "Elementy arkusza pomocniczego"): one count sheet's number,
// description and rows. The rows are a working copy held here; nothing of them reaches the
// database before a save, which writes the header and all rows in one transaction. Only a
// completed save ends the window with OK. The buttons have keys (named beside each handler), and
// Ctrl+F goes to the filter row.
class TfrmArkPomElem : public QDialog
{
    Q_OBJECT
public:
    // Grid columns (the first two hidden).
    static constexpr int colID = 0;
    static constexpr int colItemId = 1;
    static constexpr int colLp1 = 2;
    static constexpr int colNrInwent1 = 3;
    static constexpr int colNazwa1 = 4;
    static constexpr int colIlosc1 = 5;
    static constexpr int colJM1 = 6;

    explicit TfrmArkPomElem(QWidget *owner = nullptr);
    ~TfrmArkPomElem() override;

    // Set by the register before PrepareCountSheet.
    bool EditMode = false;              // false: a new count sheet
    bool Editable = true;               // the inventory sheet is in the buffer
    const UserRights *Rights = nullptr; // the logged-in user's rights (user_kolektor)

    int SheetId = 0;
    int CountSheetId = 0;
    QString SheetKind;

    // The sheet kind from the current row of ADQArkusze; an existing count sheet from the current
    // row of ADQPomocnicze, a new one created in the database with the next number. Returns
    // false when the sheet is no longer in the buffer (the message has been shown, nothing
    // created). Throws DbError.
    bool PrepareCountSheet(int sheetId);

    // Appends a row with the next Lp and logs it; used by the add button and the collector import.
    void AddCountRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name);
    // Between these, AddCountRow only collects: the grid, the log and the on-sheet marks follow
    // once at the end (one statement for the marks). For imports of many rows.
    void beginBulkAdd();
    void endBulkAdd();

    // After an import whose rows begin at position firstImported: counts each repeated asset once
    // (its other imported rows go, Lp closes up) or as read, marks the asset's rows in the grid
    // until the save and says so in the log.
    void settleRepeatedScans(const QList<RepeatedScan> &repeated, int firstImported, bool countOnce);

    // The working copy: every row, whatever the filter row shows, in grid order.
    const std::vector<CountRow> &rows() const { return mRows; }
    int rowCount() const { return int(mRows.size()); }
    // Appends a line to the log Memo2 (in order with the rows' lines, also between
    // beginBulkAdd and endBulkAdd). The log lines so far.
    void addLogLine(const QString &line);
    QStringList logLines() const;
    // Whether rows, add, remove and quantity edit follow only the collector.
    bool collectorOnly() const { return mCollectorOnly; }

    // The collector import behind AdvGlowButton7. Every new window takes defaultCollectorImport(),
    // which is CollectorImportCommand::run unless replaced (an empty one does nothing).
    using CollectorImport = std::function<void(TfrmArkPomElem &)>;
    CollectorImport collectorImport;
    static CollectorImport &defaultCollectorImport();
    // The readings files of the working copy's imported rows, taken out of the readings folder dir
    // until the save commits them; closing without saving gives them back.
    ReadingsClaim &readingsClaim(const QString &dir);

    // Whether closing now would lose anything: rows added (by hand or imported) or removed, a
    // quantity or an Lp changed, the number or the description changed. Never on a count sheet
    // that cannot be saved (its inventory sheet confirmed).
    bool hasUnsavedChanges() const;
    // Writes the count sheet; true once committed. Otherwise says why (another user's change,
    // a duplicate number, a database error) and keeps the working copy as it is.
    bool save();

    void AdvGlowButton4Click(); // save and close; Ctrl+S
    void AdvGlowButton1Click(); // close; Esc
    void AdvGlowButton3Click(); // add an asset through the picker; Insert
    void AdvGlowButton6Click(); // edit the quantity of the focused row
    void AdvGlowButton2Click(); // remove the focused row; Delete
    void AdvGlowButton7Click(); // collector import; F9
    void btnEksportXLSClick();
    void cxGrid1TableView1CellDblClick();
    // Every way of closing without the save button (the close button, Esc, the window's frame):
    // with unsaved changes asks "Zapisać zmiany?" first.
    void reject() override;

    QSpinBox *speNumerArkPom;
    QTextEdit *memOpis;
    DbGrid *cxGrid1;
    QPlainTextEdit *Memo2;
    QToolButton *AdvGlowButton4;
    QToolButton *AdvGlowButton1;
    QToolButton *AdvGlowButton3;
    QToolButton *AdvGlowButton6;
    QToolButton *AdvGlowButton2;
    QToolButton *AdvGlowButton7;
    QToolButton *btnEksportXLS;
    // Working storage of the collector import.
    QListWidget *ListBox1;
    QPlainTextEdit *Memo1;

private:
    void buildControls();
    QString noun() const;
    // Shows the working copy in the grid again, keeping the filter and the focused row.
    void refreshGrid(int focusPosition = -1);
    int focusedPosition() const;
    void onQuantityEdited(int viewRow, int quantity);
    void commitQuantityEdit();
    void appendRow(int itemId, const QString &code, const QString &unit, int quantity, const QString &name,
                   bool onSheet);

    // After a committed save: the claimed readings files into the archive.
    void archiveSavedReadings();

    std::vector<std::unique_ptr<ReadingsClaim>> mClaims;
    std::vector<CountRow> mRows;
    QHash<int, StoredCountRow> mStored; // rows as read, by id
    int mReadNumber = 0;
    QString mReadDescription;
    Dataset *mGridRows;
    CountRowsModel *mModel;
    bool mCollectorOnly = false;
    int mQuantityRow = -1; // the view row whose quantity is being edited
    bool mBulk = false;
    size_t mBulkFirst = 0;
    // Log entries collected in bulk mode: a row position whose lines follow at the end, or a text.
    std::vector<std::pair<int, QString>> mBulkLog;
};

} // namespace Spisarka
