// The registry's menu lists and the choice of an input effect for a dropped file.
#include <algorithm>

#include "effect/EffectService.h"
#include "media/ModelLoaderObj.h"
#include "media/SvgDocument.h"
#include "system/FileName.h"

namespace Effect {

namespace {

// The menus offer what the chain editor would accept: one rule for both. A filter value of
// 0 means "any"; an entry whose media is not known yet (an alias file that could not be
// read) is left out, since it could not be added either.
bool passes(uint8_t entry, uint8_t filter)
{
    if (filter == 0)
        return true;
    return entry != 0 && EffectBase::canFollow(entry, filter);
}

bool inGroup(EffectMenuDefine& entry, uint8_t group)
{
    const uint8_t type = entry.getType();
    switch (group) {
    case 0:
        return true;
    case EffectService::kObjectMenu:
        if (type == EffectBase::kInput || type == EffectBase::kControl || type == EffectMenuDefine::kObjectAlias)
            return true;
        // An output that brings its own input (the particle output) starts objects too.
        if (auto* define = dynamic_cast<EffectDefine*>(&entry))
            return define->getRegisteredInstance()->getObjectInputEffect() != nullptr;
        return false;
    case EffectService::kFilterMenu:
        return type == EffectBase::kFilter || type == EffectMenuDefine::kEffectAlias;
    default:
        return type == group;
    }
}

} // namespace

std::vector<EffectMenuDefine*> EffectService::getEffectList(uint8_t group, uint8_t media, uint8_t objectKind) const
{
    std::vector<EffectMenuDefine*> all;
    for (const auto& [name, define] : effects)
        all.push_back(define.get());
    for (const auto& alias : aliases)
        all.push_back(alias.get());
    std::vector<EffectMenuDefine*> kept;
    for (EffectMenuDefine* entry : all)
        if (inGroup(*entry, group) && passes(entry->getMedia(), media) && passes(entry->getObjectKind(), objectKind))
            kept.push_back(entry);
    Menu::sortByOrder(kept);
    return kept;
}

std::vector<const std::u16string*> EffectService::getEffectLabels() const
{
    std::vector<EffectMenuDefine*> all;
    for (const auto& [name, define] : effects)
        all.push_back(define.get());
    for (const auto& alias : aliases)
        all.push_back(alias.get());
    Menu::sortByOrder(all);
    return Menu::distinctLabels(all);
}

std::vector<MovementDefine*> EffectService::getMovementList(
    const std::function<void(std::vector<MovementDefine*>&)>& callback) const
{
    std::vector<MovementDefine*> list;
    for (const auto& [name, define] : movements)
        if (define->getMovement().listed)
            list.push_back(define.get());
    if (callback)
        callback(list);
    Menu::sortByOrder(list);
    return list;
}

void EffectService::setAliasLabel(const std::u16string& path, const std::u16string& label)
{
    for (const auto& alias : aliases)
        if (alias->getFilePath() == path) {
            alias->setMenuLabel(label);
            return;
        }
}

bool EffectService::isObjectFile(const std::u16string& path) const
{
    const std::u16string extension = System::FileName::getExtension(path);
    if (extension == u"txt" || extension == u"svg" || extension == u"obj")
        return true;
    return mediaReaders.readsExtension && mediaReaders.readsExtension(extension);
}

const char16_t* EffectService::getInputEffectName(const std::u16string& path) const
{
    const std::u16string extension = System::FileName::getExtension(path);
    if (extension == u"txt")
        return u"テキスト";
    // A figure or a model becomes an object only when its loader reads it; a broken file
    // goes on to the media readers, which refuse it.
    if (Media::SvgDocument::isSvgFile(path) && Media::SvgDocument::canLoadFile(path))
        return u"図形";
    if (Media::ModelLoaderObj::isObjFile(path) && Media::ModelLoaderObj::load(path, false))
        return u"モデルファイル";
    if (!mediaReaders.probe)
        return nullptr;
    const MediaProbe probe = mediaReaders.probe(path);
    if (!probe.opened)
        return nullptr;
    if (probe.video) {
        if (probe.frameCount >= 2)
            return u"動画ファイル";
        return probe.audio ? u"音声ファイル" : u"画像ファイル";
    }
    return probe.audio ? u"音声ファイル" : nullptr;
}

} // namespace Effect
