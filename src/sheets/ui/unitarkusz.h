#pragma once
#include <QDate>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace Spisarka {

class DbGrid;
class SheetChangesPanel;
class SqlQuery;
class SurplusPanel;
struct GeneratedSheet;
struct GenerationRequest;

// The sheet editor (caption "Arkusz inwentaryzacyjny"): one inventory sheet's header and elements.
// Elements are written at once (add, remove, recalculate, a counted quantity typed in); the
// header waits for the save, and only a successful save ends the window with OK. The buttons
// have keys (named beside each handler), and Ctrl+F goes to the filter row.
class TfrmArkusz : public QDialog
{
    Q_OBJECT
public:
    // Element grid columns.
    static constexpr int colLp = 0;
    static constexpr int colNrInw = 1;
    static constexpr int colNazwa = 2;
    static constexpr int colSpis = 3;
    static constexpr int colBiezacy = 4;
    static constexpr int colRoznica = 5;
    static constexpr int colJm = 6;

    explicit TfrmArkusz(QWidget *owner = nullptr);
    ~TfrmArkusz() override;

    bool EditMode = false;      // false for a new sheet
    bool NumberPending = false; // true while a new sheet is being prepared
    bool Editable = true;       // the sheet may be changed
    int SheetId = 0;            // ian_ianId
    QString SheetKind;          // ian_Typ as "1", "2" or "3"
    QString SheetYear;          // the year of the full number, four digits

    // Fills the window; for a new sheet runs the generation first (Cancelled when the
    // generation dialog was not confirmed or the generation failed: nothing is stored then).
    // In edit mode the sheet is the current row of the data module's ADQArkusze. Throws DbError.
    void PrepareSheet(bool &Cancelled);

    // "AI/" + number + "/" + year: while a new sheet is prepared the number is the year's highest
    // in the table, afterwards the number box.
    QString SheetNumberText(const QString &year) const;

    // Whether closing now would lose anything: a new sheet that was never saved (closing
    // abandons it with its elements), or header values changed since the sheet was read. Never on
    // a sheet that cannot be changed.
    bool hasUnsavedChanges() const;
    // Writes the header (asking first when the sheet leaves the buffer); true once written.
    // Otherwise the window stays as it is, and a refusal has been shown.
    bool save();

    void cxDateEdit1PropertiesChange();
    void AdvGlowButton4Click(); // save and close; Ctrl+S
    void AdvGlowButton1Click(); // close; Esc
    // Every way of closing without the save button (the button, Escape, the window's close
    // button): with unsaved changes asks "Zapisać zmiany?" first.
    void reject() override;
    void AdvGlowButton3Click(); // add an element; Insert
    void AdvGlowButton2Click(); // remove the highlighted element; Delete
    void AdvGlowButton5Click(); // recalculate book quantities; F5
    void btnEksportXLSClick();
    // The second half of "add an element", once the picker returned an asset: stores the element
    // and puts its row into the list; no value, with nothing written, when the sheet has left the
    // buffer meanwhile. Throws DbError.
    std::optional<int> addPickedAsset(int itemId, int bookQuantity);

    // Whether "Ilość wg spisu" can be typed in (decided once by PrepareSheet).
    bool countedQuantityEditable() const { return mCountEditable; }
    // Nothing of the sheet can be changed here: the title says "Podgląd".
    bool isPreview() const { return EditMode && !Editable && !mCountEditable; }

    // The progress line and the surplus off the sheet read again; the element list's changes
    // (a typed count, adding, removing, recalculating) ask for it by themselves. Throws DbError.
    void refreshCounts();
    // The progress line from the element list as it stands (no statement).
    void showProgress();

    QLineEdit *cxTextEdit1;   // "AI"
    QSpinBox *cxSpinEdit1;    // number
    QLineEdit *cxTextEdit2;   // year
    QLabel *Label3;           // kind
    QDateEdit *cxDateEdit1;   // issue date
    QComboBox *cmbRodzajInw;
    QComboBox *cmbSposobPrzepr;
    QComboBox *cmbOsobaOdpowiedzialna;
    QCheckBox *chbBufor;
    QLineEdit *edtMiejsceUzytkowania; // the place the sheet was generated for (not editable)
    QLabel *lblPostep;                // "Policzono X z Y pozycji, różnice: K"
    DbGrid *cxGrid1;
    SurplusPanel *grpNadwyzki; // "Nadwyżki spoza arkusza"
    QToolButton *AdvGlowButton4;
    QToolButton *AdvGlowButton1;
    QToolButton *AdvGlowButton3;
    QToolButton *AdvGlowButton2;
    QToolButton *AdvGlowButton5;
    QToolButton *btnEksportXLS;
    SheetChangesPanel *pnlZmiany; // counted quantities changed after the confirmation

private:
    void buildHeader(QBoxLayout *layout);
    void buildGrid();
    void buildButtons();
    void bindKeys();
    void fillHeaderLists();
    void setIssueDate(const QDate &date);
    QString captionPrefix() const;
    void changedElsewhere();
    void postCountedQuantity(SqlQuery &row, const QString &userCode);

    // The header as PrepareSheet showed it.
    struct HeaderValues
    {
        int number = 0;
        QDate issueDate;
        QString rodzaj, sposob, osoba;
        bool buffer = true;
        bool operator==(const HeaderValues &) const = default;
    };
    HeaderValues shownHeader() const;

    bool mCountEditable = false;
    HeaderValues mReadHeader;
    // Stores the sheet the dialog chose; when its assets stand on other open sheets, only after
    // the user agreed. No value when he declined: nothing is stored then. Throws DbError.
    std::optional<GeneratedSheet> generateAfterConsent(const GenerationRequest &request);

    QTimer mCountsTimer; // gathers the list's changes of one action into one update
    // Elements come or go: the count sheets' side (which elements they hold, the surplus) is read
    // again, not only the progress recounted.
    bool mCountSheetsStale = false;
    std::vector<qint64> mOnCountSheets; // elements whose asset stands on a count sheet
};

} // namespace Spisarka
