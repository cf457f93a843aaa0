/*
 * Builds the "Arkusze" register into the given page and ties its grid and buttons to the shared
 * sheet list query dm().ADQArkusze, whose current row every handler reads. The kind filter reloads
 * that list through SheetList::load. Each change of current row, and each reset, derives the
 * "Edytuj"/"Podgląd" caption and whether "Usuń" is enabled from ian_Status, where 1 means the
 * buffer. "Dodaj" and "Edytuj" share one handler that chooses by sender: it runs a TfrmArkusz
 * either to generate a new sheet or to open the selected one. Rights are checked when a button is
 * pressed, and database errors in handlers are shown by messages().guarded over the main window.
 */
#include "sheetregister.h"

#include "app/userrights.h"
#include "common/polishconventions.h"
#include "counts/ui/arkpom.h"
#include "db/datamodule.h"
#include "sheets/sheetlist.h"
#include "sheets/ui/unitarkusz.h"
#include "widgets/dbgrid.h"
#include "widgets/gridexport.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace Spisarka {

namespace {

// The issue date is a day: a time stored by some other program is not shown.
class DateOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the text first; only a QDateTime value has it replaced, so a value
    // stored as 14:30 on some day shows just that day, and values of any other type keep the base
    // text.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant value = index.data(Qt::EditRole);
        if (value.typeId() == QMetaType::QDateTime)
            option->text = PolishConventions::dateText(value.toDateTime().date());
    }
};

// Every register button gets the same 90×30 minimum; callers widen single buttons afterwards, as
// done for the export and count-sheet buttons.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(90, 30);
    return b;
}

} // namespace

