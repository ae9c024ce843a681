// The fake daemon as GoogleTest tests use it: when it goes, the test fails
// if any query's question was not the status question, naming what the
// first of them asked. A test that sends such a query on purpose takes the
// mismatch first (takeMismatches).
#pragma once

#include "fake_dns_daemon.h"

#include <gtest/gtest.h>

namespace testsupport {

class CheckedDnsDaemon : public FakeDnsDaemon {
public:
    using FakeDnsDaemon::FakeDnsDaemon;
    ~CheckedDnsDaemon() {
        if (const auto mismatches = takeMismatches(); !mismatches.empty()) {
            ADD_FAILURE() << "the fake daemon at " << address() << ": " << mismatches.size()
                          << " queries did not ask the status question; the first: "
                          << mismatches.front();
        }
    }
};

} // namespace testsupport
