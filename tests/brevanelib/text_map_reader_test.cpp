#include "text_map_reader.h"

#include "colliding_keys.h"
#include "definition_table.h"
#include "record_stream.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using brevanelib::ByteSource;
using brevanelib::MemorySource;
using brevanelib::TextMap;
using namespace testsupport::stream;

// The registration stream with the one entry "agentid" -> "abc", as the daemon
// writes it: the map defined as type 65, then its value.
const std::string kExampleDefinition = hex("0E FF 81 04 01 02 FF 82 00 01 0C 01 0C 00 00");
const std::string kExampleValue = hex("10 FF 82 00 01 07 61 67 65 6E 74 69 64 03 61 62 63");
const std::string kExample = kExampleDefinition + kExampleValue;

// What a read map is compared with.
using Expected = std::map<std::string, std::string>;

Expected entriesOf(const TextMap &map) {
    Expected entries;
    map.forEach([&](std::string_view key, std::string_view value) {
        EXPECT_TRUE(entries.emplace(key, value).second) << "key twice: " << key;
    });
    EXPECT_EQ(entries.size(), map.size());
    return entries;
}

const Expected kAbc{{"agentid", "abc"}};
constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;

// Hands out one byte per read, like a slow pipe.
class TrickleSource : public ByteSource {
public:
    explicit TrickleSource(std::string_view bytes) : inner_(bytes) {}
    std::size_t read(std::uint8_t *buffer, std::size_t size) override {
        return size == 0 ? 0 : inner_.read(buffer, 1);
    }

private:
    MemorySource inner_;
};

struct Outcome {
    bool ok;
    TextMap map;
};

Outcome readFromMemory(std::string_view stream) {
    MemorySource source(stream);
    Outcome outcome{};
    outcome.ok = brevanelib::readTextMap(source, outcome.map);
    return outcome;
}

struct Case {
    const char *name;
    std::string stream;
    bool ok;
    Expected map;
};

// Value messages of type 65 with hand-made bodies.
std::string value(std::string_view afterHead) {
    return message(s(65) + std::string(afterHead));
}

std::string valueWithCount(std::uint64_t count, const Entries &entries) {
    return value(u(0) + u(count) + entryBytes(entries));
}

const std::string kMap65 = message(mapDefinitionBody(65));
const std::string kAbcValue = message(mapValueBody(65, {{"agentid", "abc"}}));

// A definition of 65 as a map from text to text, without common part, whose
// map definition is followed by `extra` fields of the definition record.
std::string mapDefinitionWith(std::string_view extra) {
    return message(s(-65) + u(4) + u(2) + s(6) + u(1) + s(6) + u(0) + std::string(extra) + u(0));
}

// A definition of 70 whose record definition carries the field list `list`.
std::string recordDefinitionWithList(std::string_view list) {
    return message(s(-70) + u(3) + u(2) + std::string(list));
}

