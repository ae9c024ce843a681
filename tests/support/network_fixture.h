// A temporary folder with test certificates and an HTTP client that trusts
// their authority, for tests against the local HTTPS server.
#pragma once

#include "HttpClient.h"
#include "https_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace testsupport {

class NetworkTest : public testing::Test {
protected:
    NetworkTest() : certificates_(TestCertificates::make(folder_ / "pki")) {
        client_.setTrustedAuthorities(certificates_.authority);
    }

    TempDir folder_;
    TestCertificates certificates_;
    // Last, so that it stops before what its completions use goes away.
    network::HttpClient client_;
};

} // namespace testsupport
