/*
 * Compiles the small expression language of report templates and evaluates it against a
 * ReportEvalContext. A recursive-descent Parser turns text into a tree of ReportExprNode, records
 * the aggregates, @formulas and uses of PageCount it meets, and enforces limits on nesting and
 * size. evaluateNode walks the tree, asking the context for parameters, fields, formulas, page
 * numbers and aggregate results, and applies loose typing in which texts holding numbers count as
 * numbers. ReportTextTemplate splits an item's text into literal parts and {…} expressions and
 * joins their display texts, while thread-local counters bound the depth and steps of each
 * evaluation.
 */
#include "reportexpression.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Spisarka {

// One node of a compiled expression; which fields matter depends on kind. Nodes are owned through
// shared_ptr by their parent's args, and the tree lives as long as its ReportExpression's root.
struct ReportExprNode
{
    enum class Kind { Literal, Parameter, Formula, Field, Special, Negate, Not, Binary, Chain, Call, Aggregate };
    Kind kind = Kind::Literal;
    QVariant value;          // Literal
    QString name;            // Parameter, Formula, Field (field name), Special, Binary (comparison), Call
    QString source;          // Field of another data source
    // Index into the context's aggregate results, unique across every expression compiled with one
    // shared counter.
    int aggregateId = -1;    // Aggregate
    std::vector<std::shared_ptr<ReportExprNode>> args;
    // Chain: operands joined left to right by operators of one level (and; or; + - &; * /), one
    // fewer than args. A long chain is one node, so neither evaluating nor freeing it recurses.
    QStringList ops;
};

namespace {

// Limits that keep a template (a file anyone may have edited) from exhausting the stack or the
// time of the program. Real expressions stay far below them.
constexpr int maxNesting = 64;                 // brackets, calls, "not" and "-" inside each other
constexpr int maxNodes = 10000;                // literals, names, operators and calls in one expression
constexpr int maxEvaluationDepth = 256;        // with formulas that read other formulas
constexpr qint64 maxEvaluationSteps = 1000000; // one evaluation, formulas included
constexpr int maxExpressionsPerText = 1000;    // {…} in the text of one item
constexpr int maxDecimals = 10;                // number(x, decimals)
constexpr double maxDayCount = 3.0e6;          // days since 1800 a date may be (about 8,000 years)

// A text quoted in a message: an expression of a hostile template may be megabytes long.
QString shortened(const QString &text)
{
    // Example: a 300-character text shows its first 100 characters followed by an ellipsis.
    constexpr qsizetype shown = 100;
    return text.size() <= shown ? text : text.left(shown) + QStringLiteral("…");
}

// Per thread, so evaluations running on different threads keep separate counts.
thread_local int evaluationDepth = 0;
thread_local qint64 evaluationSteps = 0;

// Counts one node of the running evaluation; the count of steps starts again with every outermost
// evaluation.
class EvaluationGuard
{
public:
    // Depth is raised only after both checks pass: a throwing constructor runs no destructor, so
    // the count stays balanced.
    EvaluationGuard()
    {
        if (evaluationDepth == 0)
            evaluationSteps = 0;
        if (evaluationDepth >= maxEvaluationDepth)
            throw ReportExpressionLimit(QStringLiteral("wyrażenie jest zagnieżdżone zbyt głęboko (także przez "
                                                       "formuły odwołujące się do innych formuł, najwyżej %1 poziomów)")
                                            .arg(maxEvaluationDepth));
        // Steps add up over the whole outermost evaluation, so repeated formula reads fail once
        // the total passes the limit even when the depth stays low.
        if (++evaluationSteps > maxEvaluationSteps)
            throw ReportExpressionLimit(QStringLiteral("obliczenie wyrażenia jest zbyt długie (formuły odwołują się "
                                                       "do innych formuł zbyt wiele razy, najwyżej %1 kroków)")
                                            .arg(maxEvaluationSteps));
        ++evaluationDepth;
    }
    ~EvaluationGuard() { --evaluationDepth; }
    EvaluationGuard(const EvaluationGuard &) = delete;
    EvaluationGuard &operator=(const EvaluationGuard &) = delete;
};

// Compared case-sensitively by parsePrimary, so "pagenumber" is read as a field name.
const QStringList specialNames = {QStringLiteral("PageNumber"), QStringLiteral("PageCount"),
                                  QStringLiteral("LineNumber"), QStringLiteral("GroupLineNumber")};

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A number read from a value: numbers as they are, texts when they hold a number.
bool toNumber(const QVariant &v, double *out)
{
    if (isNumeric(v)) {
        *out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? 1 : 0;
        return true;
    }
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        // A comma is accepted as the decimal separator: " 12,5 " gives 12.5, while "1 200" is not
        // a number.
        const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            *out = d;
        return ok;
    }
    return false;
}

