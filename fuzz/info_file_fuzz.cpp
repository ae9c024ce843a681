// Compares the bounded line reader, fed in short reads of varying size and
// from a real file descriptor, with a plain in-memory split of the same
// bytes, and the info-file record built from each.
//
// Input: the first byte b picks the read size, 1 + b * b bytes; in the rest,
// 0xFF n stands for n * 256 bytes 'x' (a literal 0xFF when n is 0), so that
// short inputs reach the 65,536-byte line limit.
#include "info_file.h"
#include "line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::string expand(const std::uint8_t *data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size) {
            const std::size_t count = data[++i];
            out.append(count == 0 ? 1 : count * 256, count == 0 ? '\xFF' : 'x');
        } else {
            out.push_back(static_cast<char>(data[i]));
        }
    }
    return out;
}

// The lines as the format defines them: at most 65,535 bytes before a line
// feed or the end; one carriage return before the line end dropped; the
// first line that is too long ends the file.
std::vector<std::string> referenceLines(std::string_view text) {
    const std::size_t longest = brevanelib::kLineBufferBytes - 1;
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        if (line.size() > longest) {
            break;
        }
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
    }
    return lines;
}

std::vector<std::string> chunkedLines(const std::string &text, std::size_t chunk) {
    std::size_t offset = 0;
    std::vector<std::string> lines;
    brevanelib::readLines(
        [&](char *buffer, std::size_t capacity) -> ssize_t {
            const std::size_t count = text.copy(buffer, std::min(chunk, capacity), offset);
            offset += count;
            return static_cast<ssize_t>(count);
        },
        [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

brevanelib::Configuration configurationFromFd(const std::string &text) {
    brevanelib::Configuration configuration;
    const int fd = ::memfd_create("info", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        std::abort();
    }
    brevanelib::readConfigurationLines(fd, configuration);
    ::close(fd);
    return configuration;
}

bool sameRecord(const brevanelib::Configuration &a, const brevanelib::Configuration &b) {
    return a.Address == b.Address && a.Version == b.Version && a.Hostname == b.Hostname &&
           a.LastUpdate == b.LastUpdate && a.AllowRemoteDiagnostics == b.AllowRemoteDiagnostics &&
           a.AllowSharingDiagnostics == b.AllowSharingDiagnostics;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk = 1 + static_cast<std::size_t>(data[0]) * data[0];
    const std::string text = expand(data + 1, size - 1);

    const std::vector<std::string> expected = referenceLines(text);
    if (chunkedLines(text, chunk) != expected) {
        std::abort();
    }
    brevanelib::Configuration reference;
    for (const auto &line : expected) {
        brevanelib::applyConfigurationLine(reference, line);
    }
    if (!sameRecord(configurationFromFd(text), reference)) {
        std::abort();
    }
    return 0;
}
