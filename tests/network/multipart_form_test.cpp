// The multipart/form-data body: its boundary, and parts in the order added.
#include "MultipartForm.h"
#include "temp_dir.h"
#include "uuid_form.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MultipartForm, BoundaryIsAFreshUpperCaseUuid) {
    network::MultipartForm first;
    const network::MultipartForm second;
    EXPECT_TRUE(testsupport::isUpperCaseUuid(first.boundary().toStdString()));
    EXPECT_NE(first.boundary(), second.boundary());
    EXPECT_EQ(first.contentType(), "multipart/form-data; boundary=" + first.boundary());
    // Without parts the body is the closing line alone.
    EXPECT_EQ(first.takeBody(), "--" + first.boundary() + "--\r\n");
}

// The file is read into the body as it is added; what follows it lands after
// it, also when it is more than the room kept behind the file.
TEST(MultipartForm, PartsFollowTheFileInTheOrderAdded) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "a.zip", std::string("zip\0\r\n", 6));
    QFile file(QString::fromStdString((folder / "a.zip").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    network::MultipartForm form;
    ASSERT_TRUE(form.addFilePart("file", "a\"b.zip", "application/octet-stream", file));
    const QByteArray longValue(10000, 'v');
    form.addTextPart("user_agent_id", longValue);
    const QByteArray b = form.boundary();
    EXPECT_EQ(
        form.takeBody(),
        "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a_b.zip\"\r\n" +
            "Content-Type: application/octet-stream\r\n\r\n" + QByteArray("zip\0\r\n", 6) +
            "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"user_agent_id\"\r\n\r\n" +
            longValue + "\r\n--" + b + "--\r\n");
    // Taking the body empties the form.
    EXPECT_EQ(form.takeBody(), "--" + b + "--\r\n");
}

} // namespace
