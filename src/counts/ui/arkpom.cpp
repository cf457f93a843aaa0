/*
 * Lists the count sheets of one inventory sheet from the data module's ADQPomocnicze query and
 * runs add, open, delete, print and export on them. PrepareList must run first: it sets SheetId
 * and Editable, which the handlers read later, and loads the list. Adding creates the count sheet
 * in the editor's PrepareCountSheet before the editor opens, so a cancelled or failed add has to
 * abandon it again. Opening and deleting act on the grid's focused row. Rights are read from
 * mRights at each press, and database work runs inside messages().guarded, which reports a failure
 * in the window.
 */
#include "arkpom.h"

#include "app/userrights.h"
#include "common/dberror.h"
#include "counts/countsheetstore.h"
#include "counts/ui/arkpomelem.h"
#include "db/datamodule.h"
#include "widgets/dbgrid.h"
#include "widgets/gridexport.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

// Gives every command button the same minimum size. autoDefault is off so that Enter in the dialog
// does not press a button only because it has the focus.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(90, 30);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// One function-local static shared by all windows. The constructor copies it into printCountSheet,
// so assigning a new command here affects only windows built afterwards.
TFrmArkPom::PrintCommand &TFrmArkPom::defaultPrint()
{
    static PrintCommand print;
    return print;
}

TFrmArkPom::TFrmArkPom(const UserRights *rights, QWidget *owner)
    : QDialog(owner)
    , printCountSheet(defaultPrint())
    , mRights(rights)
{
    setObjectName(QStringLiteral("FrmArkPom"));
    setWindowTitle(QStringLiteral("Arkusze pomocnicze"));
    resize(800, 500);
    auto *layout = new QVBoxLayout(this);

    // The grid shows the shared query itself, so refreshing or locating on dm().ADQPomocnicze
    // moves what the grid shows.
    cxGrid1 = new DbGrid(dm().ADQPomocnicze, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{QStringLiteral("aip_Numer"), QStringLiteral("Numer"), Qt::AlignRight | Qt::AlignVCenter},
                         {QStringLiteral("user_Kod"), QStringLiteral("Kod operatora")},
                         {QStringLiteral("user_Nazwisko"), QStringLiteral("Imię i nazwisko")},
                         {QStringLiteral("aip_Opis"), QStringLiteral("Opis")}});
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(cxGrid1, 1);

    auto *buttons = new QHBoxLayout;
    btnEksportXLS = button(this, "btnEksportXLS", QString());
    btnEksportXLS->setIcon(Icons::spreadsheet());
    btnEksportXLS->setToolTip(QStringLiteral("Eksport listy do Excel-a"));
    btnEksportXLS->setAccessibleName(btnEksportXLS->toolTip());
    btnEksportXLS->setMinimumWidth(40);
    btnDodajArkuszPom = button(this, "btnDodajArkuszPom", QStringLiteral("Dodaj"));
    AdvGlowButton5 = button(this, "AdvGlowButton5", QStringLiteral("Edytuj"));
    AdvGlowButton6 = button(this, "AdvGlowButton6", QStringLiteral("Usuń"));
    btnDrukujAkrPom = button(this, "btnDrukujAkrPom", QStringLiteral("Drukuj"));
    AdvGlowButton7 = button(this, "AdvGlowButton7", QStringLiteral("Zamknij"));
    for (QPushButton *b : {btnEksportXLS, btnDodajArkuszPom, AdvGlowButton5, AdvGlowButton6, btnDrukujAkrPom})
        buttons->addWidget(b);
    buttons->addStretch();
    // The stretch pushes the close button to the right end, apart from the commands.
    buttons->addWidget(AdvGlowButton7);
    layout->addLayout(buttons);

    connect(cxGrid1, &DbGrid::dataRowDoubleClicked, this, &TFrmArkPom::cxGrid1DBTableView1CellDblClick);
    connect(btnEksportXLS, &QPushButton::clicked, this, &TFrmArkPom::btnEksportXLSClick);
    // Add and edit share one handler, which tells them apart by the button pointer passed here.
    connect(btnDodajArkuszPom, &QPushButton::clicked, this, [this] { btnDodajArkuszPomClick(btnDodajArkuszPom); });
    connect(AdvGlowButton5, &QPushButton::clicked, this, [this] { btnDodajArkuszPomClick(AdvGlowButton5); });
    connect(AdvGlowButton6, &QPushButton::clicked, this, &TFrmArkPom::AdvGlowButton6Click);
    connect(btnDrukujAkrPom, &QPushButton::clicked, this, &TFrmArkPom::btnDrukujAkrPomClick);
    connect(AdvGlowButton7, &QPushButton::clicked, this, &TFrmArkPom::AdvGlowButton7Click);
}

// Stores the sheet and mode before anything reads them. In a read-only sheet the open button stays
// enabled but becomes "Podgląd", while add and delete are disabled.
void TFrmArkPom::PrepareList(int sheetId, bool editable)
{
    SheetId = sheetId;
    Editable = editable;
    AdvGlowButton5->setText(Editable ? QStringLiteral("Edycja") : QStringLiteral("Podgląd"));
    btnDodajArkuszPom->setEnabled(Editable);
    AdvGlowButton6->setEnabled(Editable);
    CountSheetStore::load(dm(), SheetId);
}

