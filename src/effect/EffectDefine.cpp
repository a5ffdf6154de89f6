/*
 * Keeps one registered instance per effect kind and moves its item values to and from a small ini
 * file. New effects are cloned from that instance and share its resources, while the user's
 * defaults are read into the instance itself, in place. The loaded flag ties the steps together:
 * getDefaultInstance sets it, saveDefaultInstance clears it so that the next call reads the new
 * file.
 */
#include "effect/EffectDefine.h"

#include "effect/EffectBase.h"
#include "effect/SafeName.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/TranslateService.h"

namespace Effect {

namespace {

// Default files hold one effect section, named like the first effect section of an alias.
constexpr const char* kDefaultSection = "Effect";

} // namespace

// The base class reads defaultInstance before the move into instance, and name reads instance
// after it. This relies on instance being declared before name in the class.
EffectDefine::EffectDefine(std::shared_ptr<EffectBase> defaultInstance, int32_t order)
    : EffectMenuDefine("Effect", defaultInstance->name, defaultInstance->category, order),
      instance(std::move(defaultInstance)), name(instance->name)
{
}

EffectDefine::~EffectDefine() = default;

std::u16string EffectDefine::getLabel() const
{
    if (Translate::TranslateService::isActive())
        if (const auto* service = Translate::TranslateService::get())
            return service->translate(Translate::TranslateService::Effect, name.c_str());
    return name;
}

uint8_t EffectDefine::getType() const { return instance->type; }
uint8_t EffectDefine::getMedia() { return instance->media; }
uint8_t EffectDefine::getObjectKind() { return instance->objectKind; }

// Equal pointers settle the common case without comparing text. The null test keeps a null name
// out of the string comparison.
bool EffectDefine::isDefineOf(const EffectBase& effect) const
{
    return effect.name == instance->name || (effect.name && name == effect.name);
}

std::u16string EffectDefine::getDefaultFilePath() const
{
    if (!SafeName::isFileName(name))
        return {};
    return SafeName::filePath(u"%Default%", name, u"effect");
}

std::shared_ptr<EffectBase> EffectDefine::createInstance() const
{
    std::shared_ptr<EffectBase> effect = instance->clone();
    effect->shareResource(*instance);
    return effect;
}

const std::shared_ptr<EffectBase>& EffectDefine::getDefaultInstance()
{
    if (loaded)
        return instance;
    // Set before the file is looked for, so a missing file, or one that fails to load, is not
    // tried again until a save clears the flag.
    loaded = true;
    const std::u16string path = getDefaultFilePath();
    if (path.empty() || !System::File::exists(path))
        return instance;
    System::IniFile file;
    file.loadFile(path);
    // Index 0 matches the "Effect.0" header that saveDefaultInstance writes.
    System::IniFile::SectionRef section = file.getIndexedSection(kDefaultSection, 0);
    if (section.exists())
        instance->loadIniSectionParameter(section);
    return instance;
}

void EffectDefine::saveDefaultInstance(const EffectBase& effect)
{
    if (!isDefineOf(effect))
        return;
    const std::u16string path = getDefaultFilePath();
    if (path.empty())
        throw System::Exception::make("Effect::EffectDefine::saveDefaultInstance", "invalid name.",
            System::WideToUtf8(name).c_str());
    // The instance is not changed here, even though the given effect may differ from it; it takes
    // the saved values on the next getDefaultInstance.
    loaded = false;
    System::File::createDirectory(System::FileName::getDirectory(path));
    System::IniFile::Save file(path);
    file.writeSection(std::string(kDefaultSection) + ".0");
    effect.writeIniSection(file);
    file.finish();
}

void EffectDefine::resetDefaultInstance(const EffectBase& effect)
{
    if (!isDefineOf(effect))
        return;
    // The file goes first: if it cannot be deleted, the throw leaves the instance with its present
    // values.
    const std::u16string path = getDefaultFilePath();
    if (!path.empty() && System::File::exists(path) && !System::File::remove(path))
        throw System::Exception::make("Effect::EffectDefine::resetDefaultInstance", "failed to delete file.",
            System::WideToUtf8(path).c_str());
    // A new instance as the kind declares it (a script's items come with its resource).
    std::shared_ptr<EffectBase> fresh = createInstance();
    fresh->initDefaults();
    // Values are copied into the existing instance instead of replacing the pointer, so references
    // handed out earlier and the resources made on it stay valid.
    instance->setItemData(*fresh);
}

} // namespace Effect
