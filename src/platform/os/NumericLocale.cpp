#include "platform/os/NumericLocale.h"

namespace Platform {

namespace {

locale_t numericC()
{
    // Made once and kept for the life of the process.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

} // namespace

NumericLocaleScope::NumericLocaleScope()
{
    if (const locale_t c = numericC())
        previous = ::uselocale(c);
}

NumericLocaleScope::~NumericLocaleScope()
{
    if (previous)
        ::uselocale(previous);
}

} // namespace Platform
