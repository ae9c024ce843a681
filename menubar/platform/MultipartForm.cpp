#include "MultipartForm.h"

#include <QUuid>

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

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

// Asks the kernel to back the whole 2 MiB pages inside a large buffer with
// huge pages before it is filled: filling 100 MB of fresh memory otherwise
// takes some 25,000 page faults, which cost more than reading the archive.
void preferHugePages(char *buffer, qsizetype size) {
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t first = (start + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (start + static_cast<std::uintptr_t>(size)) & ~(hugePage - 1);
    if (last > first) {
        // Only advice: where huge pages are off it changes nothing.
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
}

// Reads exactly `size` bytes of `file` into `destination`.
bool readWhole(QIODevice &file, char *destination, qsizetype size) {
    while (size > 0) {
        const qint64 got = file.read(destination, size);
        if (got <= 0) {
            return false;
        }
        destination += got;
        size -= got;
    }
    return true;
}

} // namespace

MultipartForm::MultipartForm()
    : boundary_(QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper()) {}

void MultipartForm::addFilePart(const QByteArray &name, const QByteArray &fileName,
                                const QByteArray &contentType, QIODevice &file) {
    parts_.push_back(Part{name, {}, &file, file.size(), fileName, contentType});
}

void MultipartForm::addTextPart(const QByteArray &name, const QByteArray &value) {
    parts_.push_back(Part{name, value, nullptr, value.size(), std::nullopt, std::nullopt});
}

QByteArray MultipartForm::contentType() const {
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary_;
}

std::optional<QByteArray> MultipartForm::body() const {
    qsizetype size = 0;
    const auto measure = [&size](const auto &piece) { size += QByteArrayView(piece).size(); };
    for (const Part &part : parts_) {
        partHead(measure, boundary_, part.name, part.fileName, part.contentType);
        size += part.size + crlf.size();
    }
    size += 2 + boundary_.size() + 2 + crlf.size();

    QByteArray body(size, Qt::Uninitialized);
    char *at = body.data();
    preferHugePages(at, size);
    const auto append = [&at](const auto &piece) {
        const QByteArrayView view(piece);
        std::memcpy(at, view.data(), static_cast<std::size_t>(view.size()));
        at += view.size();
    };
    for (const Part &part : parts_) {
        partHead(append, boundary_, part.name, part.fileName, part.contentType);
        if (part.file != nullptr) {
            if (!readWhole(*part.file, at, part.size)) {
                return std::nullopt;
            }
            at += part.size;
        } else {
            append(part.value);
        }
        append(crlf);
    }
    append("--");
    append(boundary_);
    append("--");
    append(crlf);
    return body;
}

} // namespace platform
