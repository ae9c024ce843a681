// The status record handed to the tray application, and its JSON form.
#pragma once

#include "dns_message.h"

#include <string>
#include <string_view>

namespace brevanelib {

// "error" of the record when the daemon's answer section is empty.
inline constexpr std::string_view kNoResponseReceived = "No Response Received";

// Fields in the order of the JSON members. Texts are byte strings passed on
// exactly as received.
struct TrayStatusResponse {
    std::string Error;
    std::string Version;
    std::string Hostname;
    std::string LastApiSync;
    bool IsRunning = false;
    bool IsEncrypted = false;
    bool AllowRemoteDiagnostics = false;
    bool AllowSharingDiagnostics = false;
};

// Sets the field whose key begins the answer string `text` (a TXT
// character-string in presentation form), if any. Flags are true only for the
// exact rest "true".
void applyAnswerString(TrayStatusResponse &record, std::string_view text);

// The record of an accepted reply: "No Response Received" when its answer
// section is empty, else the fields its TXT strings set, in order.
TrayStatusResponse recordFromAnswer(const StatusAnswer &answer);

// The record as one compact JSON object with all eight members in order.
std::string encodeStatusRecord(const TrayStatusResponse &record);

} // namespace brevanelib