std::vector<Case> streamCases() {
    const std::uint64_t twoTo30 = std::uint64_t{1} << 30;
    const std::uint64_t twoTo33 = std::uint64_t{1} << 33;
    return {
        {"WorkedExample", kExample, true, kAbc},
        {"DefinitionWithoutClosingZeros",
         hex("0C FF 81 04 01 02 FF 82 00 01 0C 01 0C") + kExampleValue, true, kAbc},
        {"NamedMap",
         message(s(-65) + u(4) + u(1) + u(1) + text("Registration") + u(1) + s(65) + u(0) + u(1) +
                 s(6) + u(1) + s(6)) +
             kAbcValue,
         true, kAbc},
        {"EmptyNameWrittenOut",
         message(s(-65) + u(4) + u(1) + u(1) + text("") + u(1) + s(65) + u(0) + u(1) + s(6) + u(1) +
                 s(6) + u(0) + u(0)) +
             kAbcValue,
         true, kAbc},
        {"NoCommonPart", message(s(-65) + hex("04 02 0C 01 0C 00 00")) + kAbcValue, true, kAbc},
        {"CommonPartTypeNumberIsNotCompared",
         message(s(-65) + u(4) + u(1) + u(2) + s(999) + u(0) + u(1) + s(6) + u(1) + s(6)) +
             kAbcValue,
         true, kAbc},
        {"LeadingZeroBytes",
         kExampleDefinition + hex("FE 00 1F FE 00 82 F8 00 00 00 00 00 00 00 00 FE 00 01") +
             hex("FF 07") + "agentid" + hex("FD 00 00 03") + "abc",
         true, kAbc},
        {"TypeNumber64", textMapStream({{"agentid", "abc"}}, 64), true, kAbc},
        {"TypeNumber63", textMapStream({{"agentid", "abc"}}, 63), false, {}},
        {"DefinitionOfPredefinedText", message(mapDefinitionBody(6)) + kAbcValue, false, {}},
        {"SameNumberDefinedTwice", kMap65 + kMap65 + kAbcValue, false, {}},
        {"FurtherDefinitionsMakeNoDifference",
         // an array of 6 of length 3, a named list, a record with two fields,
         // a map from text to 2, and a custom encoding, then the map itself
         message(s(-64) + u(1) + u(2) + s(6) + u(1) + s(3)) +
             message(s(-66) + u(2) + u(1) + u(1) + text("names") + u(0) + u(1) + s(6)) +
             message(s(-67) + u(3) + u(2) + u(2) + u(1) + text("a") + u(1) + s(6) + u(0) + u(2) +
                     s(2) + u(0)) +
             message(s(-68) + u(4) + u(2) + s(6) + u(1) + s(2)) + message(s(-69) + u(5) + u(0)) +
             kMap65 + kAbcValue,
         true, kAbc},
        {"ValueOfAnotherMapKind",
         message(s(-68) + u(4) + u(2) + s(6) + u(1) + s(2)) + kMap65 +
             message(mapValueBody(68, {{"agentid", "abc"}})),
         false,
         {}},
        {"ArrayBesideTheMap",
         message(s(-65) + u(1) + u(2) + s(6) + u(0) + u(3) + u(2) + s(6) + u(1) + s(6)) + kAbcValue,
         true, kAbc},
        {"CustomEncodingFirstKindBesideTheMap",
         mapDefinitionWith(u(1) + u(0)) + kAbcValue,
         false,
         {}},
        {"CustomEncodingSecondKindBesideTheMap",
         mapDefinitionWith(u(2) + u(0)) + kAbcValue,
         false,
         {}},
        {"CustomEncodingThirdKindBesideTheMap",
         mapDefinitionWith(u(3) + u(0)) + kAbcValue,
         false,
         {}},
        {"ValueFirst", kAbcValue, false, {}},
        {"ValueOfBareText", kMap65 + message(mapValueBody(6, {{"agentid", "abc"}})), false, {}},
        {"ElementType8", message(mapDefinitionBody(65, 6, 8)) + kAbcValue, false, {}},
        {"KeyType5", message(mapDefinitionBody(65, 5, 6)) + kAbcValue, false, {}},
        {"MapWithoutKeyType", message(s(-65) + hex("04 03 0C 00 00")) + kAbcValue, false, {}},
        {"ExtraZeroAfterDefinition", message(mapDefinitionBody(65) + u(0)) + kAbcValue, false, {}},
        {"CountTwoWithOneEntry", kMap65 + valueWithCount(2, {{"agentid", "abc"}}), false, kAbc},
        {"KeyRunsPastTheEnd",
         kMap65 + value(u(0) + u(2) + entryBytes({{"agentid", "abc"}}) + u(9) + "agent"), false,
         kAbc},
        {"ValueMissing",
         kMap65 + value(u(0) + u(2) + entryBytes({{"agentid", "abc"}}) + text("other")), false,
         kAbc},
        {"CutOneByteBeforeTheEnd", kExample.substr(0, kExample.size() - 1), false, {}},
        {"DuplicateKeysKeepTheLast",
         kMap65 + message(mapValueBody(65, {{"agentid", "old"}, {"agentid", "new"}})),
         true,
         {{"agentid", "new"}}},
        {"BytesAfterTheLastEntry",
         kMap65 + value(u(0) + u(1) + entryBytes({{"agentid", "abc"}}) + hex("80 FF 00")), true,
         kAbc},
        {"MessagesAfterTheValue", kExample + kAbcValue + hex("80 01 02"), true, kAbc},
        {"BytesStoredUnchanged",
         textMapStream({{"agentid", std::string("a\0b\xff\xc3(", 6)}, {std::string("\0k", 2), ""}}),
         true,
         {{"agentid", std::string("a\0b\xff\xc3(", 6)}, {std::string("\0k", 2), ""}}},
        {"CountZero", kMap65 + valueWithCount(0, {}), true, {}},
        {"CountTwoTo63",
         kMap65 + valueWithCount(std::uint64_t{1} << 63, {{"agentid", "abc"}}),
         true,
         {}},
        {"CountAllOnes", kMap65 + valueWithCount(UINT64_MAX, {{"agentid", "abc"}}), true, {}},
        {"ValueDeltaNotZero",
         kMap65 + value(u(1) + u(1) + entryBytes({{"agentid", "abc"}})),
         false,
         {}},
        {"ValueDeltaZeroWithLeadingZeros",
         kMap65 + value(hex("FF 00") + u(1) + entryBytes({{"agentid", "abc"}})), true, kAbc},
        {"HeadNumberUsesLow32Bits",
         message(s(-65 - kTwoTo32) + mapDefinitionBody(65).substr(2)) +
             message(mapValueBody(65 - 5 * kTwoTo32, {{"agentid", "abc"}})),
         true, kAbc},
        {"DefinitionOfInt32Min", message(s(INT32_MIN) + u(0)) + kMap65 + kAbcValue, false, {}},
        {"EmptyBody", kMap65 + hex("00") + kAbcValue, false, {}},
        {"ByteCountAnnouncing8GiB", kMap65 + u(twoTo33 - 1) + kAbcValue, false, {}},
        {"MalformedFirstByteOfCount", hex("80") + kExample, false, {}},
        {"MalformedHead",
         message(hex("F7") + mapDefinitionBody(65).substr(2)) + kAbcValue,
         false,
         {}},
        {"MalformedEntryCount", kMap65 + value(u(0) + hex("80")), false, {}},
        {"EntryCountRunsPastTheEnd", kMap65 + value(u(0) + hex("FE 01")), false, {}},
        {"LastFieldOfDefinition", message(s(-64) + u(7) + u(0)) + kMap65 + kAbcValue, true, kAbc},
        {"FieldBeyondDefinition", message(s(-65) + u(8) + u(0)) + kMap65 + kAbcValue, false, {}},
        {"HugeFieldDelta", message(s(-65) + u(UINT64_MAX)) + kMap65 + kAbcValue, false, {}},
        {"FieldBeyondCommonPart",
         message(s(-65) + u(4) + u(1) + u(3) + s(65) + u(0) + u(1) + s(6) + u(1) + s(6)) +
             kAbcValue,
         false,
         {}},
        // Type numbers that would read as 6 if cut to 32 bits.
        {"TypeNumberAboveInt32",
         message(mapDefinitionBody(65, 6 + kTwoTo32)) + kAbcValue,
         false,
         {}},
        {"TypeNumberBelowInt32",
         message(mapDefinitionBody(65, 6, 6 - kTwoTo32)) + kAbcValue,
         false,
         {}},
        {"TypeNumberInt32Min", message(s(-64) + u(2) + u(2) + s(INT32_MIN)) + kMap65 + kAbcValue,
         true, kAbc},
        {"NameLongerThanTheMessage",
         message(s(-64) + u(2) + u(1) + u(1) + u(40) + "short") + kMap65 + kAbcValue,
         false,
         {}},
        {"FieldListEmpty", recordDefinitionWithList(u(0)) + kMap65 + kAbcValue, true, kAbc},
        {"FieldListOfEmptyRecords",
         recordDefinitionWithList(u(2) + u(0) + u(0)) + kMap65 + kAbcValue, true, kAbc},
        {"FieldListWithoutBytesForItsElements",
         recordDefinitionWithList(u(1)) + kMap65 + kAbcValue,
         false,
         {}},
        {"FieldListCountAboveTwoTo30",
         recordDefinitionWithList(u(twoTo30 + 1) + u(0)) + kMap65 + kAbcValue,
         false,
         {}},
        {"FieldValueMissingAtTheEndOfTheMessage",
         message(s(-64) + u(1) + u(2)) + kMap65 + kAbcValue,
         false,
         {}},
    };
}

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class ReadTextMapCase : public testing::TestWithParam<Case> {};