QVariant numberValue(double d)
{
    // Whole values under 9e15, where a double still holds every integer exactly, become qlonglong,
    // so 6 / 2 yields 3 rather than 3.0.
    if (std::abs(d) < 9e15 && d == std::floor(d))
        return QVariant(qlonglong(d));
    return QVariant(d);
}

// Null is false; numbers and numeric texts are true when non-zero ("0,0" is false); other texts
// are true only as "true" or "tak" in any letter case.
bool truthOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    double d = 0;
    if (isNumeric(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toLower();
    if (toNumber(v, &d))
        return d != 0;
    return s == QLatin1String("true") || s == QLatin1String("tak");
}

// Values are compared as numbers when one side is already a number or bool and the other converts:
// 10 against "9" gives 1. Two texts are compared as display texts, case-sensitively, so "10"
// against "9" gives a negative result.
int compareValues(const QVariant &a, const QVariant &b)
{
    double x = 0, y = 0;
    if ((isNumeric(a) || a.typeId() == QMetaType::Bool) && toNumber(b, &y) && toNumber(a, &x))
        return x < y ? -1 : (x > y ? 1 : 0);
    if ((isNumeric(b) || b.typeId() == QMetaType::Bool) && toNumber(a, &x) && toNumber(b, &y))
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(ReportExpression::displayText(a), ReportExpression::displayText(b));
}

// Dates pass through. Numbers and numeric texts are day numbers counted from 28 December 1800,
// with fractions dropped downwards. Other texts are read from their first ten characters as ISO
// (2016-10-20) or dd.MM.yyyy (20.10.2016).
QDate dateOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        break;
    }
    double d = 0;
    if (toNumber(v, &d)) {
        // Written as a negation so that NaN, which fails every comparison, also gives an invalid
        // date.
        if (!(std::abs(d) <= maxDayCount))
            return QDate();
        return QDate(1800, 12, 28).addDays(qint64(std::floor(d)));
    }
    const QString s = v.toString().trimmed();
    QDate date = QDate::fromString(s.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(s.left(10), QStringLiteral("dd.MM.yyyy"));
    return date;
}

// Recursive-descent parser over the expression text.
class Parser
{
public:
    // mText is a reference, so text must outlive the parser, as must the counter nextAggregateId
    // points to.
    Parser(const QString &text, int *nextAggregateId) : mText(text), mNextAggregate(nextAggregateId) {}

    // fail() throws a QString that is caught only here, so a failed parse returns null and, when
    // error is given, a message quoting the start of the text. Anything left after a full
    // expression, as in "a b", is reported as an unexpected character.
    std::shared_ptr<ReportExprNode> parse(QString *error)
    {
        try {
            auto node = parseOr();
            skipSpace();
            if (mPos < mText.size())
                fail(QStringLiteral("nieoczekiwany znak „%1”").arg(mText.at(mPos)));
            return node;
        } catch (const QString &message) {
            if (error)
                *error = QStringLiteral("Błąd w wyrażeniu „%1”: %2").arg(shortened(mText), message);
            return {};
        }
    }

