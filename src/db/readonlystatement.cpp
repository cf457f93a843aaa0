#include "readonlystatement.h"

#include <QSet>

namespace Spisarka {

namespace {

// Words that make a statement more than one read: writes, schema and rights changes, other code
// (procedures, ODBC's {call}, remote queries), the transaction's end, session settings, waits and
// loops. T-SQL runs a second statement without any ';' in between, so these are refused wherever
// they stand outside literals and comments. Lower case.
const QSet<QString> &forbiddenWords()
{
    static const QSet<QString> words = {
        QStringLiteral("insert"),
        QStringLiteral("update"),
        QStringLiteral("delete"),
        QStringLiteral("merge"),
        QStringLiteral("into"),
        QStringLiteral("truncate"),
        QStringLiteral("create"),
        QStringLiteral("alter"),
        QStringLiteral("drop"),
        QStringLiteral("grant"),
        QStringLiteral("revoke"),
        QStringLiteral("deny"),
        QStringLiteral("exec"),
        QStringLiteral("execute"),
        QStringLiteral("call"),
        QStringLiteral("declare"),
        QStringLiteral("set"),
        QStringLiteral("use"),
        QStringLiteral("begin"),
        QStringLiteral("commit"),
        QStringLiteral("rollback"),
        QStringLiteral("save"),
        QStringLiteral("savepoint"),
        QStringLiteral("release"),
        QStringLiteral("waitfor"),
        QStringLiteral("while"),
        QStringLiteral("if"),
        QStringLiteral("goto"),
        QStringLiteral("dbcc"),
        QStringLiteral("kill"),
        QStringLiteral("shutdown"),
        QStringLiteral("checkpoint"),
        QStringLiteral("backup"),
        QStringLiteral("restore"),
        QStringLiteral("bulk"),
        QStringLiteral("reconfigure"),
        QStringLiteral("enable"),
        QStringLiteral("disable"),
        QStringLiteral("setuser"),
        QStringLiteral("revert"),
        QStringLiteral("receive"),
        QStringLiteral("send"),
        QStringLiteral("conversation"),
        QStringLiteral("writetext"),
        QStringLiteral("updatetext"),
        QStringLiteral("openrowset"),
        QStringLiteral("opendatasource"),
        QStringLiteral("openquery"),
        QStringLiteral("pragma"),
        QStringLiteral("attach"),
        QStringLiteral("detach"),
        QStringLiteral("vacuum"),
        QStringLiteral("reindex"),
        QStringLiteral("analyze"),
        QStringLiteral("returning"),
        QStringLiteral("load_extension"),
    };
    return words;
}

// The only words a SELECT at the statement's own level may follow once the first has been read.
const QSet<QString> &setOperators()
{
    static const QSet<QString> words = {QStringLiteral("union"), QStringLiteral("all"), QStringLiteral("except"),
                                        QStringLiteral("intersect")};
    return words;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

} // namespace

QString ReadOnlyStatement::refusal(const QString &sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int depth = 0;      // parentheses
    bool ended = false; // a ';' was read: nothing but blanks and comments may follow
    bool started = false;
    bool ownSelect = false; // the statement's own SELECT (outside parentheses) was read
    QString previous;       // the last word or sign outside parentheses, lower case
    QString previousWord;
    bool afterColon = false; // ":name" is a placeholder, whatever the name
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // Ends at either line end: the shorter reading leaves more text to check.
            while (i < n && sql.at(i) != QLatin1Char('\n') && sql.at(i) != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // SQL Server nests block comments and SQLite does not: a comment inside a comment
            // would end in different places.
            for (i += 2;; ++i) {
                if (i + 1 >= n)
                    return QStringLiteral("ma niezamknięty komentarz");
                if (sql.at(i) == QLatin1Char('*') && sql.at(i + 1) == QLatin1Char('/'))
                    break;
                if (sql.at(i) == QLatin1Char('/') && sql.at(i + 1) == QLatin1Char('*'))
                    return QStringLiteral("ma komentarz wewnątrz komentarza");
            }
            i += 2;
            continue;
        }
        if (ended)
            return QStringLiteral("zawiera kilka poleceń");
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            if (!started)
                return QStringLiteral("nie zaczyna się od SELECT ani od WITH");
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i;; ++i) {
                if (i >= n)
                    return QStringLiteral("ma niezamknięty tekst albo nazwę w cudzysłowie");
                if (sql.at(i) != close)
                    continue;
                if (i + 1 < n && sql.at(i + 1) == close) {
                    ++i; // a doubled closing mark stands for itself
                    continue;
                }
                break;
            }
            ++i;
            afterColon = false;
            previousWord.clear();
            if (depth == 0)
                previous = QStringLiteral("'");
            continue;
        }
        if (isWordCharacter(c)) {
            const qsizetype start = i;
            while (i < n && isWordCharacter(sql.at(i)))
                ++i;
            const QString word = sql.mid(start, i - start).toLower();
            if (!started) {
                if (word != QLatin1String("select") && word != QLatin1String("with"))
                    return QStringLiteral("zaczyna się od %1").arg(word.toUpper());
                started = true;
            }
            if (!afterColon) {
                if (forbiddenWords().contains(word))
                    return QStringLiteral("zawiera %1").arg(word.toUpper());
                // A sequence's next value is taken for good, whatever happens to the transaction.
                if (word == QLatin1String("value") && previousWord == QLatin1String("next"))
                    return QStringLiteral("zawiera NEXT VALUE FOR");
                if (word == QLatin1String("select") && depth == 0) {
                    if (ownSelect && !setOperators().contains(previous))
                        return QStringLiteral("zawiera kilka poleceń");
                    ownSelect = true;
                }
            }
            afterColon = false;
            previousWord = word;
            if (depth == 0)
                previous = word;
            continue;
        }
        if (!started)
            return QStringLiteral("nie zaczyna się od SELECT ani od WITH");
        if (c == QLatin1Char(';'))
            ended = true;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        afterColon = c == QLatin1Char(':');
        previousWord.clear();
        if (depth == 0)
            previous = QString(c);
        ++i;
    }
    if (!started)
        return QStringLiteral("jest puste");
    if (!ownSelect)
        return QStringLiteral("nie ma polecenia SELECT");
    return QString();
}

} // namespace Spisarka