SheetRegister::SheetRegister(QWidget *page, const UserRights *rights, QWidget *mainWindow)
    : QObject(page), mPage(page), mRights(rights), mMainWindow(mainWindow)
{
    // All controls are parented to page, so they live as long as the page; the register object
    // itself is also a child of page.
    auto *layout = new QVBoxLayout(page);

    auto *top = new QWidget(page);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(new QLabel(QStringLiteral("Lista arkuszy inwentaryzacyjnych dla: "), top));
    AdvOfficeComboBox1 = new QComboBox(top);
    AdvOfficeComboBox1->setObjectName(QStringLiteral("AdvOfficeComboBox1"));
    // The item order matters: the current index goes straight to SheetList::load, with 0 for all
    // kinds, and entries 1 to 3 follow the order ŚT, WYP, WNP that the editor uses for kinds 1 to
    // 3.
    AdvOfficeComboBox1->addItems({QStringLiteral("<wszystkie>"), QStringLiteral("środków trwałych"),
                                  QStringLiteral("wyposażenia"), QStringLiteral("wartości niematerialnych i prawnych")});
    topLayout->addWidget(AdvOfficeComboBox1);
    topLayout->addStretch();
    layout->addWidget(top);

    // The grid shows the data module's shared query rather than one of its own, so the editor and
    // the handlers here see the same current row the user picked.
    cxGrid1 = new DbGrid(dm().ADQArkusze, page);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{QStringLiteral("ian_NumerPelny"), QStringLiteral("Numer dokumentu")},
                         {QStringLiteral("Typ"), QStringLiteral("Typ")},
                         {QStringLiteral("Status"), QStringLiteral("Status")},
                         {QStringLiteral("ian_DataWyst"), QStringLiteral("Data wystawienia")},
                         // What the sheet counts and who answers for it, as the generation chose.
                         {QStringLiteral("ian_MiejsceUzytkowania"), QStringLiteral("Miejsce użytkowania")},
                         {QStringLiteral("ian_OsobaOdpowiedzialna"), QStringLiteral("Osoba odpowiedzialna")}});
    // Index 3 is ian_DataWyst in the column list above; it must move with that column if the list
    // is reordered.
    cxGrid1->setItemDelegateForColumn(3, new DateOnlyDelegate(cxGrid1));
    // The columns share the whole width of the page.
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Stretch factor 1: the grid takes all the height left over by the filter line and the button
    // row.
    layout->addWidget(cxGrid1, 1);

    auto *buttons = new QHBoxLayout;
    // Icon-only button: with no caption, the tooltip doubles as its accessible name.
    btnEksportXLS = button(page, "btnEksportXLS", QString());
    btnEksportXLS->setIcon(Icons::spreadsheet());
    btnEksportXLS->setToolTip(QStringLiteral("Eksport listy do Excel-a"));
    btnEksportXLS->setAccessibleName(btnEksportXLS->toolTip());
    btnEksportXLS->setMinimumWidth(40);
    btnDodajArkusz = button(page, "btnDodajArkusz", QStringLiteral("&Dodaj"));
    AdvGlowButton5 = button(page, "AdvGlowButton5", QStringLiteral("&Edytuj"));
    AdvGlowButton6 = button(page, "AdvGlowButton6", QStringLiteral("&Usuń"));
    AdvGlowButton8 = button(page, "AdvGlowButton8", QStringLiteral("Arkusze &pomocnicze"));
    AdvGlowButton8->setMinimumWidth(150);
    AdvGlowButton7 = button(page, "AdvGlowButton7", QStringLiteral("&Zamknij"));
    buttons->addWidget(btnEksportXLS);
    buttons->addWidget(btnDodajArkusz);
    buttons->addWidget(AdvGlowButton5);
    buttons->addWidget(AdvGlowButton6);
    buttons->addSpacing(40);
    buttons->addWidget(AdvGlowButton8);
    buttons->addStretch();
    buttons->addWidget(AdvGlowButton7);
    layout->addLayout(buttons);

    // AdvOfficeComboBox1Change throws DbError, so the slot wraps it in guarded and no exception
    // escapes into Qt's signal dispatch.
    connect(AdvOfficeComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { messages().guarded([this] { AdvOfficeComboBox1Change(); }, mMainWindow); });
    // Both a row change and a reset recompute the buttons, because a reload can replace the
    // current row without a row-change signal.
    connect(dm().ADQArkusze, &Dataset::currentRowChanged, this, &SheetRegister::cxGrid1DBTableView1FocusedRecordChanged);
    connect(dm().ADQArkusze, &Dataset::reset, this, &SheetRegister::cxGrid1DBTableView1FocusedRecordChanged);
    connect(cxGrid1, &DbGrid::dataRowDoubleClicked, this, &SheetRegister::cxGrid1DBTableView1CellDblClick);
    connect(btnEksportXLS, &QPushButton::clicked, this, &SheetRegister::btnEksportXLSClick);
    // Both buttons go through btnDodajArkuszClick; the button passed in decides between generating
    // and opening.
    connect(btnDodajArkusz, &QPushButton::clicked, this, [this] { btnDodajArkuszClick(btnDodajArkusz); });
    connect(AdvGlowButton5, &QPushButton::clicked, this, [this] { btnDodajArkuszClick(AdvGlowButton5); });
    connect(AdvGlowButton6, &QPushButton::clicked, this, &SheetRegister::AdvGlowButton6Click);
    connect(AdvGlowButton8, &QPushButton::clicked, this, &SheetRegister::AdvGlowButton8Click);
    connect(AdvGlowButton7, &QPushButton::clicked, this, &SheetRegister::AdvGlowButton7Click);

    // Sets the initial state before any signal: with an empty list currentStatus() gives 0, so the
    // button reads "Podgląd" and "Usuń" is disabled.
    cxGrid1DBTableView1FocusedRecordChanged();
}

void SheetRegister::AdvOfficeComboBox1Change()
{
    // currentIndex() is -1 when nothing is chosen; std::max turns that into 0, the "<wszystkie>"
    // list.
    SheetList::load(dm(), std::max(AdvOfficeComboBox1->currentIndex(), 0));
    cxGrid1DBTableView1FocusedRecordChanged();
}