    // Filled while parsing; compile moves them into the ReportExpression only if the parse
    // succeeded.
    std::vector<ReportExpression::Aggregate> aggregates;
    QStringList formulas; // names read with @, as written
    bool usesPageCount = false;

private:
    [[noreturn]] void fail(const QString &message) { throw message; }

    // One level of nesting while it is parsed; the parser itself recurses once per level.
    class Nest
    {
    public:
        explicit Nest(Parser &parser)
            : mParser(parser)
        {
            // Counts levels open at once: brackets side by side reuse the same level, and only
            // brackets inside each other add up. The outermost parseOr takes one level itself.
            if (++mParser.mDepth > maxNesting)
                mParser.fail(QStringLiteral("wyrażenie jest zagnieżdżone zbyt głęboko (najwyżej %1 poziomy "
                                            "nawiasów, wywołań funkcji, „not” i „-”)")
                                 .arg(maxNesting));
        }
        ~Nest() { --mParser.mDepth; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;

    private:
        Parser &mParser;
    };

    std::shared_ptr<ReportExprNode> node()
    {
        // Counts every node made for the whole expression, whatever its depth.
        if (++mNodes > maxNodes)
            fail(QStringLiteral("wyrażenie jest zbyt długie (najwyżej %1 elementów)").arg(maxNodes));
        return std::make_shared<ReportExprNode>();
    }

    void skipSpace()
    {
        while (mPos < mText.size() && mText.at(mPos).isSpace())
            ++mPos;
    }

    bool accept(const QString &token)
    {
        skipSpace();
        // Tokens match case-insensitively, so AND, And and and are the same operator.
        if (QStringView(mText).mid(mPos, token.size()).compare(token, Qt::CaseInsensitive) != 0)
            return false;
        // A keyword must not run into an identifier.
        if (token.at(0).isLetter() && mPos + token.size() < mText.size()) {
            const QChar next = mText.at(mPos + token.size());
            if (next.isLetterOrNumber() || next == QLatin1Char('_'))
                return false;
        }
        mPos += token.size();
        return true;
    }

    void expect(const QString &token)
    {
        if (!accept(token))
            fail(QStringLiteral("brak „%1”").arg(token));
    }

    std::shared_ptr<ReportExprNode> binary(const QString &op, std::shared_ptr<ReportExprNode> a,
                                           std::shared_ptr<ReportExprNode> b)
    {
        auto n = node();
        n->kind = ReportExprNode::Kind::Binary;
        n->name = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Operands of one level joined by its operators, left to right: one node for the whole chain.
    template <class Operand> std::shared_ptr<ReportExprNode> parseChain(const QStringList &ops, Operand operand)
    {
        // The chain node is made only when a second operand appears, so a lone operand comes back
        // as itself. Example: 10 - 3 - 2 becomes one Chain with args 10, 3, 2 and ops -, -.
        auto first = (this->*operand)();
        std::shared_ptr<ReportExprNode> chain;
        for (;;) {
            // Operators are tried in list order, and the first that matches wins.
            const auto op = std::find_if(ops.begin(), ops.end(), [this](const QString &o) { return accept(o); });
            if (op == ops.end())
                return chain ? chain : first;
            if (!chain) {
                chain = node();
                chain->kind = ReportExprNode::Kind::Chain;
                chain->args.push_back(std::move(first));
            }
            chain->ops.append(*op);
            chain->args.push_back((this->*operand)());
        }
    }

    // Lowest level: or binds looser than and, which binds looser than not, comparisons, + - &, * /
    // and unary minus. Only this level, not and unary minus open a Nest, and every bracket and
    // call argument comes back through here.
    std::shared_ptr<ReportExprNode> parseOr()
    {
        const Nest nest(*this);
        static const QStringList ops = {QStringLiteral("or")};
        return parseChain(ops, &Parser::parseAnd);
    }

    std::shared_ptr<ReportExprNode> parseAnd()
    {
        static const QStringList ops = {QStringLiteral("and")};
        return parseChain(ops, &Parser::parseNot);
    }

    std::shared_ptr<ReportExprNode> parseNot()
    {
        if (accept(QStringLiteral("not"))) {
            const Nest nest(*this);
            auto n = node();
            n->kind = ReportExprNode::Kind::Not;
            n->args = {parseNot()};
            return n;
        }
        return parseCompare();
    }

    // At most one comparison: a second one, as in a < b < c, is left unread, and the parse then
    // fails on it.
    std::shared_ptr<ReportExprNode> parseCompare()
    {
        auto left = parseAdditive();
        // Two-character operators come first, so <= is not read as < followed by =.
        static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                        QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">")};
        for (const QString &op : ops) {
            if (accept(op))
                return binary(op, left, parseAdditive());
        }
        return left;
    }

