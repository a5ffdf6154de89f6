#include "effect/AliasDefine.h"

#include <stdexcept>

#include "effect/EffectDefine.h"
#include "effect/SafeName.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Text.h"

namespace Effect {

namespace {

// Files in different folders may share a name: the folder is part of the key.
std::u16string aliasKey(const std::u16string& extension, const std::u16string& folder, const std::u16string& name)
{
    // A name holding a "\" would read as a folder and share the settings of the alias filed
    // there; one no file path can be made of could only open another file.
    if (!SafeName::isFileName(name))
        throw std::invalid_argument("alias name cannot be filed: " + System::WideToUtf8(name));
    return extension + u"." + (folder.empty() ? name : folder + u"\\" + name);
}

} // namespace

AliasDefine::AliasDefine(std::u16string aliasName, std::u16string aliasExtension, uint8_t aliasKind, int32_t order,
    EffectFinder effectFinder, std::u16string aliasFolder)
    : EffectMenuDefine("Effect", aliasKey(aliasExtension, aliasFolder, aliasName), u"", order), name(std::move(aliasName)),
      extension(std::move(aliasExtension)), folder(std::move(aliasFolder)), kind(aliasKind),
      finder(std::move(effectFinder))
{
    if (!SafeName::isMenuFolder(folder))
        throw std::invalid_argument("alias folder cannot be filed: " + System::WideToUtf8(folder));
    if (!hadSettings())
        setMenuLabel(folder);
}

std::u16string AliasDefine::folderPath(const std::u16string& folder)
{
    std::u16string path = u"%Alias%";
    for (char16_t c : folder.empty() ? folder : u"\\" + folder)
        path += c == u'\\' ? u'/' : c;
    return System::FileName::expand(path);
}

std::u16string AliasDefine::getFilePath() const { return SafeName::filePath(folderPath(folder), name, extension); }

uint8_t AliasDefine::getMedia()
{
    readMedia();
    return media;
}

uint8_t AliasDefine::getObjectKind()
{
    readMedia();
    return objectKind;
}

void AliasDefine::readMedia()
{
    if (media != 0)
        return;
    // Any failure leaves the entry unknown, so the next ask tries again.
    try {
        System::IniFile file;
        file.loadFile(getFilePath());
        const System::IniFile::SectionRef section = file.getIndexedSection("Effect", 0);
        if (!section.exists())
            return;
        const std::u16string effectName = section.findValue("effect.name").toString();
        if (EffectDefine* define = finder ? finder(effectName) : nullptr) {
            media = define->getMedia();
            objectKind = define->getObjectKind();
        }
    } catch (const std::exception&) {
    }
}

} // namespace Effect
