/*
 * Splits a server address into host and port at its last colon. It accepts either a plain host
 * with no colon of its own, or a host in square brackets followed directly by that colon. Every
 * rejection goes through unusable, which quotes the whole address in the failure text.
 */
#include "host_port.h"

#include <utility>

namespace brevanelib {

namespace {

// The failure text takes the form: address "<address>" followed by the reason, as in address "x"
// has no port.
common::Failure unusable(std::string_view address, std::string_view why) {
    std::string description = "address \"";
    description.append(address);
    description.append("\" ");
    description.append(why);
    return {std::move(description)};
}

} // namespace

common::Result<HostPort> splitHostPort(std::string_view address) {
    const std::size_t lastColon = address.rfind(':');
    // This also catches the empty address, so front() below always has a byte to read.
    if (lastColon == std::string_view::npos) {
        return unusable(address, "has no port");
    }
    std::string_view host;
    std::size_t firstAfterOpen = 0;  // where a '[' would be one too many
    std::size_t firstAfterClose = 0; // where a ']' would be one too many
    if (address.front() == '[') {
        const std::size_t close = address.find(']');
        if (close == std::string_view::npos) {
            return unusable(address, "lacks the closing ']'");
        }
        // For example, "[::1]:53" has close 4 and lastColon 5, so it passes. "[::1]:53:1" has a
        // colon right after ']' but a later last colon, so it has too many colons. "[::1]" has its
        // last colon inside the brackets, so it has no port.
        if (close + 1 != lastColon) {
            const bool colonFollows = close + 1 < address.size() && address[close + 1] == ':';
            return unusable(address, colonFollows ? "has too many colons" : "has no port");
        }
        host = address.substr(1, close - 1);
        firstAfterOpen = 1;
        firstAfterClose = close + 1;
    } else {
        host = address.substr(0, lastColon);
        if (host.find(':') != std::string_view::npos) {
            return unusable(address, "has too many colons (an IPv6 address needs square brackets)");
        }
    }
    // The offsets skip the one allowed '[' at 0 and the ']' at close. Unbracketed addresses keep
    // both offsets at 0, so any bracket there fails, as in "a]:1".
    if (address.find('[', firstAfterOpen) != std::string_view::npos) {
        return unusable(address, "has an unexpected '['");
    }
    if (address.find(']', firstAfterClose) != std::string_view::npos) {
        return unusable(address, "has an unexpected ']'");
    }
    const std::string_view port = address.substr(lastColon + 1);
    // ":53" passes with an empty host, but "host:" fails here.
    if (port.empty()) {
        return unusable(address, "has no port");
    }
    return HostPort{std::string(host), std::string(port)};
}

} // namespace brevanelib
