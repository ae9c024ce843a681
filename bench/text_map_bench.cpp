// Throughput of the registration stream reader on streams past 10 MiB, so
// bodies arrive in more than one piece: from memory and from a real file.
// Then keys and type numbers chosen to collide in the standard library's
// unkeyed hash, each beside random ones of the same count and shape.
#include "text_map_reader.h"
#include "text_map_shapes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using namespace benchshapes;

// About 24 MiB, nearly all of it one value.
const std::string &oneBigValue() {
    static const std::string stream = textMapStream(
        {{"agentid", kAgentId}, {"blob", std::string(std::size_t{24} * 1024 * 1024, 'x')}});
    return stream;
}

void readAll(benchmark::State &state, const std::string &stream, brevanelib::ByteSource &source) {
    brevanelib::TextMap map;
    if (!brevanelib::readTextMap(source, map) || map.find("agentid") != kAgentId) {
        state.SkipWithError("stream did not read");
    }
    benchmark::DoNotOptimize(map);
    state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(stream.size()));
}

void fromMemory(benchmark::State &state, const std::string &stream) {
    for (auto _ : state) {
        brevanelib::MemorySource source(stream);
        readAll(state, stream, source);
    }
}

// The file stays in the page cache after the first round, as a registration
// file read every few seconds would.
void fromFile(benchmark::State &state, const std::string &stream) {
    char path[] = "/tmp/text_map_bench-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 ||
        ::write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) {
        state.SkipWithError("cannot write the stream file");
        return;
    }
    ::close(fd);
    for (auto _ : state) {
        const int input = ::open(path, O_RDONLY | O_CLOEXEC);
        brevanelib::FileDescriptorSource source(input);
        readAll(state, stream, source);
        ::close(input);
    }
    ::unlink(path);
}

const std::string &registrationStream() {
    static const std::string stream = registration();
    return stream;
}

void BM_RegistrationFromMemory(benchmark::State &state) {
    fromMemory(state, registrationStream());
}
void BM_RegistrationFromFile(benchmark::State &state) {
    fromFile(state, registrationStream());
}
void BM_OneBigValueFromMemory(benchmark::State &state) {
    fromMemory(state, oneBigValue());
}
void BM_OneBigValueFromFile(benchmark::State &state) {
    fromFile(state, oneBigValue());
}

void BM_CollidingKeysFromMemory(benchmark::State &state) {
    static const std::string stream = collidingKeys(50'000);
    fromMemory(state, stream);
}
void BM_RandomKeysFromMemory(benchmark::State &state) {
    static const std::string stream = randomKeys(50'000);
    fromMemory(state, stream);
}
void BM_CollidingDefinitionsFromMemory(benchmark::State &state) {
    static const std::string stream = collidingDefinitions();
    fromMemory(state, stream);
}
void BM_RandomDefinitionsFromMemory(benchmark::State &state) {
    static const std::string stream = randomDefinitions();
    fromMemory(state, stream);
}

BENCHMARK(BM_RegistrationFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistrationFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBigValueFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBigValueFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollidingKeysFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomKeysFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollidingDefinitionsFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomDefinitionsFromMemory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
