/*
 * Runs the inventory sheet editor: it either generates a new sheet or opens an existing one, then
 * shows its header fields, the elements held in the shared dm().ADQElem, a progress line, the
 * surplus panel and the changes panel. Callers set EditMode, NumberPending and Editable, then call
 * PrepareSheet before running the dialog. Changes to element rows start a single-shot timer that
 * refreshes the figures, and added or removed rows also mark the count-sheet data as stale. Typed
 * counted quantities are written row by row through a postRow hook that PrepareSheet installs on
 * ADQElem and the destructor clears. Saving writes the header through SheetEditorSql::saveHeader,
 * and a false result keeps the window open.
 */
#include "unitarkusz.h"

#include "common/dberror.h"
#include "common/polishconventions.h"
#include "db/datamodule.h"
#include "sheets/countedquantitychanges.h"
#include "sheets/sheeteditorsql.h"
#include "sheets/sheetgenerator.h"
#include "sheets/sheetlist.h"
#include "sheets/sheetprogress.h"
#include "sheets/ui/dodajpozycje.h"
#include "sheets/ui/items.h"
#include "sheets/ui/sheetchangespanel.h"
#include "sheets/ui/surpluspanel.h"
#include "widgets/busycursor.h"
#include "widgets/commandkeys.h"
#include "widgets/controlfinder.h"
#include "widgets/dbgrid.h"
#include "widgets/gridexport.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/polishdesktop.h"
#include "widgets/quantitydelegate.h"
#include "widgets/rowcommandbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace Spisarka {

namespace {

const QString EditCaption = QStringLiteral("Edycja arkusza inwentaryzacyjnego o numerze ");
const QString AddCaption = QStringLiteral("Dodawanie nowego arkusza inwentaryzacyjnego o numerze ");
const QString ViewCaption = QStringLiteral("Podgląd arkusza inwentaryzacyjnego o numerze ");

// An editable combo box showing a text that need not be among its items.
void showText(QComboBox *combo, const QString &text)
{
    // findText gives -1 for a text not among the items, which clears the selection; setEditText
    // then shows the text anyway, so currentText() returns it.
    combo->setCurrentIndex(combo->findText(text));
    combo->setEditText(text);
}

} // namespace

