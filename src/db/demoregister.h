#pragma once
#include <QString>
#include <QtGlobal>

namespace Spisarka {

// Writes an SQLite database file holding the ERP tables the program reads, filled with realistic
// Polish data. Deterministic: the same seed and asset count give the same file content.
class DemoRegister
{
public:
    static constexpr quint32 DefaultSeed = 20261212;
    // Creates (replaces) fileName, together with any journal files of the old one. Returns false
    // with a Polish *error on failure, the old file then left as it was; never leaves a
    // half-written file at fileName (written to a temporary file in the same folder, then renamed
    // over it).
    static bool create(const QString &fileName, int assetCount, quint32 seed = DefaultSeed, QString *error = nullptr);
};

} // namespace Spisarka
