// The Downloads folder comes from the user's XDG directories.
#include "DiagnosticReportGenerator.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using diagnostic_report::userDownloadsFolder;

// Sets an environment variable for the object's lifetime. On destruction it puts back the earlier
// value, or unsets the variable if it had none.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const std::string &value) : name_(name) {
        // The text behind getenv's pointer can change when setenv runs below, so the old value is
        // copied into old_ first.
        if (const char *old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

// The user-dirs file holds a literal "$HOME". The expected result shows that the lookup reads the
// file under XDG_CONFIG_HOME and replaces $HOME with the HOME variable, giving dir/"Fetched
// Files".
TEST(DownloadsFolder, IsTheXdgDownloadDirectory) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "config" / "user-dirs.dirs",
                           "XDG_DOWNLOAD_DIR=\"$HOME/Fetched Files\"\n");
    ScopedEnvironment home("HOME", dir.path().string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (dir / "config").string());

    EXPECT_EQ(userDownloadsFolder(), (dir / "Fetched Files").string());
}

} // namespace
