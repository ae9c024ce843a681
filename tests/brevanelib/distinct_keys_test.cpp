#include "distinct_keys.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// The estimate's standard error is 1.6 %: within a tenth of the truth it
// fails about once in a thousand million runs.
TEST(DistinctKeys, EstimatesTheDistinctKeysNotTheEntries) {
    const struct {
        const char *name;
        std::size_t distinct;
        std::size_t repeats;
    } cases[] = {
        {"none", 0, 0},
        {"one key many times", 1, 100'000},
        {"a few", 5, 3},
        {"a thousand, each twice", 1'000, 2},
        {"some thousands", 12'000, 1},
        {"many", 300'000, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        brevanelib::DistinctKeys keys;
        for (std::size_t round = 0; round < c.repeats; ++round) {
            for (std::size_t i = 0; i < c.distinct; ++i) {
                keys.add("key" + std::to_string(i));
            }
        }
        const auto estimate = static_cast<double>(keys.estimate());
        EXPECT_NEAR(estimate, static_cast<double>(c.distinct),
                    0.1 * static_cast<double>(c.distinct));
    }
}

} // namespace