    std::shared_ptr<ReportExprNode> parseAdditive()
    {
        static const QStringList ops = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("&")};
        return parseChain(ops, &Parser::parseMultiplicative);
    }

    std::shared_ptr<ReportExprNode> parseMultiplicative()
    {
        static const QStringList ops = {QStringLiteral("*"), QStringLiteral("/")};
        return parseChain(ops, &Parser::parseUnary);
    }

    std::shared_ptr<ReportExprNode> parseUnary()
    {
        // Example: --5 nests two Negate nodes, each taking a level of nesting.
        if (accept(QStringLiteral("-"))) {
            const Nest nest(*this);
            auto n = node();
            n->kind = ReportExprNode::Kind::Negate;
            n->args = {parseUnary()};
            return n;
        }
        return parsePrimary();
    }

    QString identifier()
    {
        skipSpace();
        const int start = mPos;
        while (mPos < mText.size() && (mText.at(mPos).isLetterOrNumber() || mText.at(mPos) == QLatin1Char('_')))
            ++mPos;
        // An empty name means the character here cannot start one: "a + )" fails on ")", and a ":"
        // or "@" at the very end is an incomplete expression.
        if (mPos == start)
            fail(mPos < mText.size() ? QStringLiteral("nieoczekiwany znak „%1”").arg(mText.at(mPos))
                                     : QStringLiteral("niepełne wyrażenie"));
        return mText.mid(start, mPos - start);
    }

    std::shared_ptr<ReportExprNode> parsePrimary()
    {
        skipSpace();
        if (mPos >= mText.size())
            fail(QStringLiteral("niepełne wyrażenie"));
        auto node = this->node();
        const QChar c = mText.at(mPos);
        if (c == QLatin1Char('(')) {
            ++mPos;
            // A bracketed expression leaves no node of its own; grouping lives only in the tree's
            // shape.
            auto inner = parseOr();
            expect(QStringLiteral(")"));
            return inner;
        }
        if (c.isDigit()) {
            const int start = mPos;
            // Digits and dots only: with a dot the literal is a double, otherwise a qlonglong.
            // There is no sign, so "-5" is Negate over 5.
            while (mPos < mText.size() && (mText.at(mPos).isDigit() || mText.at(mPos) == QLatin1Char('.')))
                ++mPos;
            const QString digits = mText.mid(start, mPos - start);
            node->value = digits.contains(QLatin1Char('.')) ? QVariant(digits.toDouble()) : QVariant(digits.toLongLong());
            return node;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            ++mPos;
            for (;;) {
                if (mPos >= mText.size())
                    fail(QStringLiteral("niezamknięty tekst"));
                if (mText.at(mPos) == QLatin1Char('\'')) {
                    // Two quotes inside a text stand for one: 'it''s' reads as it's.
                    if (mPos + 1 < mText.size() && mText.at(mPos + 1) == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        mPos += 2;
                        continue;
                    }
                    ++mPos;
                    break;
                }
                s += mText.at(mPos++);
            }
            node->value = s;
            return node;
        }
        // :name reads a report parameter and @name a formula; formula names are collected as
        // written, repeats included.
        if (c == QLatin1Char(':')) {
            ++mPos;
            node->kind = ReportExprNode::Kind::Parameter;
            node->name = identifier();
            return node;
        }
        if (c == QLatin1Char('@')) {
            ++mPos;
            node->kind = ReportExprNode::Kind::Formula;
            node->name = identifier();
            formulas.append(node->name);
            return node;
        }
        const QString name = identifier();
        skipSpace();
        // A name followed by ( is a function call; function names are matched in lower case.
        if (mPos < mText.size() && mText.at(mPos) == QLatin1Char('(')) {
            ++mPos;
            std::vector<std::shared_ptr<ReportExprNode>> args;
            if (!accept(QStringLiteral(")"))) {
                do {
                    args.push_back(parseOr());
                } while (accept(QStringLiteral(",")));
                expect(QStringLiteral(")"));
            }
            return call(name.toLower(), std::move(args));
        }
        // source.name reads a field of another data source; a bare name becomes a Field with an
        // empty source.
        if (mPos < mText.size() && mText.at(mPos) == QLatin1Char('.')) {
            ++mPos;
            node->kind = ReportExprNode::Kind::Field;
            node->source = name;
            node->name = identifier();
            return node;
        }
        // true, false and null are recognised in any letter case; null is a Literal with an
        // invalid value.
        if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            node->value = true;
            return node;
        }
        if (name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            node->value = false;
            return node;
        }
        if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return node;
        if (specialNames.contains(name)) {
            node->kind = ReportExprNode::Kind::Special;
            node->name = name;
            if (name == QLatin1String("PageCount"))
                usesPageCount = true;
            return node;
        }
        node->kind = ReportExprNode::Kind::Field;
        node->name = name;
        return node;
    }

    std::shared_ptr<ReportExprNode> call(const QString &name, std::vector<std::shared_ptr<ReportExprNode>> args)
    {
        // Allowed argument counts as minimum and maximum; number takes an optional count of
        // decimals.
        static const QMap<QString, std::pair<int, int>> arity = {
            {QStringLiteral("iif"), {3, 3}},      {QStringLiteral("date"), {1, 1}},
            {QStringLiteral("today"), {0, 0}},    {QStringLiteral("text"), {1, 1}},
            {QStringLiteral("number"), {1, 2}},   {QStringLiteral("upper"), {1, 1}},
            {QStringLiteral("isnull"), {1, 1}},   {QStringLiteral("coalesce"), {2, 2}},
            {QStringLiteral("sum"), {1, 1}},      {QStringLiteral("count"), {0, 0}},
            {QStringLiteral("min"), {1, 1}},      {QStringLiteral("max"), {1, 1}},
            {QStringLiteral("daynumber"), {1, 1}}};
        const auto it = arity.constFind(name);
        if (it == arity.constEnd())
            fail(QStringLiteral("nieznana funkcja %1").arg(name));
        if (int(args.size()) < it->first || int(args.size()) > it->second)
            fail(QStringLiteral("zła liczba argumentów funkcji %1").arg(name));
        auto node = this->node();
        node->name = name;
        node->args = std::move(args);
        using F = ReportExpression::Aggregate::Function;
        static const QMap<QString, F> aggregateFunctions = {{QStringLiteral("sum"), F::Sum},
                                                            {QStringLiteral("count"), F::Count},
                                                            {QStringLiteral("min"), F::Min},
                                                            {QStringLiteral("max"), F::Max}};
        const auto agg = aggregateFunctions.constFind(name);
        if (agg != aggregateFunctions.constEnd()) {
            node->kind = ReportExprNode::Kind::Aggregate;
            // Each aggregate takes the next id from the shared counter. Aggregate keeps a raw
            // pointer to its argument node, which is owned by this node's args, or null for
            // count().
            node->aggregateId = (*mNextAggregate)++;
            aggregates.push_back({node->aggregateId, agg.value(), node->args.empty() ? nullptr : node->args[0].get()});
        } else {
            node->kind = ReportExprNode::Kind::Call;
        }
        return node;
    }

    // A reference to the caller's text, which compile keeps alive for the whole parse.
    const QString &mText;
    int mPos = 0;
    int mDepth = 0;
    int mNodes = 0;
    int *mNextAggregate;
};

