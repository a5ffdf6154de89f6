/*
 * Checks names before they go into settings lines, menus or paths, and builds file paths from a
 * folder and a name. filePath is the checked way: it runs isFileName, which builds on
 * isSectionKey, and then calls inFolder, which itself joins whatever name it is given.
 */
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

bool isSectionName(std::u16string_view name)
{
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool isMenuName(std::u16string_view name)
{
    static constexpr std::u16string_view kRefused = u"\\/:*?\"'<>|%=,.";
    if (name.empty())
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7f || kRefused.find(c) != std::u16string_view::npos)
            return false;
    return true;
}

bool isMenuFolder(std::u16string_view folder)
{
    if (folder.empty())
        return true;
    // One folder per turn: a\b is checked as a and then b. A leading, doubled or trailing
    // separator yields an empty part, which isMenuName refuses.
    for (size_t start = 0;;) {
        const size_t end = folder.find(u'\\', start);
        if (!isMenuName(folder.substr(start, end == std::u16string_view::npos ? end : end - start)))
            return false;
        if (end == std::u16string_view::npos)
            return true;
        start = end + 1;
    }
}

bool isFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || !isSectionKey(name))
        return false;
    // Refused anywhere in the name, so a..b fails as well.
    if (name.find(u"..") != std::u16string_view::npos)
        return false;
    return name.find_first_of(u"/\\") == std::u16string_view::npos;
}

std::u16string inFolder(std::u16string_view folder, std::u16string_view name)
{
    std::u16string path = System::FileName::expand(folder);
    // An empty folder gets no separator, since adding one would turn the bare name into a path
    // from the root.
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