TEST_P(ReadTextMapCase, FromMemory) {
    const Case &c = GetParam();
    const Outcome outcome = readFromMemory(c.stream);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(entriesOf(outcome.map), c.map);
}

TEST_P(ReadTextMapCase, OneByteAtATime) {
    const Case &c = GetParam();
    TrickleSource source(c.stream);
    TextMap map;
    EXPECT_EQ(brevanelib::readTextMap(source, map), c.ok);
    EXPECT_EQ(entriesOf(map), c.map);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReadTextMapCase, testing::ValuesIn(streamCases()),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

TEST(ReadTextMap, EveryPrefixOfTheExampleFailsWithoutEntries) {
    for (std::size_t length = 0; length < kExample.size(); ++length) {
        SCOPED_TRACE("prefix of " + std::to_string(length) + " bytes");
        const Outcome outcome = readFromMemory(std::string_view(kExample).substr(0, length));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.map.empty());
    }
}

// What `source` still holds.
std::string rest(ByteSource &source) {
    std::string bytes(64, '\0');
    bytes.resize(source.read(reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size()));
    return bytes;
}

TEST(ReadTextMap, LeavesWhatFollowsTheValueMessageInTheSource) {
    const std::string after = kAbcValue + "tail";
    const std::string stream = kExample + after;
    MemorySource source(stream);
    TextMap map;
    ASSERT_TRUE(brevanelib::readTextMap(source, map));
    EXPECT_EQ(rest(source), after);
}

