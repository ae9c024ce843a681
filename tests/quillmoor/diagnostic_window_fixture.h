// The diagnostic tool window loaded from the application's interface file,
// with services that record what the window starts.
#pragma once

#include "DiagnosticToolWindowController.h"
#include "SystemStatus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

struct RecordedServices {
    struct Upload {
        QUrl archive;
        bool isRemote;
        QString reportID;
    };
    std::vector<QString> reasons;
    std::vector<Upload> uploads;
    std::vector<QUrl> opened;
    std::optional<QUrl> archive = QUrl::fromLocalFile("/home/user/Downloads/archive.zip");
    // What the status model says while the run executes; none keeps it.
    std::optional<bool> sharingDuringRun;
    std::shared_ptr<SystemStatus> status;

    DiagnosticToolWindowController::Services services() {
        return {
            [this](bool isRemote, const QString &reason, const QString &reportID) {
                EXPECT_FALSE(isRemote);
                EXPECT_TRUE(reportID.isEmpty());
                reasons.push_back(reason);
                if (sharingDuringRun && status) {
                    status->allowSharingDiagnostics = *sharingDuringRun;
                }
                return archive;
            },
            [this](const QUrl &archive, bool isRemote, const QString &reportID) {
                uploads.push_back({archive, isRemote, reportID});
            },
            [] { return QStringLiteral("/home/user/Downloads"); },
            [this](const QUrl &url) { opened.push_back(url); },
        };
    }
};

// Waits for the event loop to serve `done`, for at most `ms` milliseconds.
template <typename Done> bool waitUntil(Done done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QTest::qWait(10);
    }
    return done();
}

class DiagnosticWindowTest : public testing::Test {
protected:
    void open(bool allowSharing) {
        recorded.status = status;
        status->allowSharingDiagnostics = allowSharing;
        controller = std::make_unique<DiagnosticToolWindowController>(
            QStringLiteral("DiagnosticToolWindow"), recorded.services());
        controller->systemStatus = status;
        controller->showWindow(nullptr);
        ASSERT_TRUE(controller->isWindowLoaded());
        QApplication::setActiveWindow(controller->window());
    }

    void choose(int position) {
        controller->reasonPopupButton->setCurrentIndex(position);
        emit controller->reasonPopupButton->activated(position);
    }

    void chooseOther() { choose(static_cast<int>(controller->reasonDataArray.size()) - 1); }

    // Clicks the run button and waits for the delayed run to finish.
    void runAndWait() {
        const auto runsBefore = recorded.reasons.size();
        QTest::mouseClick(controller->runDiagnosticsButton, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return recorded.reasons.size() > runsBefore &&
                   !controller->diagnosticSettingsLoadingSpinner->isAnimating();
        }));
    }

    QString countLabel() const { return controller->reasonCharacterCountLabel->text(); }
    QString reasonText() const { return controller->diagnosticReasonTextField->stringValue(); }

    std::shared_ptr<SystemStatus> status =
        std::make_shared<SystemStatus>([] { return static_cast<char *>(nullptr); });
    RecordedServices recorded;
    std::unique_ptr<DiagnosticToolWindowController> controller;
};