// + adds only when both sides convert to numbers and at least one is already a number; otherwise
// it joins texts like &: 2 + '3' gives 5, and '2' + '3' gives "23". -, * and / also accept two
// numeric texts: '7' - '2' gives 5. A side that does not convert, or division by zero, gives null.
QVariant arithmetic(const QString &op, const QVariant &a, const QVariant &b)
{
    double x = 0, y = 0;
    const bool numbers = toNumber(a, &x) && toNumber(b, &y) && (isNumeric(a) || isNumeric(b));
    if (op == QLatin1String("&") || (op == QLatin1String("+") && !numbers))
        return ReportExpression::displayText(a) + ReportExpression::displayText(b);
    if (!numbers) {
        if (!toNumber(a, &x) || !toNumber(b, &y))
            return QVariant();
    }
    if (op == QLatin1String("+"))
        return numberValue(x + y);
    if (op == QLatin1String("-"))
        return numberValue(x - y);
    if (op == QLatin1String("*"))
        return numberValue(x * y);
    if (y == 0)
        return QVariant();
    // Example: 7 / 2 gives 3.5, and 6 / 2 gives 3.
    return numberValue(x / y);
}

} // namespace

ReportExpression::ReportExpression() = default;
ReportExpression::~ReportExpression() = default;
ReportExpression::ReportExpression(ReportExpression &&) noexcept = default;
ReportExpression &ReportExpression::operator=(ReportExpression &&) noexcept = default;

