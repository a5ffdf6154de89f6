/*
 * Keeps one hook for the whole process, created empty on first use; messages logged while it is
 * empty are dropped.
 */
#include "platform/os/LogHook.h"

namespace Platform {
namespace {
LogHook& hook()
{
    static LogHook h;
    return h;
}
} // namespace

void setLogHook(LogHook h) { hook() = std::move(h); }

void log(int level, const char* source, const std::string& text)
{
    if (hook())
        hook()(level, source, text);
}
} // namespace Platform
