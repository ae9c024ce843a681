// The application's picture of the daemon's state, refreshed by `update`.
#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

#include <functional>

class SystemStatus {
public:
    // Returns a new NUL-terminated status text allocated with malloc, which
    // the caller frees; trayIconStatus by default, a fake in tests.
    using StatusSource = std::function<char *()>;

    SystemStatus();
    explicit SystemStatus(StatusSource source);

    QString version;
    QString hostname;
    QString lastSync; // empty, or local "yyyy-MM-dd HH:mm:ss"
    bool isRunning = false;
    bool isEncrypted = false;
    bool allowSharingDiagnostics = false;
    bool allowRemoteDiagnostics = false;
    QString statusImageName = QStringLiteral("iconOff"); // "iconOn" or "iconOff"

    // The status record as the status library writes it.
    struct RCData {
        QString error;
        QString version;
        QString hostname;
        QString api_sync;
        bool isRunning = false;
        bool isEncrypted = false;
        bool allowSharingDiagnostics = false;
        bool allowRemoteDiagnostics = false;

        // Strict decoding: one JSON object holding all eight members with
        // their exact names and types; other members are ignored. A failure
        // describes the first fault, members taken in member order.
        static common::Result<RCData> decode(const QByteArray &json);
    };

    // Asks the status source once and takes the record over. A text that does
    // not decode prints "error = <description>" and changes no field.
    void update();

private:
    StatusSource source_;
};