void SheetRegister::setKindFilter(int index)
{
    {
        // The blocker keeps the guarded slot from running, so the list is loaded once, below, and
        // its DbError reaches the caller instead of a message box.
        const QSignalBlocker blocker(AdvOfficeComboBox1);
        AdvOfficeComboBox1->setCurrentIndex(index);
    }
    AdvOfficeComboBox1Change();
}

QWidget *SheetRegister::addButton() const { return btnDodajArkusz; }

int SheetRegister::currentStatus() const
{
    // Returns 0 when there is no current row or the field is missing, so an empty or unloaded list
    // counts as "not in the buffer".
    const SqlQuery *list = dm().ADQArkusze;
    if (list->currentRow() < 0 || !list->hasField(QStringLiteral("ian_Status")))
        return 0;
    return list->asInteger(QStringLiteral("ian_Status"));
}

void SheetRegister::cxGrid1DBTableView1FocusedRecordChanged()
{
    // Only status 1 is the buffer: any other status gives the view-only caption and disables
    // deletion.
    const bool buffer = currentStatus() == 1;
    AdvGlowButton5->setText(buffer ? QStringLiteral("&Edycja") : QStringLiteral("P&odgląd"));
    AdvGlowButton6->setEnabled(buffer);
}

void SheetRegister::btnDodajArkuszClick(QAbstractButton *sender)
{
    if (sender == btnDodajArkusz)
        addSheet();
    else
        openSheet();
}

// Generation of a new sheet: the right to add is checked before any dialog opens.
void SheetRegister::addSheet()
{
    if (!mRights->user_AIDodawanie) {
        messages().rightsRefused(mMainWindow);
        return;
    }
    TfrmArkusz editor(mMainWindow);
    // EditMode false makes PrepareSheet ask for the kind and generate; NumberPending true makes
    // the title take the number from the database until PrepareSheet ends.
    editor.EditMode = false;
    editor.NumberPending = true;
    editor.Editable = true;
    bool cancelled = false;
    // PrepareSheet may fail after the generation has stored a sheet; SheetId > 0 is the sign that
    // something is stored and must be abandoned.
    if (!messages().guarded([&] { editor.PrepareSheet(cancelled); }, mMainWindow)) {
        // A failure after the generation stored the sheet must not leave it behind unseen.
        if (editor.SheetId > 0)
            messages().guarded([&] { abandonSheet(editor.SheetId); }, mMainWindow);
        return;
    }
    // Cancelled covers a refused request dialog, a declined overlap question and a generation
    // error; in each of these cases PrepareSheet has already returned without keeping a sheet.
    if (cancelled)
        return;
    // The editor runs modally; its result decides below whether the stored sheet is kept.
    const int result = messages().execDialog(&editor);
    messages().guarded(
        [&] {
            if (result == QDialog::Accepted) {
                dm().ADQArkusze->refresh();
                // The register goes on from the sheet just saved.
                dm().ADQArkusze->locate(QStringLiteral("ian_ianId"), editor.SheetId);
            } else
                abandonSheet(editor.SheetId);
        },
        mMainWindow);
}

// A new sheet closed without a save goes again with its elements, unless another user has
// confirmed it or counted on it meanwhile: then it stays, listed, and the user is told why.
void SheetRegister::abandonSheet(int sheetId)
{
    // Deleted and Gone leave nothing to show; any other outcome means the sheet stayed, so the
    // user is told and the list is moved to it.
    const SheetList::Abandoned abandoned = SheetList::abandonNew(dm(), sheetId);
    if (abandoned == SheetList::Abandoned::Deleted || abandoned == SheetList::Abandoned::Gone)
        return;
    messages().message(SheetList::keptText(abandoned), QStringLiteral("Uwaga!"), MessageService::Icon::Warning,
                       QMessageBox::Ok, mMainWindow);
    dm().ADQArkusze->refresh();
    dm().ADQArkusze->locate(QStringLiteral("ian_ianId"), sheetId);
}

