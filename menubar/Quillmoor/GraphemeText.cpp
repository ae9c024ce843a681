/*
 * Counts and cuts text at ICU character-cluster boundaries. Both functions walk the boundaries
 * through forEachCluster, which counts one boundary per UTF-16 code unit when no break iterator
 * can be made.
 */
#include "GraphemeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Calls `visit(endOfCluster)` for each cluster boundary after the start until
// it returns false. A failing break iterator counts code units instead.
template <typename Visit> void forEachCluster(const QString &text, Visit visit) {
    // Wraps QString's UTF-16 code units, so the boundary offsets ICU returns are also QString
    // indices.
    const icu::UnicodeString unicode(reinterpret_cast<const char16_t *>(text.utf16()),
                                     static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !clusters) {
        for (int i = 1; i <= text.size(); ++i) {
            if (!visit(i)) {
                return;
            }
        }
        return;
    }
    clusters->setText(unicode);
    clusters->first();
    // first() puts the iterator at offset 0; each next() then gives the end of one cluster until
    // DONE.
    for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; end = clusters->next()) {
        if (!visit(end)) {
            return;
        }
    }
}

} // namespace

int graphemeCount(const QString &text) {
    int count = 0;
    forEachCluster(text, [&](int) {
        ++count;
        return true;
    });
    return count;
}

QString firstGraphemes(const QString &text, int count) {
    if (count <= 0) {
        return {};
    }
    int seen = 0;
    // Keeps the whole text when it holds fewer than `count` clusters. Example: "ab" with count 5
    // sees only two ends, so cut stays 2.
    int cut = static_cast<int>(text.size());
    forEachCluster(text, [&](int end) {
        if (++seen == count) {
            cut = end;
            return false;
        }
        return true;
    });
    return text.left(cut);
}
