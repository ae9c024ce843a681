// A multipart/form-data body: file parts and text parts behind one boundary.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>
#include <vector>

namespace platform {

class MultipartForm {
public:
    // A new form with a fresh random boundary: a UUID as 36 upper-case
    // characters without braces.
    MultipartForm();

    // A part carrying the whole content of `file` (open for reading, of known
    // size), with a file name and a content type. Every double quote in
    // `fileName` is written as an underscore. The content is read straight
    // into the body when the body is built; `file` must stay open until then.
    void addFilePart(const QByteArray &name, const QByteArray &fileName,
                     const QByteArray &contentType, QIODevice &file);
    // A part carrying a text value (UTF-8 bytes).
    void addTextPart(const QByteArray &name, const QByteArray &value);

    const QByteArray &boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary.
    QByteArray contentType() const;
    // The whole body, built in one buffer of its final size, so that a large
    // file is held in memory once. The parts' bytes are not searched for the
    // boundary. None when a file could not be read whole.
    std::optional<QByteArray> body() const;

private:
    struct Part {
        QByteArray name;
        QByteArray value;          // a text part's bytes
        QIODevice *file = nullptr; // a file part's content
        qsizetype size = 0;        // bytes of its data
        std::optional<QByteArray> fileName;
        std::optional<QByteArray> contentType;
    };

    QByteArray boundary_;
    std::vector<Part> parts_;
};

} // namespace platform
