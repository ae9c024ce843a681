/*
 * Checks splitHostPort, which splits an address at its last colon into host and port and drops the
 * square brackets around an IPv6 host. It returns a result that tests false and carries a failure
 * description when the address is rejected. Each table row pairs an input with its host and port,
 * or with the exact error text.
 */
#include "host_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HostPort, SplitsAtTheLastColon) {
    struct Case {
        std::string address;
        std::string host;
        std::string port;
    };
    // These rows show that bracketed hosts lose their brackets and an empty host is accepted. A
    // port that is not a number, such as "domain", passes, and spaces around the address stay in
    // the parts.
    const std::vector<Case> cases{
        {"127.0.0.1:53", "127.0.0.1", "53"},
        {"localhost:5353", "localhost", "5353"},
        {"[::1]:53", "::1", "53"},
        {"[fe80::1%lo]:53", "fe80::1%lo", "53"},
        {":53", "", "53"},
        {"[]:53", "", "53"},
        {"host:domain", "host", "domain"},
        {" 127.0.0.1:53 ", " 127.0.0.1", "53 "}, // used exactly as read
    };
    for (const auto &c : cases) {
        const auto split = brevanelib::splitHostPort(c.address);
        ASSERT_TRUE(split) << c.address << ": " << split.failure().description;
        EXPECT_EQ(split->host, c.host) << c.address;
        EXPECT_EQ(split->port, c.port) << c.address;
    }
}

TEST(HostPort, RejectsAddressesWithoutAUsablePort) {
    struct Case {
        std::string address;
        std::string problem;
    };
    // A missing or empty port, a stray bracket and extra colons each get their own message. An
    // unbracketed IPv6 address such as "::1:53" also gets a hint about brackets.
    const std::vector<Case> cases{
        {"", R"(address "" has no port)"},
        {"127.0.0.1", R"(address "127.0.0.1" has no port)"},
        {"127.0.0.1:", R"(address "127.0.0.1:" has no port)"},
        {"[::1]", R"(address "[::1]" has no port)"},
        {"[::1]:", R"(address "[::1]:" has no port)"},
        {"[::1]x:53", R"(address "[::1]x:53" has no port)"},
        {"::1:53",
         R"(address "::1:53" has too many colons (an IPv6 address needs square brackets))"},
        {"[::1]:53:54", R"(address "[::1]:53:54" has too many colons)"},
        {"[::1:53", R"(address "[::1:53" lacks the closing ']')"},
        {"a[b:53", R"(address "a[b:53" has an unexpected '[')"},
        {"[a[b]:53", R"(address "[a[b]:53" has an unexpected '[')"},
        {"a]b:53", R"(address "a]b:53" has an unexpected ']')"},
    };
    for (const auto &c : cases) {
        const auto split = brevanelib::splitHostPort(c.address);
        ASSERT_FALSE(split) << c.address;
        EXPECT_EQ(split.failure().description, c.problem);
    }
}

} // namespace
