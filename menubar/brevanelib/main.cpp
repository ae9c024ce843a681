// The status library built as a program of its own: prints the client
// identifier, then the status record's JSON text, one line each. It ends as
// the C functions do: a failure shows in the texts, and running out of
// memory ends it with "runtime: out of memory" and status 2.
#include "exported_texts.h"

#include <cstdio>

int main() {
    const std::string id = brevanelib::clientIdText();
    const std::string json = brevanelib::trayIconStatusText();
    std::fwrite(id.data(), 1, id.size(), stdout);
    std::fputc('\n', stdout);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
