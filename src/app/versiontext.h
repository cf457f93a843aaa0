#pragma once
#include <QString>

namespace Spisarka {

// " wer. " and the program's four-part version (major.minor.release.build), as the window
// title shows it after "Spisarka by KEV - ".
QString VersionText();

} // namespace Spisarka
