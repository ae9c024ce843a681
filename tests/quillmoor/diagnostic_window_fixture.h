// The diagnostic tool window loaded from the application's interface file,
// with services that record what the window starts.
#pragma once

#include "DiagnosticToolWindowController.h"
#include "SystemStatus.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMetaProperty>
#include <QStringList>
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

// The outlets of `owner` that its interface file left unset, by name.
inline QStringList unsetOutlets(const QObject &owner) {
    QStringList names;
    const QMetaObject *meta = owner.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.metaType().flags().testFlag(QMetaType::PointerToQObject) &&
            property.read(&owner).value<QObject *>() == nullptr) {
            names << QString::fromLatin1(property.name());
        }
    }
    return names;
}

// Whether `controller` has its window, with every outlet set that the
// window's code and the tests reach its controls through. The folder box may
// stay unset: nothing reads it.
inline testing::AssertionResult windowIsComplete(DiagnosticToolWindowController &controller) {
    if (!controller.isWindowLoaded()) {
        return testing::AssertionFailure() << "the diagnostic window did not load";
    }
    QStringList unset = unsetOutlets(controller);
    unset.removeAll(QStringLiteral("openFolderCheckbox"));
    if (!unset.isEmpty()) {
        return testing::AssertionFailure()
               << "outlets left unset: " << unset.join(QStringLiteral(", ")).toStdString();
    }
    return testing::AssertionSuccess();
}

class DiagnosticWindowTest : public testing::Test {
protected:
    // Opens the window as the menu does; callers stop when it fails.
    testing::AssertionResult open(bool allowSharing) {
        recorded.status = status;
        status->allowSharingDiagnostics = allowSharing;
        controller = std::make_unique<DiagnosticToolWindowController>(
            QStringLiteral("DiagnosticToolWindow"), recorded.services());
        controller->systemStatus = status;
        controller->showWindow(nullptr);
        if (auto complete = windowIsComplete(*controller); !complete) {
            return complete;
        }
        QApplication::setActiveWindow(controller->window());
        return testing::AssertionSuccess();
    }

    void choose(int position) {
        controller->reasonPopupButton->setCurrentIndex(position);
        emit controller->reasonPopupButton->activated(position);
    }

    void chooseOther() { choose(static_cast<int>(controller->reasonDataArray.size()) - 1); }

    // Clicks the run button and waits for the delayed run to finish; callers
    // stop when it did not.
    testing::AssertionResult runAndWait() {
        const auto runsBefore = recorded.reasons.size();
        QTest::mouseClick(controller->runDiagnosticsButton, Qt::LeftButton);
        if (!waitUntil([&] {
                return recorded.reasons.size() > runsBefore &&
                       !controller->diagnosticSettingsLoadingSpinner->isAnimating();
            })) {
            return testing::AssertionFailure() << "no run finished within 5 seconds";
        }
        return testing::AssertionSuccess();
    }

    QString countLabel() const { return controller->reasonCharacterCountLabel->text(); }
    QString reasonText() const { return controller->diagnosticReasonTextField->stringValue(); }

    std::shared_ptr<SystemStatus> status =
        std::make_shared<SystemStatus>([] { return static_cast<char *>(nullptr); });
    RecordedServices recorded;
    std::unique_ptr<DiagnosticToolWindowController> controller;
};
