// A diagnostic run as the application starts it: the fixed paths, with the
// run's hooks bound to the status library, the status model and the
// reporting service.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// One whole run with the fixed paths: the archive's location, or none when
// the run made no archive.
std::optional<QUrl> GenerateDiagnosticReport(bool isRemoteDiagnostic, const QString &reason,
                                             const QString &reportID);
