#include "effect/InfoToolTip.h"

#include "system/FileName.h"

namespace Effect::InfoToolTip {

namespace {

// Set once at start-up and read on the main thread, where the rows are hovered.
Sink& sink()
{
    static Sink s;
    return s;
}

} // namespace

void setSink(Sink s) { sink() = std::move(s); }

void show(const std::u16string& text)
{
    if (const Sink& s = sink())
        s(text);
}

bool showPath(const std::u16string& path)
{
    if (path.empty())
        return false;
    show(System::FileName::expand(path));
    return true;
}

} // namespace Effect::InfoToolTip
