/*
 * Decides, from the display variables, whether Qt would use its X11 plugin and, if so, whether
 * that X server answers. It returns the reason as a string, or an empty one when there is nothing
 * to report.
 */
#include "DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// An unset variable reads as empty, so unset and empty are treated alike everywhere below.
std::string variable(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Qt reads QT_QPA_PLATFORM as platforms to try in turn, separated by ';',
// each with options after a ':'.
bool onlyX11(std::string_view platforms) {
    // Every entry's name before ':' must be "xcb". For example, "xcb:foo;xcb" gives true and
    // "xcb;wayland" fails at the second entry; a trailing ';' leaves an empty entry, so "xcb;"
    // gives false.
    while (true) {
        const std::size_t end = platforms.find(';');
        const std::string_view entry = platforms.substr(0, end);
        if (entry.substr(0, entry.find(':')) != "xcb") {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        platforms.remove_prefix(end + 1);
    }
}

} // namespace

DisplayEnvironment DisplayEnvironment::current() {
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY"),
            variable("XDG_SESSION_TYPE")};
}

std::string displayProblem(const DisplayEnvironment &environment,
                           const std::function<bool(const std::string &)> &xDisplayAnswers) {
    // A platform list naming anything but xcb leaves the choice and its failures to Qt.
    if (!environment.platform.empty() && !onlyX11(environment.platform)) {
        return {};
    }
    // Without a platform named, Qt may choose Wayland in a Wayland session.
    if (environment.platform.empty() && environment.sessionType == "wayland" &&
        !environment.waylandDisplay.empty()) {
        return {};
    }
    if (environment.display.empty()) {
        // DISPLAY is missing here; the message says whether a Wayland display was at least set.
        return environment.waylandDisplay.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                                                  : "DISPLAY is not set";
    }
    // The probe is a parameter; xDisplayAnswers below is the one that really connects.
    if (!xDisplayAnswers(environment.display)) {
        return "the X display \"" + environment.display + "\" cannot be reached";
    }
    return {};
}

bool xDisplayAnswers(const std::string &name) {
    // xcb_connect returns a connection object even when it fails, so the error is read from that
    // object and it is always disconnected.
    xcb_connection_t *connection = xcb_connect(name.c_str(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace platform
