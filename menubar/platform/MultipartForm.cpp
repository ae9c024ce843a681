#include "MultipartForm.h"

#include <QUuid>

namespace platform {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// Appends the part's headers: the disposition line, the content-type line when
// there is one, and the empty line before the data.
template <typename Append>
void partHead(Append append, const QByteArray &boundary, const QByteArray &name,
              const std::optional<QByteArray> &fileName,
              const std::optional<QByteArray> &contentType) {
    append("--");
    append(boundary);
    append(crlf);
    append("Content-Disposition: form-data; name=\"");
    append(name);
    append("\"");
    if (fileName) {
        QByteArray safeName = *fileName;
        safeName.replace('"', '_');
        append("; filename=\"");
        append(safeName);
        append("\"");
    }
    append(crlf);
    if (contentType) {
        append("Content-Type: ");
        append(*contentType);
        append(crlf);
    }
    append(crlf);
}

} // namespace

MultipartForm::MultipartForm()
    : boundary_(QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper()) {}

void MultipartForm::addFilePart(const QByteArray &name, const QByteArray &fileName,
                                const QByteArray &contentType, const QByteArray &data) {
    parts_.push_back(Part{name, data, fileName, contentType});
}

void MultipartForm::addTextPart(const QByteArray &name, const QByteArray &value) {
    parts_.push_back(Part{name, value, std::nullopt, std::nullopt});
}

QByteArray MultipartForm::contentType() const {
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary_;
}

QByteArray MultipartForm::body() const {
    // Measure first so that a large archive is copied once, with no growth of
    // the buffer on the way.
    qsizetype size = 0;
    const auto measure = [&size](const auto &piece) { size += QByteArrayView(piece).size(); };
    for (const Part &part : parts_) {
        partHead(measure, boundary_, part.name, part.fileName, part.contentType);
        size += part.data.size() + crlf.size();
    }
    size += 2 + boundary_.size() + 2 + crlf.size();

    QByteArray body;
    body.reserve(size);
    const auto append = [&body](const auto &piece) { body.append(QByteArrayView(piece)); };
    for (const Part &part : parts_) {
        partHead(append, boundary_, part.name, part.fileName, part.contentType);
        body.append(QByteArrayView(part.data));
        body.append(crlf);
    }
    body.append("--");
    body.append(boundary_);
    body.append("--");
    body.append(crlf);
    return body;
}

} // namespace platform
