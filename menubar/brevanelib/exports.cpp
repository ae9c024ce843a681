// The library's C interface. Nothing thrown inside may cross it: a failure
// becomes the result a caller already expects (a record with an "error", an
// empty identifier); only running out of memory ends the process.
#include "brevanelib.h"
#include "exported_texts.h"
#include "result_block.h"

extern "C" char *trayIconStatus(void) {
    return brevanelib::copyToResultBlock(brevanelib::trayIconStatusText());
}

extern "C" char *clientID(void) {
    return brevanelib::copyToResultBlock(brevanelib::clientIdText());
}