void SheetRegister::openSheet()
{
    // The right is checked before the row, so a user without it is told so even on an empty list.
    if (!mRights->user_AIEdycja) {
        messages().rightsRefused(mMainWindow);
        return;
    }
    if (!cxGrid1->hasUsableRow())
        return;
    TfrmArkusz editor(mMainWindow);
    // EditMode makes PrepareSheet read everything from the current row of dm().ADQArkusze, so that
    // row must be the sheet to open.
    editor.EditMode = true;
    editor.NumberPending = false;
    // Only a sheet in the buffer can be changed; any other status opens it read-only.
    editor.Editable = currentStatus() == 1;
    messages().guarded(
        [&] {
            // In edit mode PrepareSheet never sets Cancelled, so it is not checked here.
            bool cancelled = false;
            editor.PrepareSheet(cancelled);
            // The list is refreshed only after a save; closing without saving leaves it as it was.
            if (messages().execDialog(&editor) == QDialog::Accepted)
                dm().ADQArkusze->refresh();
        },
        mMainWindow);
}

void SheetRegister::cxGrid1DBTableView1CellDblClick()
{
    // Goes through the same path as "Edytuj", so the rights check in openSheet applies to a double
    // click as well.
    if (cxGrid1->hasUsableRow())
        btnDodajArkuszClick(AdvGlowButton5);
}

void SheetRegister::AdvGlowButton6Click()
{
    // The row is checked before the right, the opposite order to openSheet.
    if (!cxGrid1->hasUsableRow())
        return;
    if (!mRights->user_AIUsuwanie) {
        messages().rightsRefused(mMainWindow);
        return;
    }
    SqlQuery *list = dm().ADQArkusze;
    // The id and the full number shown in the question are both read from the current row before
    // the question is asked.
    const int id = list->asInteger(QStringLiteral("ian_ianId"));
    if (!messages().askYesNo(QStringLiteral("Czy na pewno chcesz usunąć arkusz inwentaryzacyjny o numerze ")
                                 + list->asString(QStringLiteral("ian_NumerPelny")) + QLatin1Char('?'),
                             QStringLiteral("Potwierdź usunięcie arkusza"), MessageService::Icon::Question, mMainWindow))
        return;
    messages().guarded(
        [&] {
            // false means another user changed the sheet meanwhile; the list is refreshed in both
            // cases, so the user sees its current state.
            if (!SheetList::deleteSheet(dm(), id))
                messages().message(SheetList::changedElsewhereText(), QStringLiteral("Uwaga!"),
                                   MessageService::Icon::Warning, QMessageBox::Ok, mMainWindow);
            list->refresh();
        },
        mMainWindow);
}

void SheetRegister::AdvGlowButton8Click()
{
    if (!cxGrid1->hasUsableRow())
        return;
    if (!mRights->user_APPodglad) {
        messages().rightsRefused(mMainWindow);
        return;
    }
    // The count sheets are editable on the same condition as the sheet itself: status 1.
    const int sheetId = dm().ADQArkusze->asInteger(QStringLiteral("ian_ianId"));
    const bool editable = currentStatus() == 1;
    // The signal goes out after the checks pass and before the modal count-sheet window opens.
    Q_EMIT countSheetsRequested(sheetId, editable);
    // The register itself is not refreshed afterwards: count sheets change no sheet header.
    TFrmArkPom window(mRights, mMainWindow);
    // The window opens only if its list could be prepared; a DbError is shown instead.
    if (messages().guarded([&] { window.PrepareList(sheetId, editable); }, mMainWindow))
        messages().execDialog(&window);
}

// Exports what the grid shows, over the main window.
void SheetRegister::btnEksportXLSClick() { ExportGridToXls(cxGrid1, mMainWindow); }

// The register does not close anything itself; whoever listens to closeRequested decides.
void SheetRegister::AdvGlowButton7Click() { Q_EMIT closeRequested(); }

} // namespace Spisarka
