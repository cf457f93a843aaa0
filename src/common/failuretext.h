#pragma once
#include <QString>

namespace Spisarka {

// What the user reads when the database, the server or a file refuses: the system's own text
// (kept, for support), with a Polish sentence in front that says what happened and what to do,
// for the failures a user can meet and act on. The one place where such texts are recognised.
class FailureText
{
public:
    enum class Kind {
        Other,          // not recognised: the system's text alone
        Busy,           // a lock held by another user did not come free in time
        ConnectionLost, // the server went away during a statement
        // ... inside a write transaction, which went with it (the data layer's verdict, never
        // recognised from a text)
        TransactionLost,
        CannotConnect,  // no server answers under that name
        NotADatabase,   // the file is not a database (or is damaged)
        ReadOnly,       // the database cannot be written (file or folder rights)
        CannotOpenFile, // the database file cannot be opened
        NoPermission,   // the system refused access to a file or folder
        NoSuchFile,     // a file or folder on the path does not exist
        DiskFull,       // no room left
    };

    static Kind classify(const QString &systemText);
    // The Polish sentence for a kind; empty for Other.
    static QString lead(Kind kind);
    // The system's text with its Polish sentence in front (on a line of its own); unchanged when
    // not recognised or already explained.
    static QString explain(const QString &systemText);
};

} // namespace Spisarka
