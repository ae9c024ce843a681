#include "Application.h"

#include "Actions.h"
#include "Bundle.h"
#include "DisplayCheck.h"
#include "InterfaceFile.h"
#include "MenuTracking.h"
#include "StandardOutput.h"

#include <QMetaMethod>
#include <QWidget>

#include <csignal>
#include <memory>

namespace platform {
namespace {

void callDelegate(QObject *delegate, const char *method, bool withSender) {
    const QMetaObject *meta = delegate->metaObject();
    const QByteArray signature = QByteArray(method) + (withSender ? "(QObject*)" : "()");
    const int index = meta->indexOfMethod(signature);
    if (index < 0) {
        return;
    }
    if (withSender) {
        meta->method(index).invoke(delegate, Qt::DirectConnection,
                                   Q_ARG(QObject *, QCoreApplication::instance()));
    } else {
        meta->method(index).invoke(delegate, Qt::DirectConnection);
    }
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event) {
    if (event->type() == QEvent::ApplicationDeactivate) {
        // Delivered as usual, past the step of QApplication's that closes
        // every pop-up: skipping that one class is the point.
        return QGuiApplication::notify(receiver, event); // NOLINT(bugprone-parent-virtual-call)
    }
    return QApplication::notify(receiver, event);
}

int ApplicationMain(int argc, char **argv) {
    // Qt would abort with a terse message of its own; say what is needed instead.
    const std::string problem = displayProblem(DisplayEnvironment::current(), xDisplayAnswers);
    if (!problem.empty()) {
        text::printErrorLine(
            "Quillmoor needs a graphical desktop with a system tray, but " + problem +
            ".\n"
            "Start it from your desktop session, or under a virtual X server with a "
            "tray, for example:\n"
            "  xvfb-run -a sh -c 'icewm & sleep 1; exec Quillmoor'");
        return 1;
    }

    // Log lines go to standard output; a reader that has gone away must not
    // end the application.
    std::signal(SIGPIPE, SIG_IGN);

    Application application(argc, argv);
    // The tray item outlives every window; closing one must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // Timers in the main loop's default mode wait while any pop-up is open.
    const MenuTracking menuTracking;

    const Bundle &bundle = Bundle::main();
    const QString bundleName =
        bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
    if (!bundleName.isEmpty()) {
        QCoreApplication::setApplicationName(bundleName);
    }
    // The desktop entry is named after the bundle identifier: with it the
    // desktop groups the application's windows with its launcher.
    QGuiApplication::setDesktopFileName(
        bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString());
    if (const auto icon = bundle.imageNamed(
            bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleIconFile")).toString())) {
        QApplication::setWindowIcon(icon->icon);
    }
    const QString mainFile =
        bundle.objectForInfoDictionaryKey(QStringLiteral("MainInterfaceFile")).toString();
    std::unique_ptr<QWidget> root(loadInterfaceFile(mainFile, nullptr, nullptr, bundle));
    if (!root) {
        return 1;
    }

    const QString delegateClass = root->property("applicationDelegate").toString();
    std::unique_ptr<QObject> delegate(ClassRegistry::createObject(delegateClass));
    if (!delegate) {
        text::printErrorLine(
            QStringLiteral("Quillmoor: interface file %1 names no known delegate (%2)")
                .arg(mainFile, delegateClass)
                .toStdString());
        return 1;
    }
    if (!connectInterface(delegate.get(), root.get(), mainFile)) {
        return 1;
    }
    setApplicationDelegate(delegate.get());

    callDelegate(delegate.get(), "awakeFromNib", false);
    callDelegate(delegate.get(), "applicationDidFinishLaunching", true);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, delegate.get(), [&delegate] {
        callDelegate(delegate.get(), "applicationWillTerminate", true);
    });

    const int status = QApplication::exec();
    setApplicationDelegate(nullptr);
    return status;
}

void activateIgnoringOtherApps(QWidget *window) {
    if (window == nullptr) {
        return;
    }
    window->raise();
    window->activateWindow();
}

} // namespace platform
