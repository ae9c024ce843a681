// Feeds arbitrary bytes to the registration stream reader.
#include "text_map_reader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    brevanelib::MemorySource source(std::string_view(reinterpret_cast<const char *>(data), size));
    brevanelib::TextMap map;
    static_cast<void>(brevanelib::readTextMap(source, map));
    return 0;
}
