/*
 * Builds a Failure whose text is the path, then ": ", then common::errnoText of the error.
 */
#include "ErrorText.h"

#include "errno_text.h"

namespace diagnostic_report {

common::Failure systemFailure(std::string_view path, int error) {
    std::string text(path);
    text.append(": ");
    text.append(common::errnoText(error));
    return common::Failure{std::move(text)};
}

} // namespace diagnostic_report