TfrmArkusz::TfrmArkusz(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmArkusz"));
    setWindowTitle(QStringLiteral("Arkusz inwentaryzacyjny"));
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    // The order of building matters: buildGrid creates lblPostep, cxGrid1 and grpNadwyzki, which
    // the lists layout needs next, and bindKeys needs both the buttons and the grid.
    buildHeader(layout);
    auto *body = new QHBoxLayout;
    buildGrid();
    auto *lists = new QVBoxLayout;
    lists->addWidget(lblPostep);
    lists->addWidget(cxGrid1, 3);
    lists->addWidget(grpNadwyzki, 1);
    body->addLayout(lists, 1);
    buildButtons();
    bindKeys();
    auto *column = new QVBoxLayout;
    for (QToolButton *b : {AdvGlowButton4, AdvGlowButton1, AdvGlowButton3, AdvGlowButton2, AdvGlowButton5})
        column->addWidget(b);
    column->addStretch();
    column->addWidget(btnEksportXLS);
    body->addLayout(column);
    layout->addLayout(body, 1);
    // The changes panel sits below the rows and the buttons and spans the whole width.
    pnlZmiany = new SheetChangesPanel(this);
    layout->addWidget(pnlZmiany);
    // The keyboard starts in the rows, where Insert and Delete add and remove.
    cxGrid1->setFocus();

    // The date handler can query the database for the pending number, so it runs inside guarded.
    connect(cxDateEdit1, &QDateEdit::dateChanged, this,
            [this] { messages().guarded([this] { cxDateEdit1PropertiesChange(); }, this); });
    connect(AdvGlowButton4, &QToolButton::clicked, this, &TfrmArkusz::AdvGlowButton4Click);
    connect(AdvGlowButton1, &QToolButton::clicked, this, &TfrmArkusz::AdvGlowButton1Click);
    connect(AdvGlowButton3, &QToolButton::clicked, this, &TfrmArkusz::AdvGlowButton3Click);
    connect(AdvGlowButton2, &QToolButton::clicked, this, &TfrmArkusz::AdvGlowButton2Click);
    connect(AdvGlowButton5, &QToolButton::clicked, this, &TfrmArkusz::AdvGlowButton5Click);
    connect(btnEksportXLS, &QToolButton::clicked, this, &TfrmArkusz::btnEksportXLSClick);

    // A typed count, an added or removed element and a recalculation all change rows of the list
    // in place; the figures follow once the action is over. Counts typed on a confirmed sheet
    // change no count sheet: they are recounted in memory, without a statement.
    mCountsTimer.setSingleShot(true);
    connect(&mCountsTimer, &QTimer::timeout, this, [this] {
        // Stale data needs the database pass in refreshCounts; otherwise only the label is
        // recomputed from the rows in memory.
        if (mCountSheetsStale)
            messages().guarded([this] { refreshCounts(); }, this);
        else
            showProgress();
    });
    const auto countsChanged = [this] { mCountsTimer.start(); };
    // Inserting or removing an element can change which elements are on count sheets and what
    // counts as surplus, so those figures must be read again.
    const auto elementsChanged = [this] {
        mCountSheetsStale = true;
        mCountsTimer.start();
    };
    // this is the context object, so the connections to the shared dataset end when the dialog is
    // destroyed.
    connect(dm().ADQElem, &Dataset::rowChanged, this, countsChanged);
    connect(dm().ADQElem, &Dataset::rowsChanged, this, countsChanged);
    connect(dm().ADQElem, &Dataset::rowInserted, this, elementsChanged);
    connect(dm().ADQElem, &Dataset::rowRemoved, this, elementsChanged);
}

// The element list outlives the window: no later edit of it may go through this window's writer.
TfrmArkusz::~TfrmArkusz()
{
    // The data module may already be gone at shutdown; otherwise the hook, which captures this, is
    // cleared so that ADQElem never calls into a destroyed dialog.
    if (Tdm *data = Tdm::instance())
        data->ADQElem->postRow = nullptr;
}

