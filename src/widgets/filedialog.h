#pragma once
#include <QFileDialog>
#include <QString>
#include <memory>

class QWidget;

namespace Spisarka {

// The program's file dialogs (open and save). Where the platform offers no dialog of its own, Qt
// shows its own, whose file list writes dates and sizes by QLocale::system(): the locale of the
// environment the program was started in (LANG, LC_ALL, LC_TIME; "C", with English month names,
// when none is set), not the Polish locale the program makes its default. The list goes through
// a model that writes them by the program's locale instead.
class FileDialog
{
public:
    enum class Mode { Open, Save };

    // Prepared, not shown. fileOrDir: the folder to start in, or a file in it to choose first.
    // filter in Qt form ("Pliki MS Excel (*.xls)"). A save dialog leaves checking and completing
    // the name to its caller: it neither adds a suffix nor asks before overwriting.
    static std::unique_ptr<QFileDialog> create(QWidget *parent, Mode mode, const QString &caption,
                                               const QString &fileOrDir, const QString &filter);
    // Shows it modally; the chosen file, empty when cancelled.
    static QString exec(QFileDialog &dialog);
};

} // namespace Spisarka
