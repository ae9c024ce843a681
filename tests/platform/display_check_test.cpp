/*
 * Checks that platform::displayProblem explains why no display can be reached, and when it asks
 * the X server at all. Each case gives a four-field environment, the message expected back (empty
 * when nothing is reported) and whether the reachability probe must be asked about the
 * environment's display. Platforms other than X, such as "offscreen" or a list that ends in a
 * fallback, are left for Qt to deal with.
 */
#include "DisplayCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::DisplayEnvironment;

// The X server ":0" answers; every other name does not.
struct Case {
    const char *what;
    DisplayEnvironment environment;
    std::string problem;
    // True when the probe must be called exactly once, with the environment's display; false when
    // it must not be called at all.
    bool asksX;
};

TEST(DisplayCheck, SaysWhyNoDisplayCanBeReachedAndLeavesOtherPlatformsToQt) {
    const Case cases[] = {
        {"nothing set", {"", "", "", ""}, "neither DISPLAY nor WAYLAND_DISPLAY is set", false},
        {"X display answers", {"", ":0", "", ""}, "", true},
        {"X display silent", {"", ":7", "", ""}, "the X display \":7\" cannot be reached", true},
        {"X chosen with options",
         {"xcb:nomitshm", ":7", "", ""},
         "the X display \":7\" cannot be reached",
         true},
        {"X chosen, only Wayland named", {"xcb", "", "wayland-0", ""}, "DISPLAY is not set", false},
        {"Wayland session, Qt may choose Wayland", {"", ":7", "wayland-0", "wayland"}, "", false},
        {"Wayland named outside a Wayland session",
         {"", ":7", "wayland-0", "x11"},
         "the X display \":7\" cannot be reached",
         true},
        {"offscreen", {"offscreen", "", "", ""}, "", false},
        {"X, then a fallback Qt tries", {"xcb;offscreen", ":7", "", ""}, "", false},
    };
    for (const Case &c : cases) {
        // Holds every name the probe was asked for, in order, so an unwanted or repeated probe
        // fails the check.
        std::vector<std::string> asked;
        const std::string problem =
            platform::displayProblem(c.environment, [&asked](const std::string &name) {
                asked.push_back(name);
                // Only ":0" counts as reachable, so ":7" shows the failure message.
                return name == ":0";
            });
        EXPECT_EQ(problem, c.problem) << c.what;
        EXPECT_EQ(asked, c.asksX ? std::vector<std::string>{c.environment.display}
                                 : std::vector<std::string>{})
            << c.what;
    }
}

} // namespace