void TfrmArkusz::buildHeader(QBoxLayout *layout)
{
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    // Returns the widget itself, so naming can be chained with a setter.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    auto *number = new QHBoxLayout;
    // The fixed "AI" prefix of the number, shown disabled beside the spin box and the year.
    cxTextEdit1 = new QLineEdit(QStringLiteral("AI"), this);
    named(cxTextEdit1, "cxTextEdit1")->setEnabled(false);
    cxTextEdit1->setMaximumWidth(40);
    cxSpinEdit1 = new QSpinBox(this);
    named(cxSpinEdit1, "cxSpinEdit1");
    // A maximum of 999999999 keeps every valid number inside the int range that the spin box uses.
    cxSpinEdit1->setRange(0, 999999999);
    cxSpinEdit1->setMinimumWidth(90);
    cxTextEdit2 = new QLineEdit(this);
    named(cxTextEdit2, "cxTextEdit2")->setEnabled(false);
    cxTextEdit2->setMaximumWidth(60);
    number->addWidget(cxTextEdit1);
    number->addWidget(cxSpinEdit1);
    number->addWidget(cxTextEdit2);
    number->addStretch();
    Label3 = new QLabel(this);
    named(Label3, "Label3");
    chbBufor = new QCheckBox(QStringLiteral("Bufor"), this);
    named(chbBufor, "chbBufor");

    cxDateEdit1 = new QDateEdit(this);
    named(cxDateEdit1, "cxDateEdit1");
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(PolishConventions::dateFormat());
    PolishDesktop::explainCalendar(cxDateEdit1->calendarWidget());

    // NoInsert keeps typed text out of the item list; the value is always read through
    // currentText().
    const auto combo = [this, &named](const char *name) {
        auto *c = new QComboBox(this);
        named(c, name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(40);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    cmbRodzajInw = combo("cmbRodzajInw");
    cmbSposobPrzepr = combo("cmbSposobPrzepr");
    cmbOsobaOdpowiedzialna = combo("cmbOsobaOdpowiedzialna");

    grid->addWidget(new QLabel(QStringLiteral("Numer:"), this), 0, 0);
    grid->addLayout(number, 0, 1);
    grid->addWidget(Label3, 0, 2);
    grid->addWidget(chbBufor, 0, 4, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("Data wystawienia:"), this), 1, 0);
    grid->addWidget(cxDateEdit1, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Rodzaj inwentaryzacji"), this), 2, 0);
    grid->addWidget(cmbRodzajInw, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sposób przeprowadzenia"), this), 3, 0);
    grid->addWidget(cmbSposobPrzepr, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Osoba odpowiedzialna"), this), 4, 0);
    grid->addWidget(cmbOsobaOdpowiedzialna, 4, 1, 1, 2);
    // Chosen at the generation and kept by every save: shown, never typed, like "AI" and the year.
    edtMiejsceUzytkowania = new QLineEdit(this);
    named(edtMiejsceUzytkowania, "edtMiejsceUzytkowania")->setEnabled(false);
    edtMiejsceUzytkowania->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Miejsce użytkowania"), this), 5, 0);
    grid->addWidget(edtMiejsceUzytkowania, 5, 1, 1, 2);
    // Column 3 holds no widget; its stretch pushes "Bufor" to the right edge.
    grid->setColumnStretch(3, 1);
}

void TfrmArkusz::buildGrid()
{
    cxGrid1 = new DbGrid(dm().ADQElem, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Only the counted quantity is ever editable, and only once the grid is made editable.
    cxGrid1->setColumns({{QStringLiteral("aie_Lp"), QStringLiteral("Lp"), left},
                         {QStringLiteral("srt_NrInwent"), QStringLiteral("Numer inwentarzowy"), left},
                         {QStringLiteral("srt_Nazwa"), QStringLiteral("Nazwa"), left},
                         {QStringLiteral("aie_IloscWgSpisu"), QStringLiteral("Ilość wg spisu"), right, true},
                         {QStringLiteral("aie_IloscBiezaca"), QStringLiteral("Stan bieżący"), right},
                         {QStringLiteral("aie_Roznica"), QStringLiteral("Różnica"), right},
                         {QStringLiteral("jm"), QStringLiteral("Jm"), left}});
    // The delegate governs how the counted quantity is shown and typed in colSpis.
    cxGrid1->setItemDelegateForColumn(colSpis, new QuantityDelegate(cxGrid1, QString(), false));
    // The name takes the width the window has to spare.
    cxGrid1->horizontalHeader()->setSectionResizeMode(colNazwa, QHeaderView::Stretch);
    // Nothing can be edited until PrepareSheet decides, through mCountEditable.
    cxGrid1->setEditable(false);

    lblPostep = new QLabel(this);
    lblPostep->setObjectName(QStringLiteral("lblPostep"));
    QFont bold = lblPostep->font();
    bold.setBold(true);
    lblPostep->setFont(bold);
    // The surplus panel stays hidden until refreshCounts finds surplus.
    grpNadwyzki = new SurplusPanel(this);
}

// Tool buttons, not push buttons: Enter that ends a typed quantity must not press "save".
void TfrmArkusz::buildButtons()
{
    QStyle *s = style();
    AdvGlowButton4 = rowCommandButton(this, "AdvGlowButton4", s->standardIcon(QStyle::SP_DialogSaveButton),
                                      QStringLiteral("Zapisz"));
    AdvGlowButton1 = rowCommandButton(this, "AdvGlowButton1", s->standardIcon(QStyle::SP_DialogCloseButton),
                                      QStringLiteral("Zamknij bez zapisywania"));
    AdvGlowButton3 = rowCommandButton(this, "AdvGlowButton3", Icons::plus(), QStringLiteral("Dodaj pozycję"));
    AdvGlowButton2 =
        rowCommandButton(this, "AdvGlowButton2", Icons::minus(), QStringLiteral("Usuń podświetloną pozycję"));
    AdvGlowButton5 = rowCommandButton(this, "AdvGlowButton5", s->standardIcon(QStyle::SP_BrowserReload),
                                      QStringLiteral("Przelicz ilości"));
    btnEksportXLS =
        rowCommandButton(this, "btnEksportXLS", Icons::spreadsheet(), QStringLiteral("Eksport listy do Excel-a"));
}

// The same keys as in the count sheet editor, for those who count with a scanner in one hand.
void TfrmArkusz::bindKeys()
{
    auto *keys = new CommandKeys(this);
    keys->bind(AdvGlowButton4, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Escape is only named on the button, not bound: QDialog already turns Escape into reject(),
    // which is what this button does.
    CommandKeys::nameKey(AdvGlowButton1, QKeySequence(Qt::Key_Escape));
    keys->bind(AdvGlowButton3, QKeySequence(Qt::Key_Insert));
    keys->bind(AdvGlowButton2, QKeySequence(Qt::Key_Delete));
    keys->bind(AdvGlowButton5, QKeySequence(Qt::Key_F5));
    // Ctrl+F moves the focus to the grid's filter row through the lambda, not through a button.
    keys->bind(cxGrid1, QKeySequence(Qt::CTRL | Qt::Key_F), [this] { cxGrid1->focusFilterRow(); });
}

void TfrmArkusz::fillHeaderLists()
{
    Tdm &data = dm();
    // All three lists are read before any combo is cleared, so a DbError leaves the combos as they
    // were; clearing also stops a repeated call from doubling the items.
    const QStringList kinds = SheetEditorSql::usedTexts(data, SheetEditorSql::HeaderText::RodzajInwentaryzacji);
    const QStringList ways = SheetEditorSql::usedTexts(data, SheetEditorSql::HeaderText::SposobPrzeprowadzenia);
    const QStringList persons = SheetEditorSql::usedTexts(data, SheetEditorSql::HeaderText::OsobaOdpowiedzialna);
    cmbRodzajInw->clear();
    cmbRodzajInw->addItems(kinds);
    cmbSposobPrzepr->clear();
    cmbSposobPrzepr->addItems(ways);
    cmbOsobaOdpowiedzialna->clear();
    cmbOsobaOdpowiedzialna->addItems(persons);
}

void TfrmArkusz::PrepareSheet(bool &Cancelled)
{
    // Only the generation path sets Cancelled back to true; edit mode always leaves it false.
    Cancelled = false;
    QString rodzaj, sposob, osoba, place, fullNumber, typ;
    QDate issueDate;
    int number = 0;
    bool buffer = true;

    if (EditMode) {
        // Everything comes from the current row of the register's list, so that row must be the
        // sheet being opened.
        const SqlQuery &row = *dm().ADQArkusze;
        SheetId = row.asInteger(QStringLiteral("ian_ianId"));
        SheetKind = row.asString(QStringLiteral("ian_Typ"));
        number = row.asInteger(QStringLiteral("ian_numerNr"));
        rodzaj = row.asString(QStringLiteral("ian_RodzajInwentaryzacji"));
        sposob = row.asString(QStringLiteral("ian_SposobPrzeprowadzenia"));
        osoba = row.asString(QStringLiteral("ian_OsobaOdpowiedzialna"));
        place = row.asString(QStringLiteral("ian_MiejsceUzytkowania"));
        typ = row.asString(QStringLiteral("Typ"));
        fullNumber = row.asString(QStringLiteral("ian_NumerPelny"));
        issueDate = row.asDateTime(QStringLiteral("ian_DataWyst")).date();
        buffer = row.asInteger(QStringLiteral("ian_Status")) == 1;
    } else {
        TfrmDodajPozycje dialog(this);
        // Closing the request dialog without accepting cancels before anything is stored.
        if (messages().execDialog(&dialog) != QDialog::Accepted) {
            Cancelled = true;
            return;
        }
        const GenerationRequest request = dialog.request();
        SheetKind = QString::number(request.kind);
        SheetYear = QString::number(QDate::currentDate().year());
        rodzaj = request.rodzajInwentaryzacji;
        sposob = request.sposobPrzeprowadzenia;
        place = request.placeText;
        try {
            // An empty result means the user declined the overlap question; nothing was stored.
            const std::optional<GeneratedSheet> sheet = generateAfterConsent(request);
            if (!sheet) {
                Cancelled = true;
                return;
            }
            SheetId = sheet->id;
            number = sheet->number;
        } catch (const DbError &e) {
            // The generation runs in one transaction: nothing of the sheet is left behind.
            messages().error(e.message(), this);
            Cancelled = true;
            return;
        }
        // Kind 1 is ŚT and 2 is WYP; any other kind shows WNP.
        Label3->setText(request.kind == 1   ? QStringLiteral("Typ: ŚT")
                        : request.kind == 2 ? QStringLiteral("Typ: WYP")
                                            : QStringLiteral("Typ: WNP"));
        // An index of -1 means no person was chosen, and osoba stays empty.
        if (dialog.cmbOsoba->currentIndex() >= 0)
            osoba = dialog.cmbOsoba->currentText();
    }

    fillHeaderLists();

    // Read now, once: the setting may change while the window is open without affecting it.
    const QCheckBox *setting = findControl<QCheckBox>(QStringLiteral("chbEdycjaIlosciArkusza"));
    // Counts can be edited only on an existing sheet that is already confirmed and only with the
    // setting checked: a sheet in the buffer, or a new one, always gets a read-only grid.
    mCountEditable = setting && setting->isChecked() && EditMode && !buffer;

    if (EditMode) {
        Label3->setText(QStringLiteral("Typ: ") + typ);
        cxSpinEdit1->setValue(number);
        setWindowTitle(captionPrefix() + fullNumber);
        setIssueDate(issueDate);
        chbBufor->setChecked(buffer);
        // A read-only sheet disables the header and the row commands; "Zamknij bez zapisywania"
        // and the export stay usable.
        if (!Editable) {
            for (QWidget *w : std::initializer_list<QWidget *>{cxDateEdit1, cxSpinEdit1, chbBufor, AdvGlowButton2,
                                                               AdvGlowButton3, AdvGlowButton4, AdvGlowButton5,
                                                               cmbRodzajInw, cmbSposobPrzepr, cmbOsobaOdpowiedzialna})
                w->setEnabled(false);
        }
    } else {
        // NumberPending is still true here, so the title takes the highest number stored for the
        // year, or "1" when there is none.
        setIssueDate(QDate::currentDate());
        SheetYear = QString::number(QDate::currentDate().year());
        setWindowTitle(AddCaption + SheetNumberText(SheetYear));
        cxSpinEdit1->setValue(number);
        chbBufor->setChecked(true);
    }
    showText(cmbRodzajInw, rodzaj);
    showText(cmbSposobPrzepr, sposob);
    showText(cmbOsobaOdpowiedzialna, osoba);
    edtMiejsceUzytkowania->setText(place);
    // Puts the cursor at the start, so a long place text shows its beginning.
    edtMiejsceUzytkowania->setCursorPosition(0);

    cxGrid1->setEditable(mCountEditable);

    {
        const BusyCursor busy;
        SheetEditorSql::openElements(dm(), SheetKind, SheetId);
    }
    // Once the sheet has count sheets, elements can no longer be removed: the button is hidden,
    // not disabled.
    AdvGlowButton2->setVisible(!SheetEditorSql::hasCountSheets(dm(), SheetId));
    // A counted quantity typed in is written together with its record, under the user logged in.
    const QComboBox *login = findControl<QComboBox>(QStringLiteral("sComboBox1"));
    // Without the login combo the user code is empty; the code is captured now, so a later change
    // of login does not reach this window.
    const QString userCode = login ? login->currentText() : QString();
    dm().ADQElem->postRow = [this, userCode](SqlQuery &row) { postCountedQuantity(row, userCode); };
    // The changes are read only for an existing sheet that is out of the buffer.
    pnlZmiany->showSheet(SheetKind, SheetId, EditMode && !chbBufor->isChecked());
    refreshCounts();
    // From here on, titles and saves take the number from the spin box, which holds the generated
    // number for a new sheet.
    NumberPending = false;
    // The snapshot is taken last, after every shown value is set, so hasUnsavedChanges starts at
    // false for an existing sheet.
    mReadHeader = shownHeader();
}

TfrmArkusz::HeaderValues TfrmArkusz::shownHeader() const
{
    return {cxSpinEdit1->value(),
            cxDateEdit1->date(),
            cmbRodzajInw->currentText(),
            cmbSposobPrzepr->currentText(),
            cmbOsobaOdpowiedzialna->currentText(),
            chbBufor->isChecked()};
}

bool TfrmArkusz::hasUnsavedChanges() const
{
    // A generated sheet is already stored, so closing it always asks, even if nothing was typed.
    if (!EditMode)
        return SheetId > 0;
    // Counted quantities are not compared: each typed count is written with its row, so only the
    // header can be unsaved.
    return Editable && shownHeader() != mReadHeader;
}

void TfrmArkusz::postCountedQuantity(SqlQuery &row, const QString &userCode)
{
    // Writes the row's id and counted quantity under userCode.
    const CountedQuantityChanges::Result result = CountedQuantityChanges::write(
        dm(), row.asInteger(QStringLiteral("aie_aieId")), row.asInteger(QStringLiteral("aie_IloscWgSpisu")), userCode);
    // NotConfirmed becomes a DbError carrying the changed-elsewhere text.
    if (result == CountedQuantityChanges::Result::NotConfirmed)
        throw DbError(SheetList::changedElsewhereText());
    // The change is stored: failing to show it must not undo it on screen.
    if (result == CountedQuantityChanges::Result::Written)
        messages().guarded([this] { pnlZmiany->reload(); }, this);
}

std::optional<GeneratedSheet> TfrmArkusz::generateAfterConsent(const GenerationRequest &request)
{
    // The first attempt accepts an empty overlap; each later attempt accepts exactly the overlap
    // the user was just shown.
    std::optional<SheetOverlap> accepted = SheetOverlap();
    for (;;) {
        GeneratedSheet sheet;
        {
            const BusyCursor busy;
            sheet = SheetGenerator::generate(dm(), request, accepted);
        }
        // A sheet id above 0 means the generation stored the sheet; otherwise sheet.overlap
        // describes what other sheets already hold.
        if (sheet.id > 0)
            return sheet;
        // Going on is what the generation always did: Enter keeps it. Should other sheets take
        // more of the assets meanwhile, the generation stores nothing and this asks again.
        if (!messages().askYesNo(sheet.overlap.question(), SheetOverlap::caption(), MessageService::Icon::Warning, this,
                                 QMessageBox::Yes))
            return std::nullopt;
        accepted = sheet.overlap;
    }
}

void TfrmArkusz::refreshCounts()
{
    // Stopping the timer keeps a pending timeout from repeating this work.
    mCountsTimer.stop();
    // With no stored sheet there is nothing to read.
    if (SheetId <= 0)
        return;
    {
        const BusyCursor busy;
        mOnCountSheets = SheetProgress::elementsOnCountSheets(dm(), SheetId);
        grpNadwyzki->reload(SheetKind, SheetId);
    }
    // The flag is cleared only after both reads succeed, so a DbError leaves the data stale and
    // the next timeout tries again.
    mCountSheetsStale = false;
    showProgress();
}

void TfrmArkusz::showProgress()
{
    mCountsTimer.stop();
    // Built from the rows in memory and the count-sheet figure of the last refresh.
    lblPostep->setText(SheetProgress::of(*dm().ADQElem, mOnCountSheets).text());
}

// The handler runs even when the date box already held the date.
void TfrmArkusz::setIssueDate(const QDate &date)
{
    {
        // The blocker keeps the guarded slot from running; the handler below is called directly,
        // so its DbError reaches PrepareSheet's caller.
        const QSignalBlocker blocker(cxDateEdit1);
        cxDateEdit1->setDate(date);
    }
    cxDateEdit1PropertiesChange();
}

QString TfrmArkusz::captionPrefix() const
{
    if (!EditMode)
        return AddCaption;
    // Edit mode shows a preview caption or an edit caption, depending on isPreview().
    return isPreview() ? ViewCaption : EditCaption;
}

QString TfrmArkusz::SheetNumberText(const QString &year) const
{
    QString number;
    // While the number is pending the database gives the highest number for the year, with "1"
    // when there is none; afterwards the spin box does, so a value of 17 gives "AI/17/" followed
    // by the year.
    if (NumberPending) {
        number = SheetEditorSql::highestNumberText(dm(), year.toInt());
        if (number.isEmpty())
            number = QStringLiteral("1");
    } else {
        number = QString::number(cxSpinEdit1->value());
    }
    return QStringLiteral("AI/") + number + QLatin1Char('/') + year;
}

void TfrmArkusz::cxDateEdit1PropertiesChange()
{
    // Keeps the year box and the title in step with the date: a date moved into another year
    // changes both.
    SheetYear = QString::number(cxDateEdit1->date().year());
    cxTextEdit2->setText(SheetYear);
    setWindowTitle(captionPrefix() + SheetNumberText(SheetYear));
}

bool TfrmArkusz::save()
{
    SheetYear = QString::number(cxDateEdit1->date().year());
    // A checked "Bufor" gives status 1; leaving the buffer is confirmed first, because after that
    // the sheet can no longer be changed.
    const int status = chbBufor->isChecked() ? 1 : 0;
    if (status == 0
        && !messages().askYesNo(
            QStringLiteral("Czy na pewno chcesz wyciągnąć z bufora bieżący arkusz? Dalsza edycja nie będzie możliwa"),
            QStringLiteral("Potwierdź wyciągnięcie z bufora"), MessageService::Icon::Warning, this))
        return false;
    bool saved = false;
    messages().guarded(
        [&] {
            SheetHeaderUpdate header;
            header.sheetId = SheetId;
            header.status = status;
            header.number = cxSpinEdit1->value();
            // NumberPending is false after PrepareSheet, so the full number is built from the spin
            // box value.
            header.fullNumber = SheetNumberText(SheetYear);
            header.issueDate = cxDateEdit1->date();
            header.rodzajInwentaryzacji = cmbRodzajInw->currentText();
            header.sposobPrzeprowadzenia = cmbSposobPrzepr->currentText();
            header.osobaOdpowiedzialna = cmbOsobaOdpowiedzialna->currentText();
            // false means another user confirmed or deleted the sheet; a DbError is shown by
            // guarded, and saved stays false.
            saved = SheetEditorSql::saveHeader(dm(), header);
            if (!saved)
                changedElsewhere();
        },
        this);
    return saved;
}

void TfrmArkusz::AdvGlowButton4Click()
{
    // The dialog closes only after a successful save, so the register refreshes only then.
    if (save())
        accept();
}

// Another user confirmed or deleted the sheet: nothing was written, the window stays open.
void TfrmArkusz::changedElsewhere()
{
    messages().message(SheetList::changedElsewhereText(), QStringLiteral("Uwaga!"), MessageService::Icon::Warning,
                       QMessageBox::Ok, this);
}

void TfrmArkusz::AdvGlowButton1Click() { reject(); }

void TfrmArkusz::reject()
{
    // For a new sheet "Nie" abandons it: the register then deletes what the generation stored.
    if (hasUnsavedChanges() && !messages().closeWithoutSaving(this, [this] { AdvGlowButton4Click(); }))
        return;
    QDialog::reject();
}

void TfrmArkusz::AdvGlowButton3Click()
{
    messages().guarded(
        [this] {
            TfrmItems picker(this);
            {
                const BusyCursor busy;
                // The picker's list is loaded for this sheet's kind before the picker opens.
                SheetEditorSql::openPicker(dm(), SheetKind, SheetId);
            }
            picker.setWindowTitle(SheetEditorSql::pickerCaption(SheetKind));
            if (messages().execDialog(&picker) != QDialog::Accepted)
                return;
            const SqlQuery &items = *dm().ADQItems;
            // Accepting the picker with no current row adds nothing.
            if (items.isEmpty() || items.currentRow() < 0)
                return;
            const std::optional<int> position = addPickedAsset(items.asInteger(QStringLiteral("ID")),
                                                               items.asInteger(QStringLiteral("Ilosc")));
            // An empty result means the sheet changed elsewhere: the rows are read again and the
            // count figures marked stale.
            if (!position) {
                changedElsewhere();
                dm().ADQElem->refresh();
                mCountSheetsStale = true;
                mCountsTimer.start();
            }
        },
        this);
}

std::optional<int> TfrmArkusz::addPickedAsset(int itemId, int bookQuantity)
{
    const std::optional<int> position = SheetEditorSql::addElementToList(dm(), SheetKind, SheetId, itemId, bookQuantity);
    // The user goes on from the element just added.
    if (position && *position >= 0)
        dm().ADQElem->setCurrentRow(*position);
    return position;
}

void TfrmArkusz::AdvGlowButton2Click()
{
    if (!cxGrid1->hasUsableRow())
        return;
    // The id is read before the question, from the row that was highlighted.
    const int elementId = dm().ADQElem->asInteger(QStringLiteral("aie_aieId"));
    if (!messages().askYesNo(QStringLiteral("Czy na pewno chcesz usunąć podświetlony rekord?"),
                             QStringLiteral("Potwierdź usunięcie"), MessageService::Icon::Question, this))
        return;
    messages().guarded(
        [this, elementId] {
            // false means the sheet changed elsewhere; the rows are then read again from the
            // database.
            if (!SheetEditorSql::removeElementFromList(dm(), SheetId, elementId)) {
                changedElsewhere();
                dm().ADQElem->refresh();
                mCountSheetsStale = true;
                mCountsTimer.start();
            }
        },
        this);
}

void TfrmArkusz::AdvGlowButton5Click()
{
    messages().guarded(
        [this] {
            // The busy cursor stays while the whole recalculation runs.
            const BusyCursor busy;
            // false means the sheet changed elsewhere; the same reload and stale marking follow as
            // for adding and removing.
            if (!SheetEditorSql::recalculateList(dm(), SheetKind, SheetId)) {
                changedElsewhere();
                dm().ADQElem->refresh();
                mCountSheetsStale = true;
                mCountsTimer.start();
            }
        },
        this);
}

// Exports the element rows as the grid shows them, over this dialog.
void TfrmArkusz::btnEksportXLSClick() { ExportGridToXls(cxGrid1, this); }


} // namespace Spisarka
