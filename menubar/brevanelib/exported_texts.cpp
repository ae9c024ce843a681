/*
 * Wraps the two inner producers in guardedText. A thrown status failure still yields a status
 * record whose error reads "status query failed: " followed by the failure's text, and a failed
 * client identifier yields an empty string.
 */
#include "exported_texts.h"

#include "guarded_text.h"
#include "registration.h"
#include "status_query.h"
#include "status_record.h"

namespace brevanelib {

std::string trayIconStatusText() noexcept {
    return guardedText([] { return trayIconStatusInner(); },
                       [](const char *what) {
                           TrayStatusResponse record;
                           record.Error = std::string("status query failed: ") + what;
                           return encodeStatusRecord(record);
                       });
}

std::string clientIdText() noexcept {
    return guardedText([] { return clientIdInner(); }, [](const char *) { return std::string(); });
}

} // namespace brevanelib
