// JSON string literals written byte by byte, safe to embed in HTML and
// JavaScript and always well-formed UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace brevanelib {

// Appends `text` to `out` as a quoted JSON string that can stand inside an
// HTML script or JavaScript source as it is ("script-safe"). Quotation mark and
// backslash are escaped; line feed, carriage return and tab take their short
// escapes; other control bytes and < > & take \u00xx; well-formed UTF-8 is
// copied except U+2028 and U+2029, which are escaped; every byte that does not
// start a well-formed UTF-8 sequence becomes \ufffd.
void appendScriptSafeJsonString(std::string &out, std::string_view text);

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when its first byte does not start one (an empty text included).
std::size_t wellFormedUtf8Length(std::string_view text);

} // namespace brevanelib
