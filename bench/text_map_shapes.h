// Registration streams for the reader's benchmarks, each with "agentid" among
// its entries.
#pragma once

#include "record_stream.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace benchshapes {

using namespace testsupport::stream;

inline constexpr const char *kAgentId = "6f1c2a9e-3b47-4d85-9e0a-7c51d2f8b364";

// 200,001 entries of "key<n>" and 46 letters, about 11 MiB, like the file
// that Go's gob writes from a map of the same size. Go writes map keys in its
// random map order, so the keys are shuffled here too (fixed seed).
inline std::string registration() {
    std::mt19937_64 random(1);
    Entries entries;
    for (int i = 0; i < 200'000; ++i) {
        std::string value(46, 'a');
        for (char &c : value) {
            c = static_cast<char>('a' + random() % 26);
        }
        entries.emplace_back("key" + std::to_string(i), std::move(value));
    }
    entries.emplace_back("agentid", kAgentId);
    std::shuffle(entries.begin(), entries.end(), random);
    return textMapStream(entries);
}

// 5 million definitions of 5 bytes each (an empty definition record) ahead
// of the map, about 25 MB.
inline std::string manyDefinitions() {
    std::string stream;
    for (std::int64_t type = 100; type < 5'000'100; ++type) {
        stream += message(s(-type));
    }
    return stream + textMapStream({{"agentid", kAgentId}});
}

// 3 million distinct 3-byte keys with empty values, 5 bytes an entry, about
// 15 MB.
inline std::string manyEntries() {
    Entries entries;
    for (std::uint32_t i = 0; i < 3'000'000; ++i) {
        const char key[] = {static_cast<char>(i >> 16), static_cast<char>(i >> 8),
                            static_cast<char>(i)};
        entries.emplace_back(std::string(key, 3), "");
    }
    entries.emplace_back("agentid", kAgentId);
    return textMapStream(entries);
}

} // namespace benchshapes