void TFrmArkPom::refreshList()
{
    dm().ADQPomocnicze->refresh();
}

void TFrmArkPom::btnDodajArkuszPomClick(QAbstractButton *sender)
{
    if (sender == btnDodajArkuszPom)
        addCountSheet();
    else
        openCountSheet();
}

void TFrmArkPom::addCountSheet()
{
    // A null mRights is treated as no rights.
    if (!mRights || !mRights->user_APDodawanie) {
        messages().rightsRefused(this);
        return;
    }
    TfrmArkPomElem editor(this);
    editor.EditMode = false;
    editor.Editable = true;
    editor.Rights = mRights;
    // prepared is false when CountSheetStore refused to create the sheet; PrepareCountSheet has
    // then already shown why and nothing was created. ran is false when guarded caught a failure.
    bool prepared = false;
    const bool ran = messages().guarded([&] { prepared = editor.PrepareCountSheet(SheetId); }, this);
    if (!ran || !prepared) {
        // A failure after the count sheet was created must not leave it behind unseen.
        if (!ran && editor.CountSheetId > 0)
            messages().guarded([&] { abandonCountSheet(editor.CountSheetId); }, this);
        return;
    }
    const int result = messages().execDialog(&editor);
    messages().guarded(
        [&] {
            // After a save the list is reloaded and focus is moved to the new sheet by its id.
            if (result == QDialog::Accepted) {
                refreshList();
                dm().ADQPomocnicze->locate(QStringLiteral("aip_aipId"), editor.CountSheetId);
                return;
            }
            // Closed without saving: the sheet created on entry is removed, or kept as
            // abandonCountSheet decides.
            abandonCountSheet(editor.CountSheetId);
        },
        this);
}

// A new count sheet closed without a save goes again and its number is free, unless another user
// has counted on it meanwhile: then it stays, listed, and the user is told why.
void TFrmArkPom::abandonCountSheet(int countSheetId)
{
    const CountSheetCheck check = CountSheetStore::abandon(dm(), countSheetId);
    // Both Ok and CountSheetGone mean the sheet is gone, so there is nothing to tell.
    if (check == CountSheetCheck::Ok || check == CountSheetCheck::CountSheetGone)
        return;
    messages().message(CountSheetStore::keptMessage(check), QStringLiteral("Uwaga!"), MessageService::Icon::Warning,
                       QMessageBox::Ok, this);
    // A kept sheet is shown and focused, so the user sees the sheet the message names.
    refreshList();
    dm().ADQPomocnicze->locate(QStringLiteral("aip_aipId"), countSheetId);
}

void TFrmArkPom::openCountSheet()
{
    // An empty list or no focused row makes open a no-op.
    if (!cxGrid1->hasUsableRow())
        return;
    if (!mRights || !mRights->user_APEdycja) {
        messages().rightsRefused(this);
        return;
    }
    TfrmArkPomElem editor(this);
    editor.EditMode = true;
    // The editor takes the register's Editable, so a sheet that is not in the buffer opens
    // view-only.
    editor.Editable = Editable;
    editor.Rights = mRights;
    messages().guarded(
        [&] {
            // In EditMode PrepareCountSheet reads the id, number and description from the focused
            // row of ADQPomocnicze, so that focus must not move before this call.
            if (!editor.PrepareCountSheet(SheetId))
                return;
            if (messages().execDialog(&editor) == QDialog::Accepted)
                refreshList();
        },
        this);
}

void TFrmArkPom::cxGrid1DBTableView1CellDblClick()
{
    // A double-click takes the same path as the open button, including its rights check.
    if (cxGrid1->hasUsableRow())
        btnDodajArkuszPomClick(AdvGlowButton5);
}

void TFrmArkPom::AdvGlowButton6Click()
{
    if (!cxGrid1->hasUsableRow())
        return;
    if (!mRights || !mRights->user_APUsuwanie) {
        messages().rightsRefused(this);
        return;
    }
    SqlQuery *list = dm().ADQPomocnicze;
    // The id and number are read before the question box, from the row focused when delete was
    // pressed.
    const int id = list->asInteger(QStringLiteral("aip_aipId"));
    if (!messages().askYesNo(QStringLiteral("Czy na pewno chcesz usunąć arkusz pomocniczy o numerze ") +
                                 list->asString(QStringLiteral("aip_Numer")) + QLatin1Char('?'),
                             QStringLiteral("Potwierdź usunięcie arkusza pomocniczego"), MessageService::Icon::Question,
                             this))
        return;
    messages().guarded(
        [&] {
            const CountSheetCheck check = CountSheetStore::remove(dm(), id);
            // Any refusal is shown. The list is reloaded in every case so it shows what the store
            // now holds.
            if (check != CountSheetCheck::Ok)
                messages().showMessage(CountSheetStore::checkMessage(check), this);
            refreshList();
        },
        this);
}

void TFrmArkPom::btnDrukujAkrPomClick()
{
    // An empty command (the default until printing is installed) does nothing.
    if (printCountSheet)
        printCountSheet(*this);
}

void TFrmArkPom::btnEksportXLSClick()
{
    ExportGridToXls(cxGrid1, this);
}

void TFrmArkPom::AdvGlowButton7Click()
{
    reject();
}

} // namespace Spisarka
