// The library's C interface. Nothing thrown inside may cross it.
#include "brevanelib.h"
#include "registration.h"
#include "result_block.h"
#include "status_query.h"

#include <new>
#include <string>

namespace {

template <typename Produce> char *exportText(Produce produce) noexcept {
    std::string text;
    try {
        text = produce();
    } catch (const std::bad_alloc &) {
        brevanelib::fatalError("runtime: out of memory");
    } catch (...) {
        brevanelib::fatalError("runtime: unexpected failure inside the status library");
    }
    return brevanelib::copyToResultBlock(text);
}

} // namespace

extern "C" char *trayIconStatus(void) {
    return exportText([] {
        auto record = brevanelib::trayIconStatusInner();
        // Encoding a record of texts and booleans cannot fail; should it ever,
        // the caller gets the empty text.
        return record.encoderError.empty() ? record.json : std::string();
    });
}

extern "C" char *clientID(void) {
    return exportText([] { return brevanelib::clientIdInner(); });
}
