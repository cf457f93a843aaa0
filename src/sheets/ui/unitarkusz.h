#pragma once
#include <QDialog>

namespace Spisarka {

// The sheet editor (caption "Arkusz inwentaryzacyjny"): one inventory sheet's header and elements.
class TfrmArkusz : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmArkusz(QWidget *owner = nullptr);

    bool EditMode = false;      // false for a new sheet
    bool NumberPending = false; // true while a new sheet is being prepared
    bool Editable = true;       // the sheet may be changed
    int SheetId = 0;            // ian_ianId

    // Fills the window; for a new sheet runs the generation first (Cancelled when the
    // generation dialog was not confirmed). Throws DbError.
    void PrepareSheet(bool &Cancelled);
};

} // namespace Spisarka
