// A stand-in for the collector maker's reader program, copied by the tests under the name
// "Data_Read.exe". It writes the readings file SPISARKA_FAKE_READER_FILE (when set) with the text
// of SPISARKA_FAKE_READER_TEXT and ends; with SPISARKA_FAKE_READER_MODE=hang it never ends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main()
{
    const char *file = std::getenv("SPISARKA_FAKE_READER_FILE");
    const char *text = std::getenv("SPISARKA_FAKE_READER_TEXT");
    const char *mode = std::getenv("SPISARKA_FAKE_READER_MODE");
    if (file && *file) {
        std::FILE *f = std::fopen(file, "wb");
        if (!f)
            return 1;
        if (text)
            std::fwrite(text, 1, std::strlen(text), f);
        std::fclose(f);
    }
    if (mode && std::strcmp(mode, "hang") == 0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}
