// The fatal error report: shown once in the loaded library, then the
// plug-in carries on until the host quits it.
#pragma once

constexpr const char* kErrorCaption = "Plug-In: ERROR";
constexpr int kReportTextSize = 1024;

// Formats like printf, and, the first time in the loaded library only,
// closes the display, shows the text in a box and posts the quit message.
// Returns to the caller, which carries on.
void ReportFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
