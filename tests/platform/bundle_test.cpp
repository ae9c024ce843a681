// Images of a bundle by name, from a bundle folder that each test writes.
#include "Bundle.h"
#include "temp_dir.h"

#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

namespace {

QString pathOf(const testsupport::TempDir &folder) {
    return QString::fromStdString(folder.path().string());
}

TEST(Bundle, ImagesAreFoundByNameAsSvgOrPngAndAnUnknownNameGivesNone) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "iconOn.svg",
                           R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                           R"(<rect width="16" height="16" fill="green"/></svg>)");
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(QString::fromStdString((folder / "iconOff.png").string())));
    const platform::Bundle bundle(pathOf(folder));

    testing::internal::CaptureStderr();
    for (const char *name : {"iconOn", "iconOff"}) {
        const auto image = bundle.imageNamed(name);
        ASSERT_TRUE(image.has_value()) << name;
        EXPECT_EQ(image->name, name);
        EXPECT_FALSE(image->icon.isNull()) << name;
    }
    EXPECT_FALSE(bundle.imageNamed("iconMissing").has_value());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Without Qt's SVG plugins every image fails to load, and the tray slot
// stays blank: the failure is named, once per image.
TEST(Bundle, ImageThatCannotBeLoadedIsNamedOnceOnStandardError) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "iconOn.svg", "<svg");
    const platform::Bundle bundle(pathOf(folder));
    testing::internal::CaptureStderr();
    const auto image = bundle.imageNamed("iconOn");
    bundle.imageNamed("iconOn");
    const std::string error = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(image->icon.isNull());
    // Qt's SVG reader may add lines of its own; it says nothing when it is missing.
    const QStringList ours =
        QString::fromStdString(error).split('\n').filter(QRegularExpression("^Quillmoor: "));
    ASSERT_EQ(ours.size(), 1) << error;
    EXPECT_TRUE(ours[0].contains(QString::fromStdString((folder / "iconOn.svg").string())))
        << error;
}

} // namespace
