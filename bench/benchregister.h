#pragma once
#include "benchregistry.h"
#include "sheets/sheetgenerator.h"

#include <memory>

namespace Spisarka {
class Tdm;
class TfrmArkPomElem;
class TfrmArkusz;
}

namespace Spisarka::Bench {

// A sheet of every fixed asset: zero stocks and sold or scrapped cards included.
GenerationRequest wholeRegisterRequest();

// A demo register of `assets` assets made as `fileName` in the scratch folder, with the program's
// tables, the data module connected to it and one sheet of wholeRegisterRequest() current in the
// sheet list. Returns the sheet's id, or 0 after printing what failed after the bench's name.
int registerWithSheet(const Context &ctx, Tdm &data, int assets, const QString &fileName, const char *bench);

// The sheet editor as the register opens the sheet current in the list for editing, shown and
// painted; cancelled tells whether it refused to open.
std::unique_ptr<TfrmArkusz> openSheetEditor(bool *cancelled);

// The count sheet editor of a new count sheet of the sheet, prepared but not shown yet; null after
// printing why it did not open.
std::unique_ptr<TfrmArkPomElem> newCountSheetEditor(int sheetId, const char *bench);

} // namespace Spisarka::Bench
