// Feeds a received datagram (cut at the 512-byte reply buffer) through reply
// parsing, the record built from the answer and its JSON text, and checks
// what the tray application relies on: presentation strings are printable
// ASCII, the JSON text is well-formed UTF-8 with no control bytes, and every
// text value decodes back to what was encoded.
#include "dns_message.h"
#include "json_text.h"
#include "status_record.h"
#include "udp_exchange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkJsonText(std::string_view json) {
    for (std::size_t i = 0; i < json.size();) {
        const std::size_t length = brevanelib::wellFormedUtf8Length(json.substr(i));
        check(length > 0);
        const std::string_view character = json.substr(i, length);
        check(static_cast<unsigned char>(json[i]) >= 0x20);
        check(character != "\xE2\x80\xA8" && character != "\xE2\x80\xA9");
        check(character != "<" && character != ">" && character != "&");
        i += length;
    }
}

void appendUtf8(std::string &out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | codePoint >> 6));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | codePoint >> 12));
        out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Decodes one quoted JSON string as the encoder writes it.
std::string decodeJsonString(std::string_view json) {
    check(json.size() >= 2 && json.front() == '"' && json.back() == '"');
    json = json.substr(1, json.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\\') {
            check(json[i] != '"');
            out.push_back(json[i]);
            continue;
        }
        check(i + 1 < json.size());
        const char kind = json[++i];
        if (kind == 'u') {
            check(i + 4 < json.size());
            appendUtf8(out, static_cast<unsigned>(
                                std::stoul(std::string(json.substr(i + 1, 4)), nullptr, 16)));
            i += 4;
            continue;
        }
        const std::string_view shortEscapes = "\"\"\\\\n\nr\rt\t";
        const std::size_t at = shortEscapes.find(kind);
        check(at != std::string_view::npos && at % 2 == 0);
        out.push_back(shortEscapes[at + 1]);
    }
    return out;
}

// `text` with every byte that starts no well-formed sequence as U+FFFD.
std::string withReplacements(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = brevanelib::wellFormedUtf8Length(text.substr(i));
        if (length == 0) {
            out.append("\xEF\xBF\xBD");
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data,
                                                 std::min(size, brevanelib::kReplyBufferBytes));
    const std::uint16_t id =
        datagram.size() >= 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : 0;

    const auto other = brevanelib::parseReply(datagram, static_cast<std::uint16_t>(id + 1));
    const auto reply = brevanelib::parseReply(datagram, id);
    // The identifier decides only between the two verdicts of a datagram
    // that parses; a failure is never without its words.
    check(other.ok() == reply.ok());
    if (!reply) {
        check(!reply.failure().description.empty() && !other.failure().description.empty());
    } else {
        check(other->verdict == brevanelib::ReplyVerdict::OtherIdentifier);
        check(reply->verdict == brevanelib::ReplyVerdict::Accepted);
        for (const auto &strings : reply->answer.txtRecords) {
            for (const auto &text : strings) {
                for (const char c : text) {
                    check(c >= 0x20 && c <= 0x7E);
                }
            }
        }
        checkJsonText(brevanelib::encodeStatusRecord(brevanelib::recordFromAnswer(reply->answer)));
    }

    // Arbitrary bytes, as an info file or a failure text may hold them.
    const std::string_view raw(reinterpret_cast<const char *>(data), size);
    std::string encoded;
    brevanelib::appendScriptSafeJsonString(encoded, raw);
    checkJsonText(encoded);
    check(decodeJsonString(encoded) == withReplacements(raw));
    return 0;
}
