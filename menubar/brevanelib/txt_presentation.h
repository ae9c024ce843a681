// The presentation form of a TXT character-string.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brevanelib {

// Printable ASCII stays, except that a quotation mark or backslash gets a
// backslash before it; every byte below 0x20 or above 0x7E becomes a
// backslash and its value as three decimal digits. The result is plain ASCII.
std::string presentationForm(std::span<const std::uint8_t> bytes);

} // namespace brevanelib
