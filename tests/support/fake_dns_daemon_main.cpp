// A fake roaming-client DNS listener for end-to-end tests.
//
//   fake_dns_daemon [--address HOST] [--port N] [--empty] [STRING...]
//
// Answers every query with one TXT record holding the STRINGs (or, with
// --empty, with an empty answer section), echoing the query's identifier and
// question. Port 0, the default, picks a free port. The bound port is printed
// on the first line of standard output. A query that does not ask the status
// question alone is still answered, and named on standard error for the
// test to find. Runs until killed.
#include "dns_wire.h"
#include "fake_dns_daemon.h"
#include "question_check.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void usage(const char *problem) {
    std::fprintf(stderr,
                 "fake_dns_daemon: %s\n"
                 "usage: fake_dns_daemon [--address HOST] [--port N] [--empty] [STRING...]\n",
                 problem);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv) {
    std::string host = "127.0.0.1";
    long port = 0;
    bool empty = false;
    std::vector<std::string> strings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--address" || argument == "--port") {
            if (i + 1 == argc) {
                usage("option needs a value");
            }
            const std::string value = argv[++i];
            if (argument == "--address") {
                host = value;
                continue;
            }
            char *end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
                usage("--port needs a number from 0 to 65535");
            }
        } else if (argument == "--empty") {
            empty = true;
        } else if (argument.size() > 255) {
            usage("a TXT string holds at most 255 bytes");
        } else {
            strings.push_back(argument);
        }
    }

    try {
        testsupport::FakeDnsDaemon daemon(
            [&](std::string_view query) {
                if (const auto mismatch = testsupport::statusQuestionMismatch(query);
                    !mismatch.empty()) {
                    std::fprintf(stderr, "fake_dns_daemon: wrong query: %s\n", mismatch.c_str());
                }
                auto reply = testsupport::DnsReply::to(query);
                if (!empty) {
                    reply.answers.push_back(testsupport::txtRecord(strings));
                }
                return std::vector<std::string>{reply.wire()};
            },
            host, static_cast<std::uint16_t>(port));
        std::printf("%u\n", static_cast<unsigned>(daemon.port()));
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fake_dns_daemon: %s\n", error.what());
        return 1;
    }
}
