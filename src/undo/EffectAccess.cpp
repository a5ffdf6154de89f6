/*
 * Holds the one process-wide table in a function-local static, built on first use.
 */
#include "undo/EffectAccess.h"

namespace Undo {

namespace {
EffectAccess& table()
{
    static EffectAccess access;
    return access;
}
} // namespace

EffectAccess& effectAccess() { return table(); }

void setEffectAccess(EffectAccess access) { table() = std::move(access); }

} // namespace Undo
