#include "effect/AliasDefine.h"

#include "effect/EffectDefine.h"
#include "effect/SafeName.h"
#include "system/IniFile.h"
#include "system/Text.h"

namespace Effect {

AliasDefine::AliasDefine(std::u16string aliasName, std::u16string aliasExtension, uint8_t aliasKind, int32_t order,
    EffectFinder effectFinder)
    : EffectMenuDefine("Effect", aliasExtension + u"." + aliasName, u"", order), name(std::move(aliasName)),
      extension(std::move(aliasExtension)), kind(aliasKind), finder(std::move(effectFinder))
{
}

std::u16string AliasDefine::getFilePath() const { return SafeName::filePath(u"%Alias%", name, extension); }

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
