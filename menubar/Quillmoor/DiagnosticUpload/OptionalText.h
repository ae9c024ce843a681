// How a looked-up value appears in the log: Optional("value") or nil.
#pragma once

#include <optional>
#include <string>

namespace diagnostic_upload {

// Optional("…") with the UTF-8 `text` between the quotes, a quotation mark or
// backslash preceded by a backslash, "\0", "\t", "\n", "\r" for those
// characters and \u{XX} (upper-case hex) for every other control character;
// "nil" when there is no text.
std::string optionalTextForm(const std::optional<std::string> &text);

} // namespace diagnostic_upload
