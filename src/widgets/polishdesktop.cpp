/*
 * Puts the Polish setup described in the header into effect. install() makes the Polish locale the
 * default and sets the program's proxy style once. It then loads Qt's "qtbase" catalogue from Qt's
 * own translation folder and reports whether that worked. explainCalendar() finds the calendar's
 * month arrows by their Qt object names and gives them Polish hints.
 */
#include "polishdesktop.h"

#include "common/polishconventions.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QToolButton>
#include <QTranslator>

namespace Spisarka {

namespace {

// A drop-down list that pops up as a menu around the current item grows to the screen's height
// and ignores the visible-item limit; as a plain list below the box it keeps to the limit.
class ProgramStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Zero makes the box drop down as a list below itself rather than as a menu over the
        // current item, so the visible-item limit set in polish() applies.
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // Each combo box this style polishes gets the limit of VisibleListItems (15) rows.
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->setMaxVisibleItems(PolishDesktop::VisibleListItems);
    }
    using QProxyStyle::polish;
};

} // namespace

bool PolishDesktop::install(QApplication &app)
{
    QLocale::setDefault(PolishConventions::locale());
    // Only when the current style is not already this proxy, so a second install() does not
    // replace it with another instance.
    if (!dynamic_cast<ProgramStyle *>(QApplication::style()))
        QApplication::setStyle(new ProgramStyle);

    bool loaded = true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase"}) {
        auto *translator = new QTranslator(&app);
        // The file is looked up by catalogue name, "_" and the locale in Qt's translation folder.
        // A catalogue that fails to load is deleted and makes the result false; the locale and
        // style stay set.
        if (translator->load(PolishConventions::locale(), QLatin1String(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            loaded = false;
        }
    }
    return loaded;
}

void PolishDesktop::explainCalendar(QCalendarWidget *calendar)
{
    const std::pair<const char *, const char *> arrows[] = {{"qt_calendar_prevmonth", "Poprzedni miesiąc"},
                                                            {"qt_calendar_nextmonth", "Następny miesiąc"}};
    for (const auto &[name, hint] : arrows) {
        // findChild gives null when the calendar has no child of that name, and that arrow is then
        // skipped.
        if (auto *arrow = calendar->findChild<QToolButton *>(QLatin1String(name))) {
            arrow->setToolTip(QString::fromUtf8(hint));
            // A screen reader announces the same Polish text that the tooltip shows.
            arrow->setAccessibleName(arrow->toolTip());
        }
    }
}

} // namespace Spisarka
