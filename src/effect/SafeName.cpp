#include "effect/SafeName.h"

#include <stdexcept>

#include "system/FileName.h"
#include "system/Text.h"

namespace Effect::SafeName {

bool isSectionKey(std::u16string_view key)
{
    for (char16_t c : key)
        if (c < 0x20 || c == 0x7F || c == u']' || c == u'=')
            return false;
    return true;
}

bool isFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || !isSectionKey(name))
        return false;
    if (name.find(u"..") != std::u16string_view::npos)
        return false;
    return name.find_first_of(u"/\\") == std::u16string_view::npos;
}

std::u16string inFolder(std::u16string_view folder, std::u16string_view name)
{
    std::u16string path = System::FileName::expand(folder);
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\')
        path += u'/';
    path += name;
    return path;
}

std::u16string filePath(std::u16string_view folder, std::u16string_view name, std::u16string_view extension)
{
    if (!isFileName(name))
        throw std::invalid_argument("unsafe file name: " + System::WideToUtf8(name));
    std::u16string file(name);
    file += u'.';
    file += extension;
    return inFolder(folder, file);
}

} // namespace Effect::SafeName
