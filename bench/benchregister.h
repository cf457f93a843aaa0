#pragma once
#include "benchregistry.h"
#include "sheets/sheetgenerator.h"

namespace Spisarka {
class Tdm;
}

namespace Spisarka::Bench {

// A sheet of every fixed asset: zero stocks and sold or scrapped cards included.
GenerationRequest wholeRegisterRequest();

// A demo register of `assets` assets made as `fileName` in the scratch folder, with the program's
// tables, the data module connected to it and one sheet of wholeRegisterRequest() current in the
// sheet list. Returns the sheet's id, or 0 after printing what failed after the bench's name.
int registerWithSheet(const Context &ctx, Tdm &data, int assets, const QString &fileName, const char *bench);

} // namespace Spisarka::Bench
