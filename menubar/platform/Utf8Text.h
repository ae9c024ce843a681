// UTF-8 checks and repair for bytes that come from outside (C strings of the
// status library, network bodies, file names).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// `bytes` as UTF-8 text: well-formed sequences stay as they are, and each
// maximal ill-formed subpart becomes U+FFFD (EF BF BD), the way the Unicode
// standard recommends.
std::string repairUtf8(std::string_view bytes);

} // namespace platform
