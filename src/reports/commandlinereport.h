#pragma once
#include <QString>

namespace Spisarka {

class AppOptions;

// `spisarka --render-report TEMPLATE --param id=1 --pdf OUT.pdf`: renders one template to a PDF
// file without opening a window, on the database of settings.ini or, with --demo or without a
// configured connection, on the demo database of the program folder. Parameters not given on the
// command line that the print commands would fill (the company texts, the program's caption, the
// operator) get the values the program would pass.
class CommandLineReport
{
public:
    // Returns the process exit code; *message gets what to print (errors in Polish).
    static int run(const AppOptions &options, QString *message);
};

} // namespace Spisarka
