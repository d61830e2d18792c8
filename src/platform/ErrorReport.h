#pragma once

#include <QString>

#include <exception>
#include <functional>

// No exception may cross the Qt event loop. Every slot, timer and event entry point
// runs its work through `guarded`, which catches what escapes and hands it to the
// application's error report: the handler ends, the program goes on.
namespace tollvane {

// Shows one error report. The default writes to stderr; the GUI installs one that
// also shows a message box.
using ErrorReporter = std::function<void(const QString &text)>;
void setErrorReporter(ErrorReporter reporter);
void reportError(const QString &text);

// The text an exception shows in the report.
QString describeException(std::exception_ptr error);

// Runs `work`; any exception is reported and swallowed. Returns false when one was.
bool guarded(const std::function<void()> &work);

} // namespace tollvane
