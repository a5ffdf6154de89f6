/*
 * Keeps one pointer per thread to the first open scope; inner scopes leave it alone, so only the
 * outermost clears it.
 */
#include "effect/ScriptTimeScope.h"

namespace Effect {

namespace {

thread_local ScriptTimeScope* open = nullptr;

} // namespace

ScriptTimeScope::ScriptTimeScope()
{
    if (!open) {
        open = this;
        outermost = true;
    }
}

ScriptTimeScope::~ScriptTimeScope()
{
    if (outermost)
        open = nullptr;
}

ScriptTimeScope* ScriptTimeScope::current()
{
    return open;
}

} // namespace Effect
