// The application bundle: its resource folder, its information file and its
// images by name.
#pragma once

#include <QHash>
#include <QIcon>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// An image of the bundle, with the name it was asked for.
struct Image {
    QString name;
    QIcon icon;
};

class Bundle {
public:
    // A bundle whose resources (interface files, images, "Info.json") lie in
    // `resourcesPath`.
    explicit Bundle(QString resourcesPath);

    // The running application's bundle. Installed or in the build tree, its
    // resources lie in share/quillmoor beside the executable's bin folder.
    static const Bundle &main();
    // Points main() at another resource folder; for tests.
    static void setMainResourcesPath(const QString &resourcesPath);

    const QString &resourcesPath() const { return resourcesPath_; }

    // The resource file `name`.`extension`; empty when there is none.
    QString pathForResource(const QString &name, const QString &extension) const;

    // An entry of the information file; invalid when the entry is missing.
    QVariant objectForInfoDictionaryKey(const QString &key) const;

    // The image `name` (an SVG or PNG resource); none when the bundle has no
    // image of that name. An image that cannot be loaded comes with a null
    // icon, and its name and path go to standard error.
    std::optional<Image> imageNamed(const QString &name) const;

private:
    QString resourcesPath_;
    QJsonObject info_;
    mutable QHash<QString, QIcon> images_;
};

} // namespace platform
