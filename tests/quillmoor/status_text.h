// A status source for tests: hands out copies of a text the test sets, the
// way trayIconStatus hands out malloc'd blocks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

struct StatusText {
    std::shared_ptr<std::string> text = std::make_shared<std::string>();
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    char *operator()() const {
        ++*calls;
        return ::strdup(text->c_str());
    }
};

// A status record with the library's member order.
inline std::string statusRecord(const std::string &error, const std::string &version,
                                const std::string &hostname, const std::string &apiSync,
                                bool running, bool sharing = false) {
    auto flag = [](bool value) { return value ? "true" : "false"; };
    return "{\"error\":\"" + error + "\",\"version\":\"" + version + "\",\"hostname\":\"" +
           hostname + "\",\"api_sync\":\"" + apiSync + "\",\"isRunning\":" + flag(running) +
           ",\"isEncrypted\":false,\"allowRemoteDiagnostics\":false,"
           "\"allowSharingDiagnostics\":" +
           flag(sharing) + "}";
}