ReportExpression ReportExpression::compile(const QString &text, QString *error, int *nextAggregateId)
{
    // Without a shared counter, aggregate ids start at 0 for this expression alone.
    int localId = 0;
    Parser parser(text, nextAggregateId ? nextAggregateId : &localId);
    ReportExpression expression;
    expression.mRoot = parser.parse(error);
    // On a parse error the root is null, evaluate returns null, and no aggregates or formulas are
    // recorded.
    if (expression.mRoot) {
        expression.mAggregates = std::move(parser.aggregates);
        expression.mUsesPageCount = parser.usesPageCount;
        expression.mFormulas = std::move(parser.formulas);
    }
    return expression;
}

QVariant ReportExpression::evaluate(const ReportEvalContext &context) const
{
    return mRoot ? evaluateNode(mRoot.get(), context) : QVariant();
}

QVariant ReportExpression::evaluateNode(const ReportExprNode *node, const ReportEvalContext &context)
{
    // Guards every node, so depth follows the tree's height and formula nesting, and steps count
    // every node visited.
    const EvaluationGuard guard;
    using K = ReportExprNode::Kind;
    switch (node->kind) {
    case K::Literal:
        return node->value;
    case K::Parameter:
        return context.parameter(node->name);
    case K::Formula:
        return context.formula(node->name);
    case K::Field:
        return context.field(node->source, node->name);
    case K::Special:
        return context.special(node->name);
    case K::Aggregate:
        return context.aggregate(node->aggregateId);
    case K::Negate: {
        double d = 0;
        // Minus of a value that does not convert to a number gives null; -'3' gives -3.
        return toNumber(evaluateNode(node->args[0].get(), context), &d) ? numberValue(-d) : QVariant();
    }
    case K::Not:
        return !truthOf(evaluateNode(node->args[0].get(), context));
    case K::Chain: {
        const QString &first = node->ops.front();
        if (first == QLatin1String("and") || first == QLatin1String("or")) {
            // One level's chain holds one of the two only; both stop at the first operand that
            // decides.
            const bool stopAt = first == QLatin1String("or");
            // Example: in a or b or c with b true, only a and b are evaluated and the result is
            // true; an and-chain stops at the first false. The result is always a bool.
            for (const auto &operand : node->args)
                if (truthOf(evaluateNode(operand.get(), context)) == stopAt)
                    return stopAt;
            return !stopAt;
        }
        // Arithmetic chains fold left to right: 10 - 3 - 2 is (10 - 3) - 2 = 5, and 'a' & 1 + 2 is
        // ('a' & 1) + 2 = "a12".
        QVariant value = evaluateNode(node->args.front().get(), context);
        for (size_t i = 1; i < node->args.size(); ++i)
            value = arithmetic(node->ops.at(qsizetype(i - 1)), value, evaluateNode(node->args[i].get(), context));
        return value;
    }
    case K::Binary: {
        const QString &op = node->name;
        const QVariant a = evaluateNode(node->args[0].get(), context);
        const QVariant b = evaluateNode(node->args[1].get(), context);
        if (op == QLatin1String("="))
            return compareValues(a, b) == 0;
        if (op == QLatin1String("<>"))
            return compareValues(a, b) != 0;
        if (op == QLatin1String("<"))
            return compareValues(a, b) < 0;
        if (op == QLatin1String(">"))
            return compareValues(a, b) > 0;
        if (op == QLatin1String("<="))
            return compareValues(a, b) <= 0;
        if (op == QLatin1String(">="))
            return compareValues(a, b) >= 0;
        return arithmetic(op, a, b);
    }
    case K::Call: {
        const QString &f = node->name;
        const auto arg = [&](int i) { return evaluateNode(node->args[size_t(i)].get(), context); };
        // Arguments are evaluated only through arg, so iif evaluates only the branch it returns,
        // and coalesce evaluates its second argument only when the first is null.
        if (f == QLatin1String("iif"))
            return truthOf(arg(0)) ? arg(1) : arg(2);
        if (f == QLatin1String("today"))
            return QDate::currentDate();
        if (f == QLatin1String("date")) {
            const QDate d = dateOf(arg(0));
            return d.isValid() ? QVariant(d) : QVariant();
        }
        if (f == QLatin1String("daynumber")) {
            const QDate d = dateOf(arg(0));
            // Example: date(1) is 29 December 1800, and daynumber of it gives 1.
            return d.isValid() ? QVariant(qlonglong(QDate(1800, 12, 28).daysTo(d))) : QVariant();
        }
        if (f == QLatin1String("text"))
            return displayText(arg(0));
        if (f == QLatin1String("upper"))
            return displayText(arg(0)).toUpper();
        if (f == QLatin1String("isnull")) {
            const QVariant v = arg(0);
            return !v.isValid() || v.isNull();
        }
        if (f == QLatin1String("coalesce")) {
            const QVariant v = arg(0);
            return (!v.isValid() || v.isNull()) ? arg(1) : v;
        }
        if (f == QLatin1String("number")) {
            double d = 0;
            // A value that is not a number gives an empty text, not null.
            if (!toNumber(arg(0), &d))
                return QString();
            // Example: a count of 2.7 gives 2 decimals, 50 gives 10, and a negative or non-numeric
            // count gives 0.
            double wanted = 0;
            if (node->args.size() > 1 && !toNumber(arg(1), &wanted))
                wanted = 0;
            // Read as a number before it is capped: a count beyond the range of int must not wrap.
            const int decimals = wanted >= maxDecimals ? maxDecimals : (wanted > 0 ? int(wanted) : 0);
            QLocale pl(QLocale::Polish, QLocale::Poland);
            // Polish formatting: a comma separates the decimals.
            return pl.toString(d, 'f', decimals);
        }
        return QVariant();
    }
    }
    return QVariant();
}

