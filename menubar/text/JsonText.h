// Pieces of compact JSON text, written the way the reporting service and the
// support tools already read it.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Named for the solidus, which the reporting side's serializer writes as "\/".
// `text` as a JSON string literal, quotes included: a quotation mark,
// backslash and solidus get a backslash before them ("\/"), control
// characters are escaped, and characters outside ASCII stay as their UTF-8
// bytes. Ill-formed UTF-8 in `text` is written as U+FFFD.
std::string jsonStringEscapingSolidus(std::string_view text);

} // namespace text
