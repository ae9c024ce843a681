// Reads a registration stream whose value message announces nearly 8 GiB
// but is backed by a few bytes, and reports the process's peak resident set.
// The reader must fail without reserving what the count claims.
#include "record_stream.h"
#include "text_map_reader.h"

#include <cstdio>
#include <sys/resource.h>

namespace {

long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main() {
    using namespace testsupport::stream;
    const std::string stream = message(mapDefinitionBody(65)) + u((std::uint64_t{1} << 33) - 1) +
                               mapValueBody(65, {{"agentid", "abc"}});
    const long before = peakRssKiB();
    brevanelib::MemorySource source(stream);
    brevanelib::TextMap map;
    const bool ok = brevanelib::readTextMap(source, map);
    const long after = peakRssKiB();
    std::printf("stream of %zu bytes announcing a body of 8 GiB - 1: %s\n", stream.size(),
                ok ? "read (unexpected)" : "failed");
    std::printf("peak RSS before reading: %ld KiB\n", before);
    std::printf("peak RSS after reading:  %ld KiB (target: under 12 MiB = 12288 KiB)\n", after);
    return !ok && after < 12L * 1024 ? 0 : 1;
}
