// The status library built as a program of its own: prints the client
// identifier, then the status record's JSON text, one line each.
#include "registration.h"
#include "status_query.h"

#include <cstdio>

int main() {
    const std::string id = brevanelib::clientIdInner();
    const std::string json = brevanelib::trayIconStatusInner();
    std::fwrite(id.data(), 1, id.size(), stdout);
    std::fputc('\n', stdout);
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
