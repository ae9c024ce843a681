/*
 * Decodes the status library's JSON record and copies it into SystemStatus's display fields.
 * decode checks that the text parses as a JSON object. It then walks a fixed table of keys and
 * pointers to members, hands each member to the take overload for its type, and stops at the first
 * one that is missing or has the wrong type. update takes a malloc'd text from the injected source
 * and frees it. On success it overwrites every field and derives the icon name; on failure it only
 * prints the description.
 */
#include "SystemStatus.h"

#include "StandardOutput.h"
#include "SyncTime.h"
#include "brevanelib.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <array>
#include <cstdlib>
#include <string>
#include <variant>

using common::Failure;
using common::Result;

namespace {

using Record = SystemStatus::RCData;

// One member of the record: its JSON key, which is its name, and its field.
struct Member {
    // The JSON key, which is spelled the same as the struct member.
    const char *key;
    // The variant alternative decides which take overload the member goes to.
    std::variant<QString Record::*, bool Record::*> field;
};

// In member order, which decides which failure is reported first.
const std::array<Member, 8> kMembers{{
    {"error", &Record::error},
    {"version", &Record::version},
    {"hostname", &Record::hostname},
    {"api_sync", &Record::api_sync},
    {"isRunning", &Record::isRunning},
    {"isEncrypted", &Record::isEncrypted},
    {"allowSharingDiagnostics", &Record::allowSharingDiagnostics},
    {"allowRemoteDiagnostics", &Record::allowRemoteDiagnostics},
}};

// Gives the wording used in failure messages; an Undefined value is described as "nothing".
std::string typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a boolean";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

Failure mismatch(const std::string &key, const std::string &expected, const QJsonValue &found) {
    // A JSON null counts as a missing value, and any other wrong type as a mismatch. Example:
    // "version": 3 gives typeMismatch: expected String value for key "version" but found a number
    // instead.
    const std::string kind = found.isNull() ? "valueNotFound" : "typeMismatch";
    return Failure{kind + ": expected " + expected + " value for key \"" + key + "\" but found " +
                   typeName(found) + " instead"};
}

// A text member takes a JSON string, a flag a JSON boolean.
Result<void> take(const QJsonValue &value, const std::string &key, QString &field) {
    if (!value.isString()) {
        return mismatch(key, "String", value);
    }
    field = value.toString();
    return {};
}

Result<void> take(const QJsonValue &value, const std::string &key, bool &field) {
    if (!value.isBool()) {
        return mismatch(key, "Bool", value);
    }
    field = value.toBool();
    return {};
}

} // namespace

Result<Record> Record::decode(const QByteArray &json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A syntax error is reported with Qt's message and the offset where parsing stopped.
    if (parseError.error != QJsonParseError::NoError) {
        return Failure{"dataCorrupted: the given data was not valid JSON (" +
                       parseError.errorString().toStdString() + " at offset " +
                       std::to_string(parseError.offset) + ")"};
    }
    if (!document.isObject()) {
        // Names a top-level array as such; any other non-object is described as "nothing".
        return Failure{std::string("typeMismatch: expected to decode a JSON object but found ") +
                       (document.isArray() ? "an array" : "nothing") + " instead"};
    }
    const QJsonObject object = document.object();
    Record record;
    for (const Member &member : kMembers) {
        // An absent key fails at once, and keys that are not in the table are never looked at.
        const auto found = object.constFind(QLatin1String(member.key));
        if (found == object.constEnd()) {
            return Failure{"keyNotFound: no value associated with key \"" +
                           std::string(member.key) + "\""};
        }
        // std::visit instantiates the lambda for both pointer kinds. record.*field then binds as
        // QString& or bool&, which chooses the take overload at compile time.
        const Result<void> taken = std::visit(
            [&](auto Record::*field) { return take(found.value(), member.key, record.*field); },
            member.field);
        if (!taken) {
            return taken.failure();
        }
    }
    return record;
}

SystemStatus::SystemStatus() : SystemStatus(trayIconStatus) {}

SystemStatus::SystemStatus(StatusSource source) : source_(std::move(source)) {}

void SystemStatus::update() {
    // The returned memory belongs to this function and is freed right after it is copied into a
    // QString.
    char *raw = source_();
    // The library never hands out null; treat it as an empty text all the same.
    const QString json = raw != nullptr ? QString::fromUtf8(raw) : QString();
    std::free(raw);

    // Re-encoded to UTF-8 for the decoder; any invalid UTF-8 from the library was already replaced
    // during fromUtf8.
    const Result<RCData> decoded = RCData::decode(json.toUtf8());
    if (!decoded) {
        text::printLine("error = " + decoded.failure().description);
        return;
    }
    const RCData &record = *decoded;
    // `error` is not copied; it only decides the icon below.
    version = record.version;
    hostname = record.hostname;
    // Empty when api_sync is empty or does not parse as a whole.
    lastSync = localSyncTime(record.api_sync);
    isRunning = record.isRunning;
    isEncrypted = record.isEncrypted;
    allowSharingDiagnostics = record.allowSharingDiagnostics;
    allowRemoteDiagnostics = record.allowRemoteDiagnostics;
    // Example: isRunning true with error "" gives "iconOn"; isRunning true with error "x", or
    // isRunning false, gives "iconOff".
    statusImageName = record.isRunning && record.error.isEmpty() ? QStringLiteral("iconOn")
                                                                 : QStringLiteral("iconOff");
}
