/*
 * Stores one file path and saves it as UTF-8 text. Paths arriving through the constructor,
 * fromString or setFilePath pass through storedPath, so the field normally holds a single line
 * with its variable already expanded.
 */
#include "effect/EffectItemFile.h"

#include "system/FileName.h"
#include "system/Text.h"

namespace Effect {

std::u16string storedPath(std::u16string path)
{
    path = singleLine(std::move(path));
    System::FileName::expandVariable(path);
    return path;
}

EffectItemFile::EffectItemFile(ItemList* owner, std::u16string name, const std::u16string* filter,
    std::u16string path, const char16_t* emptyText)
    : EffectItem(owner, kItemFile, std::move(name)), filter(filter), path(storedPath(std::move(path))),
      emptyText(emptyText)
{
}

void EffectItemFile::copyFrom(const EffectItem& other)
{
    path = same<EffectItemFile>(other).path;
}

bool EffectItemFile::equals(const EffectItem& other) const
{
    return path == same<EffectItemFile>(other).path;
}

std::unique_ptr<EffectItem> EffectItemFile::clone() const
{
    // Built with an empty path and assigned afterwards, so that a path already in stored form is
    // copied exactly and not expanded a second time.
    auto copy = std::make_unique<EffectItemFile>(nullptr, name, filter, std::u16string{}, emptyText);
    copy->path = path;
    copy->notify = notify;
    return copy;
}

std::string EffectItemFile::toString() const
{
    // path is a public field that can be assigned without storedPath, so line breaks are removed
    // again before the text is saved.
    return System::WideToUtf8(singleLine(path));
}

void EffectItemFile::fromString(std::string_view utf8)
{
    path = storedPath(System::Utf8ToWide(utf8));
}

const std::u16string* EffectItemFile::getFilePath() const
{
    return &path;
}

void EffectItemFile::setFilePath(const std::u16string& newPath)
{
    path = storedPath(newPath);
}

} // namespace Effect
