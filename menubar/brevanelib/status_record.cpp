#include "status_record.h"

#include "json_text.h"

#include <array>
#include <variant>

namespace brevanelib {

namespace {

using TextField = std::string TrayStatusResponse::*;
using FlagField = bool TrayStatusResponse::*;

struct AnswerKey {
    std::string_view prefix;
    std::variant<TextField, FlagField> field;
};

// Tested in this order; the first prefix that begins a string decides.
constexpr std::array<AnswerKey, 7> kAnswerKeys{{
    {"Version=", &TrayStatusResponse::Version},
    {"Hostname=", &TrayStatusResponse::Hostname},
    {"LastApiSync=", &TrayStatusResponse::LastApiSync},
    {"IsRunning=", &TrayStatusResponse::IsRunning},
    {"IsEncrypted=", &TrayStatusResponse::IsEncrypted},
    {"AllowRemoteDiagnostics=", &TrayStatusResponse::AllowRemoteDiagnostics},
    {"AllowSharingDiagnostics=", &TrayStatusResponse::AllowSharingDiagnostics},
}};

void appendMember(std::string &out, std::string_view key, std::string_view value) {
    appendScriptSafeJsonString(out, key);
    out.push_back(':');
    appendScriptSafeJsonString(out, value);
}

void appendMember(std::string &out, std::string_view key, bool value) {
    appendScriptSafeJsonString(out, key);
    out.push_back(':');
    out.append(value ? "true" : "false");
}

} // namespace

void applyAnswerString(TrayStatusResponse &record, std::string_view text) {
    for (const auto &[prefix, field] : kAnswerKeys) {
        if (!text.starts_with(prefix)) {
            continue;
        }
        const std::string_view rest = text.substr(prefix.size());
        if (const auto *textField = std::get_if<TextField>(&field)) {
            (record.*(*textField)).assign(rest);
        } else {
            record.*std::get<FlagField>(field) = rest == "true";
        }
        return;
    }
}

TrayStatusResponse recordFromAnswer(const StatusAnswer &answer) {
    TrayStatusResponse record;
    if (answer.recordCount == 0) {
        record.Error = kNoResponseReceived;
        return record;
    }
    for (const auto &strings : answer.txtRecords) {
        for (const auto &text : strings) {
            applyAnswerString(record, text);
        }
    }
    return record;
}

std::string encodeStatusRecord(const TrayStatusResponse &record) {
    std::string out;
    out.reserve(192 + record.Error.size() + record.Version.size() + record.Hostname.size() +
                record.LastApiSync.size());
    out.push_back('{');
    appendMember(out, "error", record.Error);
    out.push_back(',');
    appendMember(out, "version", record.Version);
    out.push_back(',');
    appendMember(out, "hostname", record.Hostname);
    out.push_back(',');
    appendMember(out, "api_sync", record.LastApiSync);
    out.push_back(',');
    appendMember(out, "isRunning", record.IsRunning);
    out.push_back(',');
    appendMember(out, "isEncrypted", record.IsEncrypted);
    out.push_back(',');
    appendMember(out, "allowRemoteDiagnostics", record.AllowRemoteDiagnostics);
    out.push_back(',');
    appendMember(out, "allowSharingDiagnostics", record.AllowSharingDiagnostics);
    out.push_back('}');
    return out;
}

} // namespace brevanelib
