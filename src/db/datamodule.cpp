/*
 * Builds the one data module: a single connection, the named queries bound to it, the element
 * query's key, update table and pre-store hook, and the process-wide pointer that dm() follows.
 */
#include "datamodule.h"

namespace Spisarka {

namespace {
Tdm *gInstance = nullptr;
}

Tdm::Tdm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm"));
    // Every query is given the module's one connection, so connectWith reaches all of them.
    auto make = [this](const char *name) { return new SqlQuery(&ADConnection1, QString::fromLatin1(name), this); };
    ADQArkusze = make("ADQArkusze");
    ADQtmp = make("ADQtmp");
    ADQtemp2 = make("ADQtemp2");
    ADQElem = make("ADQElem");
    ADQPomocnicze = make("ADQPomocnicze");
    ADQArkPomElem = make("ADQArkPomElem");
    ADQItems = make("ADQItems");
    usersADOQuery = make("usersADOQuery");
    ADQArkusze->setKeyField(QStringLiteral("ian_ianId"));
    ADQElem->setKeyField(QStringLiteral("aie_aieId"));
    ADQElem->setUpdateTable(QStringLiteral("cdn.KEVInwArkuszeElem"));
    ADQElem->beforePost = &Tdm::ADQElemBeforePost;
    gInstance = this;
}

Tdm::~Tdm()
{
    // The pointer is cleared only if it still names this instance, so destroying an older module
    // leaves a newer one reachable.
    if (gInstance == this)
        gInstance = nullptr;
}

Tdm *Tdm::instance() { return gInstance; }

void Tdm::ADQElemBeforePost(SqlQuery &query)
{
    const double counted = query.asFloat(QStringLiteral("aie_IloscWgSpisu"));
    const double book = query.asFloat(QStringLiteral("aie_IloscBiezaca"));
    // The difference is rounded to a whole number: counted 5.6 and book 3 store 3.
    query.setFieldValue(QStringLiteral("aie_Roznica"), qRound(counted - book));
}

void Tdm::connectWith(const QStringList &params)
{
    // Disconnecting first lets the new parameters replace those of a connection that is already
    // open.
    ADConnection1.disconnect();
    ADConnection1.params() = params;
    ADConnection1.connect();
}

} // namespace Spisarka
