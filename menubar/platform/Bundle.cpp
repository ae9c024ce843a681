/*
 * Finds resource files in one directory and reads keys from the Info.json file there. main()
 * builds the shared bundle on first use from the executable's directory; setMainResourcesPath
 * replaces that object with one for another directory. Images are looked up by name and kept per
 * bundle once found.
 */
#include "Bundle.h"

#include "StandardOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <memory>

namespace platform {
namespace {

std::unique_ptr<Bundle> &mainBundle() {
    static std::unique_ptr<Bundle> bundle;
    return bundle;
}

QJsonObject readInfoFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing, unreadable or malformed file gives an empty object, so every key then reads
        // as an invalid QVariant.
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

Bundle::Bundle(QString resourcesPath)
    : resourcesPath_(std::move(resourcesPath)),
      info_(readInfoFile(QDir(resourcesPath_).filePath(QStringLiteral("Info.json")))) {}

const Bundle &Bundle::main() {
    auto &bundle = mainBundle();
    if (!bundle) {
        // For an executable at /opt/q/bin/Quillmoor this is /opt/q/share/quillmoor.
        const QString resources = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../share/quillmoor"));
        bundle = std::make_unique<Bundle>(resources);
    }
    return *bundle;
}

void Bundle::setMainResourcesPath(const QString &resourcesPath) {
    mainBundle() = std::make_unique<Bundle>(resourcesPath);
}

QString Bundle::pathForResource(const QString &name, const QString &extension) const {
    const QString path = QDir(resourcesPath_).filePath(name + QLatin1Char('.') + extension);
    // Only a regular file counts; a missing file or a directory gives an empty string.
    return QFileInfo(path).isFile() ? path : QString();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const {
    return info_.value(key).toVariant();
}

std::optional<Image> Bundle::imageNamed(const QString &name) const {
    // A cached icon is returned even when it failed to load, so the error line is printed only
    // once per name.
    if (auto cached = images_.constFind(name); cached != images_.constEnd()) {
        return Image{name, cached.value()};
    }
    // SVG is tried before PNG, so when both tray.svg and tray.png exist, "tray" gives the SVG.
    for (const char *extension : {"svg", "png"}) {
        const QString path = pathForResource(name, QLatin1String(extension));
        if (!path.isEmpty()) {
            const QIcon icon(path);
            // A blank tray slot says nothing: name the image that failed,
            // once, since the result is kept.
            if (icon.isNull()) {
                text::printErrorLine(
                    QStringLiteral("Quillmoor: cannot load the image %1 from %2 (SVG images need "
                                   "Qt's SVG plugins, Debian package libqt6svg6)")
                        .arg(name, path)
                        .toStdString());
            }
            images_.insert(name, icon);
            return Image{name, icon};
        }
    }
    // A name with no file is not cached, so each later call checks the disk again.
    return std::nullopt;
}

} // namespace platform
