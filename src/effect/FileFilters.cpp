/*
 * Keeps the video, audio and image filters in one static array behind stored(); the getters return
 * references into it, and setMediaFilters overwrites the strings through assign(). The model
 * filter comes straight from System::FileName.
 */
#include "effect/FileFilters.h"

#include "system/FileName.h"

namespace Effect::FileFilters {

namespace {

// kind must be 0 for video, 1 for audio or 2 for image.
std::u16string& stored(int kind)
{
    static std::u16string filters[3] = {System::FileName::anyFileFilter(), System::FileName::anyFileFilter(),
        System::FileName::anyFileFilter()};
    return filters[kind];
}

void assign(int kind, const std::u16string& filter)
{
    stored(kind) = filter.empty() ? System::FileName::anyFileFilter() : filter;
}

} // namespace

const std::u16string& video() { return stored(0); }
const std::u16string& audio() { return stored(1); }
const std::u16string& image() { return stored(2); }
const std::u16string& model() { return System::FileName::modelFilter(); }

void setMediaFilters(const std::u16string& videoFilter, const std::u16string& audioFilter,
    const std::u16string& imageFilter)
{
    assign(0, videoFilter);
    assign(1, audioFilter);
    assign(2, imageFilter);
}

} // namespace Effect::FileFilters
