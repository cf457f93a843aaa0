#pragma once

class QApplication;
class QCalendarWidget;

namespace Spisarka {

// Makes the running program a Polish desktop program whatever the system's language: the Polish
// locale as every widget's default (calendar, date boxes, numbers), Qt's own Polish translations
// (file dialogs, standard buttons, context menus) and a style whose drop-down lists show a limited
// number of items instead of covering the screen. Called once, before the first window.
class PolishDesktop
{
public:
    // Drop-down lists show at most this many items and scroll the rest.
    static constexpr int VisibleListItems = 15;

    // Returns false when Qt's Polish translations could not be loaded (the locale and the style
    // are set all the same).
    static bool install(QApplication &app);

    // The month arrows of Qt's calendar are pictures alone, and Qt's translations leave them
    // unexplained: they get Polish hints and names for screen readers.
    static void explainCalendar(QCalendarWidget *calendar);
};

} // namespace Spisarka
