/*
 * Writes a grid's rows to an Excel file. toXls asks for a name, remembers it, derives the name
 * actually written with xlsExportFileName, runs writeXls and shows either the error or a
 * confirmation; writeXls applies the pending filter, takes the visible columns in visual order and
 * lets XlsWriter pull each cell from the dataset.
 */
#include "gridexport.h"

#include "busycursor.h"
#include "common/xlsfilename.h"
#include "common/xlswriter.h"
#include "db/dataset.h"
#include "dbgrid.h"
#include "messageservice.h"

#include <QDir>
#include <QHeaderView>

namespace Spisarka {

bool GridExport::toXls(DbGrid *grid, QWidget *parent)
{
    const QString chosen = messages().saveFileName(parent, QStringLiteral("Zapisz jako"), sLastChosenName,
                                                   QStringLiteral("Pliki MS Excel (*.xls)"));
    if (chosen.isEmpty())
        return false;
    // Remembered before writing, so even a failed export offers the same name next time.
    sLastChosenName = chosen;

    const QString fileName = xlsExportFileName(chosen);
    QString error;
    bool written = false;
    {
        // The inner scope ends busy before either message box is shown.
        const BusyCursor busy;
        written = writeXls(grid, fileName, &error);
    }
    if (!written) {
        messages().error(error, parent);
        return false;
    }
    messages().message(QStringLiteral("Zapisano plik ") + QDir::toNativeSeparators(fileName), QString(),
                       MessageService::Icon::None, QMessageBox::Ok, parent);
    return true;
}

bool GridExport::writeXls(DbGrid *grid, const QString &fileName, QString *errorText)
{
    // Text typed a moment ago counts: the file holds what the user sees the filter say.
    grid->applyFilterNow();

    const QHeaderView *header = grid->horizontalHeader();
    const DatasetModel *model = grid->model();
    QStringList captions;
    QList<int> columns;  // dataset column per written column, -1 for a field the rows lack
    // Visual order: a column dragged to the front is written first, and logicalIndex maps it back
    // to the model's column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        captions.append(model->headerData(logical, Qt::Horizontal).toString());
        columns.append(model->datasetColumn(logical));
    }

    const Dataset *ds = grid->dataset();
    XlsWriter writer;
    const bool ok = writer.write(fileName, captions, ds ? ds->recordCount() : 0, [&](int row, int column) {
        const int c = columns.at(column);
        // A written column without a dataset field gives an empty QVariant in every row.
        return c < 0 ? QVariant() : ds->cell(row, c);
    });
    if (!ok && errorText)
        *errorText = writer.errorString();
    return ok;
}

} // namespace Spisarka
