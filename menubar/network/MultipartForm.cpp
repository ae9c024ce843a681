#include "MultipartForm.h"

#include <QUuid>

#include <sys/mman.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace network {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// The part's headers: the disposition line, the content-type line when there
// is one, and the empty line before the data.
QByteArray partHead(const QByteArray &boundary, const QByteArray &name,
                    const std::optional<QByteArray> &fileName,
                    const std::optional<QByteArray> &contentType) {
    QByteArray head =
        "--" + boundary + crlf + "Content-Disposition: form-data; name=\"" + name + '"';
    if (fileName) {
        QByteArray safeName = *fileName;
        safeName.replace('"', '_');
        head += "; filename=\"" + safeName + '"';
    }
    head += crlf;
    if (contentType) {
        head += "Content-Type: " + *contentType + crlf;
    }
    return head + crlf;
}

// Room kept after a file's content for the parts and the closing line that
// usually follow it, so that they need no second buffer of the body's size.
constexpr qsizetype kRoomAfterFile = 4096;

// Asks the kernel to back the whole 2 MiB pages inside a large buffer with
// huge pages before it is filled: filling 100 MB of fresh memory otherwise
// takes some 25,000 page faults, which cost more than reading the archive.
void preferHugePages(const char *buffer, qsizetype size) {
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

common::Result<void> MultipartForm::addFilePart(const QByteArray &name, const QByteArray &fileName,
                                                const QByteArray &contentType, QIODevice &file) {
    const QByteArray head = partHead(boundary_, name, fileName, contentType);
    const qsizetype size = file.size();
    const qsizetype start = body_.size() + head.size();
    body_.reserve(start + size + kRoomAfterFile);
    body_ += head;
    body_.resize(start + size);
    preferHugePages(body_.data() + start, size);
    if (!readWhole(file, body_.data() + start, size)) {
        return common::Failure{file.errorString().toStdString()};
    }
    body_ += crlf;
    return {};
}

void MultipartForm::addTextPart(const QByteArray &name, const QByteArray &value) {
    body_ += partHead(boundary_, name, std::nullopt, std::nullopt) + value + crlf;
}

QByteArray MultipartForm::contentType() const {
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary_;
}

QByteArray MultipartForm::takeBody() {
    body_ += "--" + boundary_ + "--" + crlf;
    return std::exchange(body_, QByteArray());
}

} // namespace network
