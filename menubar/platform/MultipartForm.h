// A multipart/form-data body: file parts and text parts behind one boundary.
#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

namespace platform {

class MultipartForm {
public:
    // A new form with a fresh random boundary: a UUID as 36 upper-case
    // characters without braces.
    MultipartForm();

    // A part carrying a file: its name, file name, content type and bytes.
    // Every double quote in `fileName` is written as an underscore.
    void addFilePart(const QByteArray &name, const QByteArray &fileName,
                     const QByteArray &contentType, const QByteArray &data);
    // A part carrying a text value (UTF-8 bytes).
    void addTextPart(const QByteArray &name, const QByteArray &value);

    const QByteArray &boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary.
    QByteArray contentType() const;
    // The whole body, built in one buffer of its final size. The parts' bytes
    // are not searched for the boundary.
    QByteArray body() const;

private:
    struct Part {
        QByteArray name;
        QByteArray data;
        std::optional<QByteArray> fileName;
        std::optional<QByteArray> contentType;
    };

    QByteArray boundary_;
    std::vector<Part> parts_;
};

} // namespace platform
