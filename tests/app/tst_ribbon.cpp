/*
 * Checks the ribbon widget's layout rules on a standalone Ribbon that init builds with three
 * groups, named as in the main window. Groups either size themselves to their visible buttons or
 * keep a fixed width. Hidden groups and buttons give their room to the groups on their right. Each
 * test changes visibility or width, calls settle() so that the posted layout requests run, then
 * compares geometry. cleanup deletes the ribbon, so every test starts from the same three groups.
 */
#include "widgets/icons.h"
#include "widgets/ribbon.h"
#include "widgets/ribbonbutton.h"
#include "widgets/ribbongroup.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

using namespace Spisarka;

namespace {

// Lets every pending layout request run; nested layouts post theirs one level at a time.
void settle()
{
    // Each round only delivers the requests already posted. Requests posted while a round runs
    // wait for the next round, so four rounds bound how deep a chain of relayouts can settle.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

struct ButtonSpec {
    const char *name;
    QString text;
};

// Adds the group, then each button with the same icon, in list order. Left-to-right order inside
// the group follows the list.
RibbonGroup *addGroup(Ribbon &ribbon, const QString &name, const QString &caption,
                      const QList<ButtonSpec> &buttons)
{
    RibbonGroup *group = ribbon.addGroup(name, caption);
    for (const ButtonSpec &b : buttons)
        group->addButton(QString::fromLatin1(b.name), b.text, Icons::print());
    return group;
}

} // namespace

class TestRibbon : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void autoWidthFollowsVisibleButtons();
    void fixedWidthIsKept();
    void hiddenGroupTakesNoSpace();
    void buttonsAreFoundAndClickable();
    void captionsFitTheButtonWidth_data();
    void captionsFitTheButtonWidth();
    void layoutOfTheRibbon();

private:
    Ribbon *mRibbon = nullptr;
    RibbonGroup *mLogin = nullptr;
    RibbonGroup *mData = nullptr;
    RibbonGroup *mPreview = nullptr;
};

void TestRibbon::init()
{
    mRibbon = new Ribbon;
    // Sized before any group is added and before show(), so the first layout already has the full
    // width. The height comes from the class constant.
    mRibbon->resize(1219, Ribbon::FixedHeight);
    mLogin = addGroup(*mRibbon, QStringLiteral("tbLogowanie"), QStringLiteral("Logowanie"),
                      {{"LogZaloguj", QStringLiteral("Zaloguj")}, {"LogWyloguj", QStringLiteral("Wyloguj")}});
    mData = addGroup(*mRibbon, QStringLiteral("tbImport"), QStringLiteral("Dane"),
                     {{"btnArkusze", QStringLiteral("Arkusze")},
                      {"AdvGlowButton12", QStringLiteral("Wydruk podkładka inw.")},
                      {"btnDodajArkuszPom", QStringLiteral("Wzór 2 podkładka inw.")},
                      {"AdvGlowButton13", QStringLiteral("Wydruk arkusza inw.")},
                      {"AdvGlowButton18", QStringLiteral("Wzór 2 arkusza inw.")}});
    mPreview = addGroup(*mRibbon, QStringLiteral("tbPodgladWydruku"), QStringLiteral("Podgląd wydruku"),
                        {{"btnPodgladPodkl", QStringLiteral("Podkładka")},
                         {"btnPodgladArkusz", QStringLiteral("Arkusz")}});
    mRibbon->show();
    settle();
}

void TestRibbon::cleanup()
{
    delete mRibbon;
    mRibbon = nullptr;
}

// Example: with both login buttons the group has some width W. Hiding Wyloguj makes it narrower by
// d, and the data group must move left by exactly d. Showing the button again must restore both W
// and the old x.
void TestRibbon::autoWidthFollowsVisibleButtons()
{
    QVERIFY(mLogin->isAutoWidth());
    auto *logout = mRibbon->findChild<RibbonButton *>(QStringLiteral("LogWyloguj"));
    QVERIFY(logout);
    const int both = mLogin->width();
    const int dataLeft = mData->x();

    logout->hide();
    settle();
    QCOMPARE_LT(mLogin->width(), both);
    // The freed room goes to the groups on the right, not into a gap.
    QCOMPARE(mData->x(), dataLeft - (both - mLogin->width()));

    logout->show();
    settle();
    QCOMPARE(mLogin->width(), both);
    QCOMPARE(mData->x(), dataLeft);
}

