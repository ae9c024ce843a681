// What a run's children get of the application's descriptors while an upload
// is under way: standard input and the one output pipe, nothing else; the
// console-user program keeps the application's standard error.
#include "DiagnosticReportGenerator.h"
#include "descriptor_listing.h"
#include "network_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using diagnostic_report::executeShellCommand;
using diagnostic_report::getUsername;
using testsupport::DescriptorMap;
using testsupport::HttpsServer;
using testsupport::ServerRule;
using namespace std::chrono_literals;

// The server takes every request and never answers, so the client's
// connection stays open beside its other descriptors.
class ChildDescriptors : public testsupport::NetworkTest {
protected:
    void SetUp() override {
        upload_ = client_.start(
            network::HttpRequest{
                QUrl(QString::fromStdString(server_.baseUrl() + "/upload")), "POST", {}, "archive"},
            [](auto) {});
        ASSERT_NE(upload_, nullptr);
        ASSERT_EQ(server_.waitForRequests(1).size(), 1u);
    }

    HttpsServer server_{certificates_, {ServerRule{"", "", 200, {}, "", false, true}}};
    std::shared_ptr<network::HttpTask> upload_;
};

struct ChildCase {
    const char *name;
    // Runs the probe the way the run starts that child, writing to `listing`.
    std::function<void(const std::filesystem::path &listing)> run;
    bool errorOnThePipe;
};

TEST_F(ChildDescriptors, ChildrenGetStandardInputAndTheirPipeAlone) {
    const ChildCase cases[] = {
        {"script",
         [this](const std::filesystem::path &listing) {
             const auto script = folder_ / "script.sh";
             testsupport::writeFile(script,
                                    "exec '" DESCRIPTOR_PROBE "' '" + listing.string() + "'\n");
             executeShellCommand("/bin/sh", {script.string()});
         },
         true},
        {"console-user program",
         [](const std::filesystem::path &listing) {
             getUsername(DESCRIPTOR_PROBE, {listing.string()});
         },
         false},
    };
    for (const ChildCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto listing = folder_ / (std::string(c.name) + ".fds");
        c.run(listing);
        const DescriptorMap got = testsupport::readDescriptorListing(listing);

        const std::string pipe = got.contains(1) ? got.at(1) : "";
        EXPECT_EQ(pipe.rfind("pipe:", 0), 0u) << testsupport::describe(got);
        DescriptorMap expected{{1, pipe},
                               {2, c.errorOnThePipe ? pipe : testsupport::descriptorTarget(2)}};
        if (const std::string input = testsupport::descriptorTarget(0); !input.empty()) {
            expected[0] = input;
        }
        EXPECT_EQ(got, expected) << "the child had:\n" << testsupport::describe(got);
    }
}

} // namespace
