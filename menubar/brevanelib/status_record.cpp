/*
 * Turns the daemon's TXT answer into the tray status record, and the record into JSON. Both
 * directions are driven by kRecordFields, which gives each field its JSON key, its answer prefix
 * and a member pointer to a text or a flag. applyAnswerString sets the first field whose prefix
 * begins a string. recordFromAnswer feeds it every string of every TXT record in order.
 * encodeStatusRecord writes all eight members in table order.
 */
#include "status_record.h"

#include "json_text.h"

#include <array>
#include <variant>

namespace brevanelib {

namespace {

using Record = TrayStatusResponse;
using TextField = std::string Record::*;
using FlagField = bool Record::*;

struct RecordField {
    std::string_view jsonKey;
    // What an answer string that sets the field begins with; none for "error".
    std::string_view answerPrefix;
    std::variant<TextField, FlagField> member;
};

// In the order of the JSON members, which is also the order in which the
// prefixes are tested: the first that begins a string decides.
constexpr std::array<RecordField, 8> kRecordFields{{
    {"error", "", &Record::Error},
    {"version", "Version=", &Record::Version},
    {"hostname", "Hostname=", &Record::Hostname},
    {"api_sync", "LastApiSync=", &Record::LastApiSync},
    {"isRunning", "IsRunning=", &Record::IsRunning},
    {"isEncrypted", "IsEncrypted=", &Record::IsEncrypted},
    {"allowRemoteDiagnostics", "AllowRemoteDiagnostics=", &Record::AllowRemoteDiagnostics},
    {"allowSharingDiagnostics", "AllowSharingDiagnostics=", &Record::AllowSharingDiagnostics},
}};

} // namespace

void applyAnswerString(TrayStatusResponse &record, std::string_view text) {
    for (const RecordField &field : kRecordFields) {
        // An empty prefix is skipped because starts_with("") holds for every string. As a result,
        // "error" is never set from an answer.
        if (field.answerPrefix.empty() || !text.starts_with(field.answerPrefix)) {
            continue;
        }
        const std::string_view rest = text.substr(field.answerPrefix.size());
        if (const auto *textField = std::get_if<TextField>(&field.member)) {
            (record.*(*textField)).assign(rest);
        } else {
            // Only the exact rest "true" sets a flag; "True" or "true " give false.
            record.*std::get<FlagField>(field.member) = rest == "true";
        }
        // Each string sets at most the first field that matches.
        return;
    }
}

TrayStatusResponse recordFromAnswer(const StatusAnswer &answer) {
    TrayStatusResponse record;
    // Here the error is the only field set; all the others keep their defaults.
    if (answer.recordCount == 0) {
        record.Error = kNoResponseReceived;
        return record;
    }
    // A later string with the same prefix overwrites an earlier one. So with "Version=1" followed
    // by "Version=2", the record keeps 2.
    for (const auto &strings : answer.txtRecords) {
        for (const auto &text : strings) {
            applyAnswerString(record, text);
        }
    }
    return record;
}

std::string encodeStatusRecord(const TrayStatusResponse &record) {
    std::string out;
    for (const RecordField &field : kRecordFields) {
        // The first member opens the object and each later one is preceded by a comma, giving
        // {"error":"",...}.
        out.push_back(out.empty() ? '{' : ',');
        appendScriptSafeJsonString(out, field.jsonKey);
        out.push_back(':');
        if (const auto *textField = std::get_if<TextField>(&field.member)) {
            appendScriptSafeJsonString(out, record.*(*textField));
        } else {
            // Flags are written as bare JSON literals, not as strings.
            out.append(record.*std::get<FlagField>(field.member) ? "true" : "false");
        }
    }
    out.push_back('}');
    return out;
}

} // namespace brevanelib
