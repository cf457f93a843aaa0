#pragma once
#include <QString>

namespace Spisarka {

// Tells whether a statement taken from a file (a report template's data source) can only read:
// one SELECT, or WITH ... SELECT, and nothing else. The text is read as both engines read it:
// string literals, quoted and bracketed names and comments are skipped, so a word inside them
// does not count and a word outside them cannot hide. Any word that writes, changes the schema,
// runs other code or ends the transaction (DELETE, INSERT, SELECT ... INTO, EXEC, COMMIT, PRAGMA,
// ...), a second statement (after ';', or T-SQL's second SELECT without one) and whatever the two
// engines would read differently (a comment inside a comment, an unclosed literal) are refused.
class ReadOnlyStatement
{
public:
    // Empty when the statement only reads; otherwise why not, in Polish, to follow a colon.
    static QString refusal(const QString &sql);
};

} // namespace Spisarka
