#include "DateLocale.h"

#include <unicode/locid.h>

#include <string_view>

namespace diagnostic_report {

namespace {

const char *posixDateLocale(const EnvironmentLookup &variable) {
    for (const char *name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char *value = variable(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

} // namespace

std::string dateLocaleId(const EnvironmentLookup &variable) {
    const std::string_view posix = posixDateLocale(variable);
    // The C locale in any encoding ("C.UTF-8") or with a modifier.
    const std::string_view language = posix.substr(0, posix.find_first_of(".@"));
    if (language == "C" || language == "POSIX") {
        return "en_US_POSIX";
    }
    // Canonicalising drops the encoding and turns a modifier such as "@euro"
    // into a variant, as ICU does with the POSIX locale it starts from.
    return icu::Locale::createCanonical(std::string(posix).c_str()).getName();
}

} // namespace diagnostic_report
