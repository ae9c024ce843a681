#include "SystemStatus.h"

#include "StandardOutput.h"
#include "SyncTime.h"
#include "brevanelib.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cstdlib>

namespace {

QString typeName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Takes one member, or says why it cannot.
class MemberReader {
public:
    explicit MemberReader(const QJsonObject &object) : object_(object) {}

    bool text(const char *key, QString &out) {
        const QJsonValue value = member(key);
        if (failed_) {
            return false;
        }
        if (!value.isString()) {
            return mismatch(key, "String", value);
        }
        out = value.toString();
        return true;
    }

    bool flag(const char *key, bool &out) {
        const QJsonValue value = member(key);
        if (failed_) {
            return false;
        }
        if (!value.isBool()) {
            return mismatch(key, "Bool", value);
        }
        out = value.toBool();
        return true;
    }

    const QString &error() const { return error_; }

private:
    QJsonValue member(const char *key) {
        if (failed_) {
            return {};
        }
        const auto it = object_.constFind(QLatin1String(key));
        if (it == object_.constEnd()) {
            failed_ = true;
            error_ = QStringLiteral("keyNotFound: no value associated with key \"%1\"")
                         .arg(QLatin1String(key));
            return {};
        }
        return it.value();
    }

    bool mismatch(const char *key, const char *expected, const QJsonValue &found) {
        failed_ = true;
        error_ = QStringLiteral("%1: expected %2 value for key \"%3\" but found %4 instead")
                     .arg(found.isNull() ? QStringLiteral("valueNotFound")
                                         : QStringLiteral("typeMismatch"),
                          QLatin1String(expected), QLatin1String(key), typeName(found));
        return false;
    }

    const QJsonObject &object_;
    bool failed_ = false;
    QString error_;
};

} // namespace

std::variant<SystemStatus::RCData, QString> SystemStatus::RCData::decode(const QByteArray &json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return QStringLiteral("dataCorrupted: the given data was not valid JSON (%1 at offset %2)")
            .arg(parseError.errorString())
            .arg(parseError.offset);
    }
    if (!document.isObject()) {
        return QStringLiteral("typeMismatch: expected to decode a JSON object but found %1 instead")
            .arg(document.isArray() ? QStringLiteral("an array") : QStringLiteral("nothing"));
    }

    const QJsonObject object = document.object();
    MemberReader read(object);
    RCData record;
    // Member order decides which failure is reported first.
    const bool complete =
        read.text("error", record.error) && read.text("version", record.version) &&
        read.text("hostname", record.hostname) && read.text("api_sync", record.api_sync) &&
        read.flag("isRunning", record.isRunning) && read.flag("isEncrypted", record.isEncrypted) &&
        read.flag("allowSharingDiagnostics", record.allowSharingDiagnostics) &&
        read.flag("allowRemoteDiagnostics", record.allowRemoteDiagnostics);
    if (!complete) {
        return read.error();
    }
    return record;
}

SystemStatus::SystemStatus() : SystemStatus(trayIconStatus) {}

SystemStatus::SystemStatus(StatusSource source) : source_(std::move(source)) {}

void SystemStatus::update() {
    char *raw = source_();
    // The library never hands out null; treat it as an empty text all the same.
    const QString text = raw != nullptr ? QString::fromUtf8(raw) : QString();
    std::free(raw);

    auto decoded = RCData::decode(text.toUtf8());
    if (const QString *error = std::get_if<QString>(&decoded)) {
        text::printLine((QStringLiteral("error = ") + *error).toStdString());
        return;
    }
    const RCData &record = std::get<RCData>(decoded);
    version = record.version;
    hostname = record.hostname;
    lastSync = localSyncTime(record.api_sync);
    isRunning = record.isRunning;
    isEncrypted = record.isEncrypted;
    allowSharingDiagnostics = record.allowSharingDiagnostics;
    allowRemoteDiagnostics = record.allowRemoteDiagnostics;
    statusImageName = record.isRunning && record.error.isEmpty() ? QStringLiteral("iconOn")
                                                                 : QStringLiteral("iconOff");
}
