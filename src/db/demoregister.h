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
    // Creates (replaces) fileName. Returns false with a Polish *error on failure; never leaves a
    // half-written file at fileName (write to fileName + ".tmp" then rename).
    static bool create(const QString &fileName, int assetCount, quint32 seed = DefaultSeed, QString *error = nullptr);
};

} // namespace Spisarka
