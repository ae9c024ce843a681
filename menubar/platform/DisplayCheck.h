// Whether the application can reach a display, asked before Qt starts its
// platform plugin: the X11 plugin aborts the process when its display does
// not answer, where a clear word and exit status 1 are wanted.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The environment variables that choose and name the display.
struct DisplayEnvironment {
    std::string platform;       // QT_QPA_PLATFORM
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string sessionType;    // XDG_SESSION_TYPE

    static DisplayEnvironment current();
};

// Why the application cannot show itself (to follow "but "), or empty when
// it can. Only the X11 display is judged, by `xDisplayAnswers`: when Qt would
// try Wayland or any other platform first, that choice is left to Qt.
std::string displayProblem(const DisplayEnvironment &environment,
                           const std::function<bool(const std::string &)> &xDisplayAnswers);

// Whether the X server `name` accepts a connection.
bool xDisplayAnswers(const std::string &name);

} // namespace platform
