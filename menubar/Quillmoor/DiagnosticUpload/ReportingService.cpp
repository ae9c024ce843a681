#include "ReportingService.h"

#include "StandardOutput.h"
#include "Utf8Text.h"

#include <cstdlib>
#include <memory>

namespace diagnostic_upload {

Printer standardOutputPrinter() {
    return Printer{&text::printLine, &text::printRepairedLine};
}

std::string copyClientId(const std::function<char *()> &clientId) {
    const std::unique_ptr<char, decltype(&std::free)> block(clientId(), &std::free);
    // The library never hands out a null pointer; an absent text reads as empty.
    return block ? text::repairUtf8(block.get()) : std::string();
}

} // namespace diagnostic_upload
