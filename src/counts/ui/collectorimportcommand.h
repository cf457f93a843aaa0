#pragma once
#include <QString>

namespace Spisarka {

class TfrmArkPomElem;

// The collector button of the count sheet editor: brings new readings in with the transfer of
// the collector type chosen on the page "Konfiguracja", then reads every waiting readings file
// into the editor's working copy and log. Settings are read from that page's controls at the
// moment of the click (their defaults when the page is not there).
class CollectorImportCommand
{
public:
    // Runs one import for the editor (the handler of AdvGlowButton7).
    static void run(TfrmArkPomElem &editor);

    // How long the reader program may take to start and to end (tests shorten the waits).
    static int readerStartTimeoutMs;
    static int readerFinishTimeoutMs;
    // How long a Windows CE collector may take to answer.
    static int deviceConnectTimeoutMs;
    // Imports of more lines than this show their progress.
    static constexpr int ProgressThreshold = 2000;

    static QString readingCaption() { return QStringLiteral("Czytanie danych z kolektora…"); }
};

} // namespace Spisarka
