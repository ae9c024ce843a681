// Registration streams for the reader's benchmarks, each with "agentid" among
// its entries.
#pragma once

#include "colliding_keys.h"
#include "record_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace benchshapes {

using namespace testsupport::stream;

inline constexpr const char *kAgentId = "6f1c2a9e-3b47-4d85-9e0a-7c51d2f8b364";

inline std::string letters(std::mt19937_64 &random, std::size_t count) {
    std::string text(count, 'a');
    for (char &c : text) {
        c = static_cast<char>('a' + random() % 26);
    }
    return text;
}

// 200,001 entries of "key<n>" and 46 letters, about 11 MiB, like the file
// that Go's gob writes from a map of the same size. Go writes map keys in its
// random map order, so the keys are shuffled here too (fixed seed).
inline std::string registration() {
    std::mt19937_64 random(1);
    Entries entries;
    for (int i = 0; i < 200'000; ++i) {
        entries.emplace_back("key" + std::to_string(i), letters(random, 46));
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

// 200,000 keys of 8 bytes chosen to collide in the standard library's
// unkeyed hash, each with 8 letters, and "agentid" last.
inline std::string collidingKeys(std::size_t count = 200'000) {
    std::mt19937_64 random(2);
    Entries entries;
    for (std::string &key : testsupport::keysCollidingInStandardHash(count)) {
        entries.emplace_back(std::move(key), letters(random, 8));
    }
    entries.emplace_back("agentid", kAgentId);
    return textMapStream(entries);
}

// The same number of random keys of 8 bytes, the same values: the yardstick
// for the colliding ones.
inline std::string randomKeys(std::size_t count = 200'000) {
    std::mt19937_64 random(3);
    Entries entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t word = random();
        entries.emplace_back(std::string(reinterpret_cast<const char *>(&word), sizeof word),
                             letters(random, 8));
    }
    entries.emplace_back("agentid", kAgentId);
    return textMapStream(entries);
}

// Each number an empty definition message (5 or 6 bytes), then the map.
inline std::string definitionsOf(const std::vector<std::int32_t> &numbers) {
    std::string stream;
    for (const std::int32_t type : numbers) {
        stream += message(s(-type));
    }
    return stream + textMapStream({{"agentid", kAgentId}});
}

// 131,072 definitions whose numbers collide in the standard hash's low 12
// bits, about 0.8 MB; finding them takes about a second.
inline std::string collidingDefinitions() {
    return definitionsOf(testsupport::numbersCollidingInStandardHash(131'072, 12));
}

// As many definitions of distinct random numbers.
inline std::string randomDefinitions() {
    std::mt19937 random(4);
    std::uniform_int_distribution<std::int32_t> number(100, INT32_MAX);
    std::unordered_set<std::int32_t> seen;
    std::vector<std::int32_t> numbers;
    while (numbers.size() < 131'072) {
        if (const std::int32_t n = number(random); seen.insert(n).second) {
            numbers.push_back(n);
        }
    }
    return definitionsOf(numbers);
}

// `mebibytes` MiB of 2-byte entries that repeat one key (the empty key with
// the empty value), then "agentid": a map of two entries in a large stream.
inline std::string repeatedKey(std::size_t mebibytes) {
    const std::size_t repeats = mebibytes * 1024 * 1024 / 2;
    std::string body = s(65) + u(0) + u(repeats + 1);
    body.reserve(body.size() + 2 * repeats + 64);
    body.append(2 * repeats, '\0');
    body += entryBytes({{"agentid", kAgentId}});
    return message(mapDefinitionBody(65)) + message(body);
}

} // namespace benchshapes