void TestRibbon::fixedWidthIsKept()
{
    // setGroupWidth overrides the size hint. The narrowed width of 71 must still hold the one
    // remaining button. setAutoWidth then returns the group to its size-hint width.
    mData->setGroupWidth(379);
    mPreview->setGroupWidth(288);
    settle();
    QCOMPARE(mData->width(), 379);
    QCOMPARE(mPreview->width(), 288);

    // Narrowed to the one button left, as on the settings pages.
    for (const char *name : {"AdvGlowButton12", "btnDodajArkuszPom", "AdvGlowButton13", "AdvGlowButton18"})
        mRibbon->findChild<RibbonButton *>(QString::fromLatin1(name))->hide();
    mData->setGroupWidth(71);
    settle();
    QCOMPARE(mData->width(), 71);
    auto *sheets = mRibbon->findChild<RibbonButton *>(QStringLiteral("btnArkusze"));
    QVERIFY(mData->rect().contains(sheets->geometry()));

    mData->setAutoWidth();
    settle();
    QCOMPARE(mData->width(), mData->sizeHint().width());
}

void TestRibbon::hiddenGroupTakesNoSpace()
{
    const int dataLeft = mData->x();
    mData->hide();
    settle();
    QCOMPARE(mPreview->x(), dataLeft);
    mData->show();
    settle();
    // QRect::right() is x + width - 1. The preview group therefore starts one pixel past the data
    // group's right edge, plus the page layout's spacing.
    QCOMPARE(mPreview->x(), mData->geometry().right() + 1 + mRibbon->page()->layout()->spacing());
}

void TestRibbon::buttonsAreFoundAndClickable()
{
    auto *button = mRibbon->findChild<RibbonButton *>(QStringLiteral("btnDodajArkuszPom"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Wzór 2 podkładka inw."));
    QCOMPARE(button->parentWidget(), mData);
    QCOMPARE(mRibbon->findChild<RibbonGroup *>(QStringLiteral("tbImport")), mData);

    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // A real mouse press and release, not click(), so the button must be enabled, visible and
    // under the pointer for clicked to fire exactly once.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestRibbon::captionsFitTheButtonWidth_data()
{
    QTest::addColumn<QString>("caption");
    for (const char *caption : {"Zaloguj", "Arkusze", "Wydruk podkładka inw.", "Wzór 2 podkładka inw.",
                                "Wydruk arkusza inw.", "Wzór 2 arkusza inw.", "Wzór 2 podkładki", "Ogólne"})
        QTest::newRow(caption) << QString::fromUtf8(caption);
}

void TestRibbon::captionsFitTheButtonWidth()
{
    QFETCH(QString, caption);
    // Each caption at 8 and 9 points must give a size hint within the class bounds. It must split
    // into lines that rejoin with single spaces to the caption, so breaks fall only at spaces.
    // Each line must fit within the hinted width.
    for (int points : {8, 9}) {
        RibbonButton button(caption, Icons::preview());
        QFont font = button.font();
        font.setPointSize(points);
        button.setFont(font);
        const int width = button.sizeHint().width();
        QCOMPARE_GE(width, RibbonButton::MinimumWidth);
        QCOMPARE_LE(width, RibbonButton::MaximumWidth);
        const QStringList lines = button.captionLines();
        QCOMPARE(lines.join(QLatin1Char(' ')), caption);
        for (const QString &line : lines)
            QCOMPARE_LE(QFontMetrics(font).horizontalAdvance(line), width);
    }
}

void TestRibbon::layoutOfTheRibbon()
{
    mRibbon->setCaption(QStringLiteral("Spisarka by KEV -  wer. 1.6.3.0"));
    mRibbon->setPageCaption(QStringLiteral("Inwentaryzacja"));
    mRibbon->setLogo(Icons::logo());
    settle();
    // Fixed numbers: ribbon height 149 and logo width 161. The logo's right edge lies on the
    // page's right content margin, right() being x + width - 1.
    QCOMPARE(mRibbon->height(), 149);
    QCOMPARE(mRibbon->caption(), QStringLiteral("Spisarka by KEV -  wer. 1.6.3.0"));
    QVERIFY(mRibbon->findChild<QWidget *>(QStringLiteral("AdvPage1")));
    QLabel *logo = mRibbon->findChild<QLabel *>(QStringLiteral("Image1"));
    QCOMPARE(logo, mRibbon->logoArea());
    QCOMPARE(logo->width(), 161);
    QCOMPARE(logo->geometry().right(), mRibbon->page()->width() - 1 - mRibbon->page()->layout()->contentsMargins().right());
    // groups() must list the groups in the order they were added.
    QCOMPARE(mRibbon->groups(), (QList<RibbonGroup *>{mLogin, mData, mPreview}));
    // Groups stand left to right without overlapping.
    QVERIFY(mLogin->geometry().right() < mData->x());
    QVERIFY(mData->geometry().right() < mPreview->x());
}

QTEST_MAIN(TestRibbon)
#include "tst_ribbon.moc"
