// The effect clipboard of the settings pane and files dropped on a block. The clipboard is
// the pane's own (not the desktop's): whole effects with their values, kept while the
// program runs. Cut and copy hold copies made now; cut-after and copy-after hold the
// object's effects themselves, so a value changed before pasting pastes changed.
#include "component/EffectItemFileControl.h"
#include "component/EffectItemSelectControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/EffectManager.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "system/Log.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

// A new instance of the effect's class holding its values and its disabled, fold and lock
// marks.
std::shared_ptr<Effect::EffectBase> copyOf(const Effect::EffectBase& effect)
{
    auto& define = Effect::EffectService::get()->findEffect(effect.name);
    const auto& original = define.getDefaultInstance();
    std::shared_ptr<Effect::EffectBase> copy = original->clone();
    copy->shareResource(*original);
    copy->setItemData(effect);
    copy->disabled = effect.disabled;
    copy->hidden = effect.hidden;
    copy->locked = effect.locked;
    return copy;
}

} // namespace

void EffectSetting::beginEffectListEdit(Edit::UpdateSection& section, const Edit::ObjectRef& object)
{
    Edit::EditService::get()->beginEdit(section);
    section.refreshAllSettings();
    section.objectChanged = true;
    section.changedObject = object;
    section.openUndoStep();
    if (auto* undo = Undo::UndoService::get())
        undo->addObjectEffect(object);
}

bool EffectSetting::isFirstBlock() const
{
    const auto& list = settings.blockList();
    return !list.empty() && list.front().get() == this;
}

std::vector<std::shared_ptr<Effect::EffectBase>> EffectSetting::effectsFromHere() const
{
    std::vector<std::shared_ptr<Effect::EffectBase>> found;
    bool reached = false;
    for (const auto& block : settings.blockList()) {
        reached = reached || block.get() == this;
        if (reached)
            found.push_back(block->effect);
    }
    return found;
}

void EffectSetting::cutEffect()
{
    const Edit::ObjectRef object = settings.target();
    if (!object || isFirstBlock())
        return;
    System::Log::info("Component::EffectSetting::cutEffect", "cut effect");
    auto copy = copyOf(*effect);
    settings.clipboard = {copy};
    const std::shared_ptr<Effect::EffectBase> removed = effect;
    Edit::UpdateSection section;
    beginEffectListEdit(section, object);
    Edit::EffectManager::removeEffect(*object, removed.get());
}

void EffectSetting::copyEffect()
{
    if (!settings.target() || effect->type != Effect::EffectBase::kFilter)
        return;
    System::Log::info("Component::EffectSetting::copyEffect", "copy effect");
    settings.clipboard = {copyOf(*effect)};
}

void EffectSetting::cutAfterEffect()
{
    const Edit::ObjectRef object = settings.target();
    if (!object || isFirstBlock())
        return;
    System::Log::info("Component::EffectSetting::cutAfterEffect", "cut after effect");
    settings.clipboard = effectsFromHere();
    const auto removed = settings.clipboard;
    Edit::UpdateSection section;
    beginEffectListEdit(section, object);
    for (const auto& e : removed)
        Edit::EffectManager::removeEffect(*object, e.get());
}

void EffectSetting::copyAfterEffect()
{
    if (!settings.target() || effect->type != Effect::EffectBase::kFilter)
        return;
    System::Log::info("Component::EffectSetting::copyAfterEffect", "copy after effect");
    settings.clipboard = effectsFromHere();
}

void EffectSetting::pasteEffect()
{
    const Edit::ObjectRef object = settings.target();
    auto* effects = Effect::EffectService::get();
    if (!object || !effects || settings.clipboard.empty() || object->effects.empty())
        return;
    System::Log::info("Component::EffectSetting::pasteEffect", "paste effect");
    // Entries whose definition went away (a plugin no longer loaded) are skipped before
    // anything changes, so the rest still pastes.
    struct Entry {
        std::shared_ptr<Effect::EffectBase> source;
        const Effect::EffectDefine* define;
    };
    std::vector<Entry> entries;
    for (const auto& x : settings.clipboard) {
        const auto* define = effects->tryFindEffect(x->name);
        if (!define) {
            System::Log::warn("Component::EffectSetting::pasteEffect", "effect [%s] is not registered; not pasted.",
                System::WideToUtf8(x->name).c_str());
            continue;
        }
        entries.push_back({x, define});
    }
    const std::shared_ptr<Effect::EffectBase> anchor = effect;
    const int32_t kind = object->effects.front()->objectKind;
    Edit::UpdateSection section;
    beginEffectListEdit(section, object);
    // Each goes directly after this block's effect, so walking backwards keeps their order.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const Effect::EffectBase& x = *it->source;
        if (x.type != Effect::EffectBase::kFilter || !Edit::EffectManager::isCompatible(kind, x.media))
            continue;
        const std::shared_ptr<Effect::EffectBase> pasted = Edit::EffectManager::setEffectByDefine(*object, it->define);
        pasted->setItemData(x);
        Edit::EffectManager::setSectionCount(*pasted, object->sectionCount());
        Edit::EffectManager::moveFilterAfter(*object, pasted.get(), anchor.get());
    }
    Edit::EffectManager::refreshOutputEffect(*object);
}

EffectItemBaseControl* EffectSetting::fileRow(const std::u16string& path) const
{
    for (const auto& c : controls) {
        const Effect::EffectItem* item = c->getItem();
        if (!item || (item->kind != Effect::kItemFile && item->kind != Effect::kItemFigure))
            continue;
        // Only the rows that store paths take one (an item of another class shows read-only).
        if (!dynamic_cast<EffectItemFileControl*>(c.get()) && !dynamic_cast<EffectItemComboFileControl*>(c.get()))
            return nullptr;
        // Only the first file row is offered the file.
        return c->effectRef()->acceptsFile(path) ? c.get() : nullptr;
    }
    return nullptr;
}

bool EffectSetting::onFileDragOver(int32_t, int32_t, Window::FileDropRecord& record)
{
    const bool taken = settings.target() && !record.files.empty() && fileRow(record.files.front());
    if (taken)
        Window::ToolTips::showDropHint(u"ファイルを設定");
    record.accepted = taken;
    return taken;
}

bool EffectSetting::onFileDrop(int32_t, int32_t, Window::FileDropRecord& record)
{
    if (!settings.target() || record.files.empty())
        return false;
    EffectItemBaseControl* row = fileRow(record.files.front());
    if (!row)
        return false;
    row->updateFile(record.files.front());
    return true;
}

} // namespace Component
