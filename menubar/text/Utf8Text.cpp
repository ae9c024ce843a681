#include "Utf8Text.h"

#include "utf8_sequence.h"

#include <cstddef>

namespace text {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Whether `bytes`, which hold no whole sequence at their start and whose
// ill-formed subpart there is `subpart` long, are only the start of a
// sequence that more bytes could complete.
bool isCutSequence(std::string_view bytes, std::size_t subpart) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    return subpart == bytes.size() && lead >= 0xC2 && lead <= 0xF4;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    std::size_t subpart = 0;
    while (at < bytes.size()) {
        const std::size_t length = common::utf8SequenceLength(bytes.substr(at), subpart);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    Utf8Repair repair;
    std::string text(repair.next(bytes));
    text.append(repair.finish());
    return text;
}

std::string_view Utf8Repair::next(std::string_view piece) {
    text_.clear();
    // Complete a held sequence byte by byte: it needs at most three more.
    while (!held_.empty() && !piece.empty()) {
        held_.push_back(piece.front());
        piece.remove_prefix(1);
        std::size_t subpart = 0;
        if (common::utf8SequenceLength(held_, subpart) != 0) {
            text_.append(held_);
            held_.clear();
        } else if (!isCutSequence(held_, subpart)) {
            // The new byte broke the sequence; it starts afresh below.
            text_.append(replacementCharacter);
            piece = std::string_view(piece.data() - 1, piece.size() + 1);
            held_.clear();
        }
    }
    repairInto(piece);
    return text_;
}

std::string_view Utf8Repair::finish() {
    text_.clear();
    if (!held_.empty()) {
        text_.append(replacementCharacter);
        held_.clear();
    }
    return text_;
}

void Utf8Repair::repairInto(std::string_view bytes) {
    text_.reserve(text_.size() + bytes.size());
    std::size_t run = 0; // start of the well-formed bytes not yet copied
    std::size_t at = 0;
    std::size_t subpart = 0;
    while (at < bytes.size()) {
        const std::size_t length = common::utf8SequenceLength(bytes.substr(at), subpart);
        if (length != 0) {
            at += length;
            continue;
        }
        text_.append(bytes.substr(run, at - run));
        if (isCutSequence(bytes.substr(at), subpart)) {
            held_.assign(bytes.substr(at));
            return;
        }
        text_.append(replacementCharacter);
        at += subpart;
        run = at;
    }
    text_.append(bytes.substr(run));
}

} // namespace text
