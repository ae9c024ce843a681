// A multipart/form-data body: file parts and text parts behind one boundary.
#pragma once

#include "result.h"

#include <QByteArray>
#include <QIODevice>

namespace network {

class MultipartForm {
public:
    // A new form with a fresh random boundary: a UUID as 36 upper-case
    // characters without braces.
    MultipartForm();

    // Appends a part carrying the whole content of `file` (open for reading,
    // of known size), with a file name and a content type; every double quote
    // in `fileName` is written as an underscore. The content is read straight
    // into the body before this returns. When the file could not be read
    // whole, the failure is the file's own error text and the body unusable.
    common::Result<void> addFilePart(const QByteArray &name, const QByteArray &fileName,
                                     const QByteArray &contentType, QIODevice &file);
    // Appends a part carrying a text value (UTF-8 bytes).
    void addTextPart(const QByteArray &name, const QByteArray &value);

    const QByteArray &boundary() const { return boundary_; }
    // "multipart/form-data; boundary=" and the boundary.
    QByteArray contentType() const;
    // The parts appended so far and the closing line; the form is left empty.
    // The body is the one buffer that ever holds a file's content, so a large
    // file is held in memory once. The parts' bytes are not searched for the
    // boundary.
    QByteArray takeBody();

private:
    QByteArray boundary_;
    QByteArray body_;
};

} // namespace network
