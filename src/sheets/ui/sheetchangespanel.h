#pragma once
#include <QWidget>

class QLabel;
class QToolButton;

namespace Spisarka {

class Dataset;
class DbGrid;

// The line of the sheet editor that tells whether counted quantities of a confirmed sheet were
// changed after its confirmation ("Zmiany po zatwierdzeniu: N"), with the list of those changes
// below it, shown and hidden by its button. Hidden for a sheet in the buffer.
class SheetChangesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SheetChangesPanel(QWidget *parent = nullptr);

    // The sheet to show; kind "1", "2" or "3". Reads its changes when it is confirmed. Throws
    // DbError.
    void showSheet(const QString &kind, int sheetId, bool confirmed);
    // Reads the changes again (after one was made). Throws DbError.
    void reload();

    int changeCount() const;

    QLabel *lblZmiany;
    QToolButton *btnZmiany;
    DbGrid *gridZmiany;

private:
    void showList(bool shown);

    Dataset *mChanges;
    QString mKind;
    int mSheetId = 0;
};

} // namespace Spisarka
