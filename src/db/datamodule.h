#pragma once
#include "dbconnection.h"
#include "sqlquery.h"

#include <QObject>

namespace Spisarka {

// The data module: the one connection and the shared query objects every window uses.
// One instance, reached through dm(), created before any window and living for the whole run.
class Tdm : public QObject
{
    Q_OBJECT
public:
    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    static Tdm *instance();

    DbConnection ADConnection1;
    SqlQuery *ADQArkusze;     // the sheet list; its current row is the selected sheet
    SqlQuery *ADQtmp;         // scratch query for one-off statements
    SqlQuery *ADQtemp2;       // second scratch query, used while ADQtmp is being read
    SqlQuery *ADQElem;        // the elements of the sheet open in the sheet editor
    SqlQuery *ADQPomocnicze;  // the count sheets of the selected sheet
    SqlQuery *ADQArkPomElem;  // the elements of the count sheet open in its editor
    SqlQuery *ADQItems;       // the asset picker's list
    SqlQuery *usersADOQuery;  // the user administration list

    // Before an element row of the sheet editor is stored: difference = counted - book.
    static void ADQElemBeforePost(SqlQuery &query);

    const SqlDialect &dialect() const { return ADConnection1.dialect(); }

    // Opens the connection with the given name=value parameters (throws DbError).
    void connectWith(const QStringList &params);
};

inline Tdm &dm() { return *Tdm::instance(); }

} // namespace Spisarka