TEST(ReadTextMap, RefusesAByteCountOf2To33BeforeReadingTheBody) {
    const std::string body = "body bytes";
    const std::string refused = kMap65 + u(std::uint64_t{1} << 33) + body;
    MemorySource source(refused);
    TextMap map;
    EXPECT_FALSE(brevanelib::readTextMap(source, map));
    EXPECT_EQ(rest(source), body);

    // One less is taken as a count and its body read as far as it goes.
    const std::string accepted = kMap65 + u((std::uint64_t{1} << 33) - 1) + body;
    MemorySource tried(accepted);
    EXPECT_FALSE(brevanelib::readTextMap(tried, map));
    EXPECT_EQ(rest(tried), "");
}

// The example preceded by `count` definitions of 5 bytes each.
std::string afterDefinitions(int count) {
    std::string stream;
    for (int type = 100; type < 100 + count; ++type) {
        stream += message(s(-type));
    }
    return stream + kExample;
}

// A file is read ahead in blocks; what lies beyond the value message must be
// left for whoever reads the descriptor next, wherever the blocks end.
TEST(ReadTextMap, ReadsAFileNoFurtherThanTheValueMessage) {
    const std::string tail = kAbcValue + hex("80 80 80");
    const struct {
        const char *name;
        std::string stream;
        std::string agentId;
    } cases[] = {
        {"example", kExample, "abc"},
        {"definitions across many blocks", afterDefinitions(40'000), "abc"},
        {"a value larger than a block",
         textMapStream({{"big", std::string(200'000, 'x')}, {"agentid", "xyz"}}), "xyz"},
    };
    testsupport::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(dir / "daemon.reg", c.stream + tail);
        const int fd = ::open((dir / "daemon.reg").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        brevanelib::FileDescriptorSource source(fd);
        TextMap map;
        EXPECT_TRUE(brevanelib::readTextMap(source, map));
        EXPECT_EQ(map.find("agentid"), c.agentId);
        EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(c.stream.size()));
        ::close(fd);
    }
}

// What is read from a pipe cannot be put back, so it is not read ahead.
TEST(ReadTextMap, ReadsAPipeNoFurtherThanTheValueMessage) {
    const std::string stream = afterDefinitions(10) + kAbcValue + "tail";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    ::close(ends[1]);
    brevanelib::FileDescriptorSource source(ends[0]);
    TextMap map;
    EXPECT_TRUE(brevanelib::readTextMap(source, map));
    EXPECT_EQ(entriesOf(map), kAbc);
    EXPECT_EQ(rest(source), kAbcValue + "tail");
    ::close(ends[0]);
}

// Keys of many lengths, some with length prefixes of more than one byte,
// each repeated in shuffled order: the map must keep the last value of each.
TEST(ReadTextMap, KeepsTheLastValueOfEachOfManyKeys) {
    std::mt19937 random(7);
    Entries entries;
    Expected expected;
    for (int i = 0; i < 60'000; ++i) {
        const int k = static_cast<int>(random() % 20'011);
        const std::string key = "key" + std::to_string(k) + std::string(k % 300, 'k');
        const std::string value = "v" + std::to_string(i);
        entries.emplace_back(key, value);
        expected[key] = value;
    }
    const Outcome outcome = readFromMemory(textMapStream(entries));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(entriesOf(outcome.map), expected);
    for (const auto &[key, value] : expected) {
        ASSERT_EQ(outcome.map.find(key), value) << key;
    }
    EXPECT_EQ(outcome.map.find("key"), std::nullopt);
}

// A map read into twice keeps the first stream's entries beside the
// second's, also when the second makes it grow.
TEST(ReadTextMap, ReadsASecondStreamIntoTheSameMap) {
    Entries second{{"agentid", "xyz"}};
    Expected expected{{"agentid", "xyz"}, {"first", "only in the first"}};
    for (int i = 0; i < 1000; ++i) {
        second.emplace_back("k" + std::to_string(i), std::to_string(i));
        expected["k" + std::to_string(i)] = std::to_string(i);
    }
    const std::string streams[] = {
        textMapStream({{"agentid", "abc"}, {"first", "only in the first"}}), textMapStream(second)};
    TextMap map;
    for (const std::string &stream : streams) {
        MemorySource source(stream);
        EXPECT_TRUE(brevanelib::readTextMap(source, map));
    }
    EXPECT_EQ(entriesOf(map), expected);
}

// Every number defined must stay known however many there are.
TEST(ReadTextMap, FindsANumberDefinedTwiceAmongMany) {
    std::string definitions;
    for (int type = 100; type < 50'100; ++type) {
        definitions += message(s(-type));
    }
    const struct {
        const char *name;
        std::string stream;
        bool ok;
    } cases[] = {
        {"all distinct", definitions + kExample, true},
        {"the first again", definitions + message(s(-100)) + kExample, false},
        {"one in the middle again", definitions + message(s(-31'337)) + kExample, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = readFromMemory(c.stream);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(entriesOf(outcome.map), c.ok ? kAbc : Expected{});
    }
}

// The table grows with the distinct keys, not with the entries: a stream of
// one tiny entry repeated a million times holds a map of two entries.
TEST(ReadTextMap, TableFollowsTheDistinctKeys) {
    const std::size_t repeats = 1'000'000;
    const std::string body = s(65) + u(0) + u(repeats + 1) + std::string(2 * repeats, '\0') +
                             entryBytes({{"agentid", "abc"}});
    const Outcome outcome = readFromMemory(message(mapDefinitionBody(65)) + message(body));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(entriesOf(outcome.map), (Expected{{"", ""}, {"agentid", "abc"}}));
    EXPECT_LE(outcome.map.slotCount(), 16u);
}

// Whoever writes the file may choose keys and type numbers that collide in
// an unkeyed hash; in one keyed per process they spread like any others, so
// no lookup passes over more than a few slots. (Colliding, every lookup
// would pass over thousands: the table's cost would grow with the square of
// its size.)
TEST(ReadTextMap, KeysCollidingInTheStandardHashKeepLookupsShort) {
    Entries entries;
    Expected expected;
    for (const std::string &key : testsupport::keysCollidingInStandardHash(20'000)) {
        entries.emplace_back(key, "v");
        expected[key] = "v";
    }
    const Outcome outcome = readFromMemory(textMapStream(entries));
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(entriesOf(outcome.map), expected);
    EXPECT_LT(outcome.map.longestProbe(), 1'000u);
}

TEST(DefinitionTable, NumbersCollidingInTheStandardHashKeepLookupsShort) {
    const std::vector<std::int32_t> numbers =
        testsupport::numbersCollidingInStandardHash(4'096, 12);
    brevanelib::DefinitionTable table;
    for (const std::int32_t number : numbers) {
        ASSERT_TRUE(table.add(number, number % 2 == 0));
    }
    for (const std::int32_t number : numbers) {
        ASSERT_EQ(table.definesTextMap(number), number % 2 == 0) << number;
        ASSERT_FALSE(table.add(number, false)) << number;
    }
    EXPECT_LT(table.longestProbe(), 256u);
}

// Hands out as much as asked, like a pipe, but cannot tell how much is left.
class UntoldSource : public ByteSource {
public:
    explicit UntoldSource(std::string_view bytes) : inner_(bytes) {}
    std::size_t read(std::uint8_t *buffer, std::size_t size) override {
        return inner_.read(buffer, size);
    }

private:
    MemorySource inner_;
};

// A value past 10 MiB arrives in more than one piece. A source that knows
// how much it holds has the body reserved whole; one that cannot tell has
// the body grow piece by piece; a stream cut short fails either way.
TEST(ReadTextMap, ReadsABodyOfSeveralPieces) {
    const std::string big(std::size_t{25} * 1024 * 1024 + 3, 'x');
    const std::string stream = textMapStream({{"agentid", "abc"}, {"big", big}, {"z", "last"}});
    const std::string cut = stream.substr(0, stream.size() - std::size_t{1024} * 1024);
    testsupport::TempDir dir;
    const auto readFile = [&](const std::string &bytes, TextMap &map) {
        testsupport::writeFile(dir / "daemon.reg", bytes);
        const int fd = ::open((dir / "daemon.reg").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        brevanelib::FileDescriptorSource source(fd);
        const bool ok = brevanelib::readTextMap(source, map);
        ::close(fd);
        return ok;
    };
    const auto readMemory = [](const std::string &bytes, TextMap &map) {
        MemorySource source(bytes);
        return brevanelib::readTextMap(source, map);
    };
    const auto readUntold = [](const std::string &bytes, TextMap &map) {
        UntoldSource source(bytes);
        return brevanelib::readTextMap(source, map);
    };
    const struct {
        const char *name;
        std::function<bool(const std::string &, TextMap &)> read;
    } sources[] = {{"memory", readMemory}, {"file", readFile}, {"untold size", readUntold}};
    for (const auto &source : sources) {
        SCOPED_TRACE(source.name);
        TextMap map;
        ASSERT_TRUE(source.read(stream, map));
        EXPECT_TRUE(map.find("big") == big);
        EXPECT_EQ(map.find("z"), "last");
        TextMap cutMap;
        EXPECT_FALSE(source.read(cut, cutMap));
        EXPECT_TRUE(cutMap.empty());
    }
}

} // namespace
