#pragma once
#include <QGroupBox>

namespace Spisarka {

class DbGrid;
class SqlQuery;

// "Nadwyżki spoza arkusza" in the sheet editor: the assets counted on the sheet's count sheets
// that are not among its elements, with their summed quantity, shown below the elements so that
// the committee sees them before printing. Hidden while there are none.
class SurplusPanel : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int colNrInw = 0;
    static constexpr int colNazwa = 1;
    static constexpr int colIlosc = 2;
    static constexpr int colJm = 3;
    static constexpr int colArkuszPom = 4;

    explicit SurplusPanel(QWidget *parent = nullptr);

    // Reads the surplus of the sheet again; returns the number of assets. Throws DbError.
    int reload(const QString &kind, int sheetId);

    SqlQuery *rows() const { return mRows; }
    DbGrid *grid() const { return mGrid; }

private:
    SqlQuery *mRows;
    DbGrid *mGrid;
};

} // namespace Spisarka
