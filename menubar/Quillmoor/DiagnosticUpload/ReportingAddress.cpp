/*
 * Builds the reporting service's upload and report addresses from a base address and a report
 * identifier, percent-encoding the identifier and returning none when the result does not parse as
 * a URL.
 */
#include "ReportingAddress.h"

#include <string_view>

namespace diagnostic_upload {

namespace {

// The unreserved characters of URI syntax, which need no encoding anywhere in an address.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string percentEncoded(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            // Upper-case hex of each byte, so "a b/c" becomes "a%20b%2Fc".
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::optional<QUrl> validAddress(const std::string &text) {
    QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

std::optional<QUrl> uploadAddress(const std::string &baseUrl, bool isRemoteDiagnostic,
                                  const std::string &reportID) {
    std::string text = baseUrl + "/v1/rc_diagnostic_reports/upload";
    // Outside remote mode the identifier is not used at all.
    if (isRemoteDiagnostic) {
        text += "?rc_diagnostic_report_id=" + percentEncoded(reportID);
    }
    return validAddress(text);
}

std::optional<QUrl> reportAddress(const std::string &baseUrl, const std::string &reportID) {
    // Both consist only of unreserved characters and pass the encoding unchanged, so they are
    // refused here.
    if (reportID == "." || reportID == "..") {
        return std::nullopt;
    }
    return validAddress(baseUrl + "/v1/rc_diagnostic_reports/" + percentEncoded(reportID));
}

} // namespace diagnostic_upload
