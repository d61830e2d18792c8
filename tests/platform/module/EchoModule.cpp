#include "platform/Module.h"

#include "EchoModule.h"

namespace {
QString echo(const QString &text)
{
    return text + text;
}

const EchoModule kEcho{1, echo};
} // namespace

TOLLVANE_MODULE_ENTRY(testecho, kEcho)
