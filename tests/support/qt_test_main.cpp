// GoogleTest entry for tests of Qt code: the application object on the offscreen
// platform, with the bundle's resources taken from the build tree.
#include "Application.h"
#include "Bundle.h"
#include "MenuTracking.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No desktop session bus: keep Qt from looking for one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The application object of the application, with its rule for pop-ups.
    platform::Application application(argc, argv);
    // As in the application: every pop-up holds the main loop out of its
    // default mode.
    platform::MenuTracking menuTracking;
    platform::Bundle::setMainResourcesPath(QStringLiteral(QUILLMOOR_BUILD_RESOURCES_DIR));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
