/*
 * Escapes bytes into TXT presentation form. For example, byte 0x0A becomes \010 and byte 200
 * becomes \200.
 */
#include "txt_presentation.h"

namespace brevanelib {

std::string presentationForm(std::span<const std::uint8_t> bytes) {
    std::string out;
    // This reserves the minimum size; an escaped byte grows the string to two or four characters.
    out.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(byte));
        } else if (byte < 0x20 || byte > 0x7E) {
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + byte / 100));
            out.push_back(static_cast<char>('0' + byte / 10 % 10));
            out.push_back(static_cast<char>('0' + byte % 10));
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

} // namespace brevanelib
