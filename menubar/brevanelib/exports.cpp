// The library's C interface. Nothing thrown inside may cross it: a failure
// becomes the result a caller already expects (a record with an "error", an
// empty identifier); only running out of memory ends the process.
#include "brevanelib.h"
#include "registration.h"
#include "result_block.h"
#include "status_query.h"
#include "status_record.h"

#include <exception>
#include <new>
#include <string>

namespace {

template <typename Produce, typename Fallback>
char *exportText(Produce produce, Fallback fallback) noexcept {
    std::string text;
    try {
        try {
            text = produce();
        } catch (const std::bad_alloc &) {
            throw;
        } catch (const std::exception &error) {
            text = fallback(error.what());
        } catch (...) {
            text = fallback("unknown failure");
        }
    } catch (...) {
        brevanelib::fatalError("runtime: out of memory");
    }
    return brevanelib::copyToResultBlock(text);
}

} // namespace

extern "C" char *trayIconStatus(void) {
    return exportText([] { return brevanelib::trayIconStatusInner(); },
                      [](const char *what) {
                          brevanelib::TrayStatusResponse record;
                          record.Error = std::string("status query failed: ") + what;
                          return brevanelib::encodeStatusRecord(record);
                      });
}

extern "C" char *clientID(void) {
    return exportText([] { return brevanelib::clientIdInner(); },
                      [](const char *) { return std::string(); });
}