// Texts as the report prints them: Tak/Nie for bools, and dd.MM.yyyy for dates with any time
// dropped. Whole doubles print without decimals and other doubles with two decimals and a comma:
// 3.14159 gives "3,14", and 2.0 gives "2".
QString ReportExpression::displayText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Tak") : QStringLiteral("Nie");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::abs(d) < 9e15 && d == std::floor(d))
            return QString::number(qlonglong(d));
        QString s = QString::number(d, 'f', 2);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    default:
        return value.toString();
    }
}

// Splits text into alternating literal and expression parts: "Strona {PageNumber} z {PageCount}"
// gives "Strona ", PageNumber, " z ", PageCount. Doubled braces stand for one literal brace, and a
// lone } is kept as it is. Any error returns an empty template, with the message in error when it
// is given.
ReportTextTemplate ReportTextTemplate::compile(const QString &text, QString *error, int *nextAggregateId)
{
    ReportTextTemplate result;
    QString literal;
    int i = 0;
    int expressions = 0;
    // Adjacent literal characters gather into one part; flush ends that part before each
    // expression and at the end.
    const auto flush = [&]() {
        if (!literal.isEmpty()) {
            result.mParts.push_back({literal, nullptr});
            literal.clear();
        }
    };
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('{')) {
            literal += c;
            i += 2;
        } else if (c == QLatin1Char('}') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('}')) {
            literal += c;
            i += 2;
        } else if (c == QLatin1Char('{')) {
            // Find the closing brace outside quoted texts.
            int j = i + 1;
            bool quoted = false;
            // Quotes toggle a flag so that a } inside '…' does not close the expression: {iif(a,
            // '}', 'x')} is one expression.
            while (j < text.size() && (quoted || text.at(j) != QLatin1Char('}'))) {
                if (text.at(j) == QLatin1Char('\''))
                    quoted = !quoted;
                ++j;
            }
            if (j >= text.size()) {
                if (error)
                    *error = QStringLiteral("Niezamknięty nawias klamrowy w tekście „%1”").arg(shortened(text));
                return {};
            }
            // The limit counts expressions in this text only; ids from nextAggregateId keep
            // running across them.
            if (++expressions > maxExpressionsPerText) {
                if (error)
                    *error = QStringLiteral("Tekst „%1” zawiera zbyt wiele wyrażeń (najwyżej %2).")
                                 .arg(shortened(text))
                                 .arg(maxExpressionsPerText);
                return {};
            }
            auto expression = std::make_shared<ReportExpression>(
                ReportExpression::compile(text.mid(i + 1, j - i - 1), error, nextAggregateId));
            if (!expression->isValid())
                return {};
            flush();
            result.mParts.push_back({QString(), std::move(expression)});
            i = j + 1;
        } else {
            literal += c;
            ++i;
        }
    }
    flush();
    return result;
}

QString ReportTextTemplate::evaluate(const ReportEvalContext &context) const
{
    // A lone part is returned without building a new string.
    if (mParts.size() == 1)
        return mParts.front().expression ? ReportExpression::displayText(mParts.front().expression->evaluate(context))
                                         : mParts.front().literal;
    QString out;
    for (const Part &part : mParts)
        out += part.expression ? ReportExpression::displayText(part.expression->evaluate(context)) : part.literal;
    return out;
}

// True when any expression part mentions PageCount.
bool ReportTextTemplate::usesPageCount() const
{
    for (const Part &part : mParts)
        if (part.expression && part.expression->usesPageCount())
            return true;
    return false;
}

// Aggregates of all expression parts, in text order.
std::vector<ReportExpression::Aggregate> ReportTextTemplate::aggregates() const
{
    std::vector<ReportExpression::Aggregate> all;
    for (const Part &part : mParts)
        if (part.expression)
            all.insert(all.end(), part.expression->aggregates().begin(), part.expression->aggregates().end());
    return all;
}

} // namespace Spisarka
