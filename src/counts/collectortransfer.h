#pragma once
#include <QString>

namespace Spisarka {

// The first stage of a collector import: bring new readings into the readings folder as a
// readings file. One implementation per collector type; the reading stage then reads whatever
// files wait in the folder.
class CollectorTransfer
{
public:
    struct Outcome {
        // false: the import ends here and no file is read.
        bool readFiles = true;
        enum class Show {
            Nothing,
            StandardError,      // the application's standard error box
            PlainMessage,       // a plain message with the program's caption
            CollectorNotLinked, // "Nie podłączono kolektora" / "ERROR" with the error icon
        } show = Show::Nothing;
        QString text;
        QString file; // the readings file written, when one was
    };

    virtual ~CollectorTransfer() = default;
    // dir: the readings folder, ending with a separator.
    virtual Outcome bringReadings(const QString &dir) = 0;

    // Gives a complete file written under a temporary name (one not ending in ".txt", so no
    // import reads it half-written) its readings name: dir + local time "YYYYMMDDhhnnss" + ".txt",
    // or with "-2", "-3", ... before ".txt" when that name is taken. Never replaces a file.
    // Returns the name, empty when the file cannot be renamed (*error then says why).
    static QString publish(const QString &tempFile, const QString &dir, QString *error);
    // A temporary name in dir for a file being written.
    static QString temporaryName(const QString &dir);
};

} // namespace Spisarka
