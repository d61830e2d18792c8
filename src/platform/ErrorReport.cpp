#include "platform/ErrorReport.h"

#include "platform/ApdException.h"

#include <cstdio>
#include <utility>

namespace tollvane {
namespace {
ErrorReporter &reporter()
{
    static ErrorReporter instance;
    return instance;
}
} // namespace

void setErrorReporter(ErrorReporter r)
{
    reporter() = std::move(r);
}

void reportError(const QString &text)
{
    std::fprintf(stderr, "tollvane: %s\n", text.toLocal8Bit().constData());
    if (reporter())
        reporter()(text);
}

QString describeException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const EAPDException &e) {
        return e.detail().isEmpty() ? e.message() : e.message() + QLatin1Char('\n') + e.detail();
    } catch (const std::exception &e) {
        // Our exceptions carry UTF-8 (QString::toStdString); others are ASCII in practice.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (...) {
        const QString text = describeException(std::current_exception());
        // A reporter that throws must not take the event loop down either.
        try {
            reportError(text);
        } catch (...) {
        }
        return false;
    }
}

} // namespace tollvane
