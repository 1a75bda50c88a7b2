// Captures every report text while it lives, for checking log lines: the report log under its
// older name (texts(), saw(), sawPart(), clear()).
#pragma once
#include "core/KVReport.h"
#include "support/ReportLog.h"

namespace kvtest {

using ReportCapture = ReportLog;

} // namespace kvtest
