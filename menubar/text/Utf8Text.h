// UTF-8 checks and repair for bytes that come from outside (C strings of the
// status library, network bodies, file names).
#pragma once

#include <string>
#include <string_view>

namespace text {

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// `bytes` as UTF-8 text: well-formed sequences stay as they are, and each
// maximal ill-formed subpart becomes U+FFFD (EF BF BD), the way the Unicode
// standard recommends.
std::string repairUtf8(std::string_view bytes);

// The same repair for bytes that come in pieces, so that a long text is never
// held twice: the pieces' repaired texts, one after the other and followed by
// finish(), are the repaired text of all the bytes. A sequence cut by the end
// of a piece is held back until the next one completes or breaks it.
class Utf8Repair {
public:
    // The repaired text of `piece`, less a cut sequence at its end; valid
    // until the next call.
    std::string_view next(std::string_view piece);
    // What is left at the end: U+FFFD for a sequence that was never completed.
    std::string_view finish();

private:
    void repairInto(std::string_view bytes);

    std::string held_; // the start of a cut sequence, at most three bytes
    std::string text_;
};

} // namespace text
