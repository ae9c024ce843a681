// A diagnostic run in temporary folders, with every hook recording its calls.
#pragma once

#include "DiagnosticReportGenerator.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class DiagnosticRunTest : public testing::Test {
protected:
    DiagnosticRunTest();

    // Installs `body` as the diagnostic script in install folder 0 or 1.
    void installScript(int folder, const std::string &body);
    // Script lines that fill the scratch folder with agent.log holding `text`.
    std::string fillScratch(const std::string &text = "agent log") const;
    // The scratch folder as a single-quoted shell word.
    std::string scratchWord() const { return "'" + scratch.string() + "'"; }

    std::optional<QUrl> run(const QString &reason = QStringLiteral("Slow browsing"),
                            bool remote = false, const QString &reportID = QString());

    std::filesystem::path archiveIn(const std::filesystem::path &folder) const;
    std::vector<std::string> filesIn(const std::filesystem::path &folder) const;

    testsupport::TempDir dir;
    std::filesystem::path installs[2];
    std::filesystem::path scratch;
    std::filesystem::path downloads;
    std::filesystem::path remote;
    std::filesystem::path temporary;
    std::filesystem::path consoleUser; // what the console-user program prints
    QString timestamp = QStringLiteral("2024-01-02 03-04-05 UTC");
    std::vector<std::string> calls; // every hook call, in order
    std::string output;             // standard output of the last run()
    diagnostic_report::DiagnosticRunEnvironment environment;
};
