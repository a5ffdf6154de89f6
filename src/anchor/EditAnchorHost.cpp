/*
 * Answers the anchor control's questions and carries out its requests through the edit service,
 * which is looked up whenever it is needed and not kept here. Queries that need the service fall
 * back to false, null or an empty string without it; requests then do nothing, except that an edit
 * body still runs. An undo step is opened first, takes effect snapshots next, and is written by
 * commitUndoStep through an update section.
 */
#include "anchor/EditAnchorHost.h"

#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "undo/UndoService.h"

namespace Anchor {

namespace {

Edit::Scene* currentScene()
{
    Edit::EditService* edit = Edit::EditService::get();
    return edit ? edit->getCurrentScene().get() : nullptr;
}

Undo::UndoService* undoService()
{
    Edit::EditService* edit = Edit::EditService::get();
    return edit ? edit->getUndoService() : nullptr;
}

} // namespace

EditAnchorHost::EditAnchorHost(void* control, std::function<void()> repaint)
    : control(control), repaintControl(std::move(repaint))
{
}

bool EditAnchorHost::hasSelection() const
{
    const Edit::Scene* scene = currentScene();
    return scene && !scene->selection.objects.empty();
}

bool EditAnchorHost::isSelected(const Edit::Object& object) const
{
    return object.selected;
}

const Edit::Object* EditAnchorHost::focusObject() const
{
    const Edit::Scene* scene = currentScene();
    return scene ? scene->focusObject.get() : nullptr;
}

void EditAnchorHost::setFocusObject(const ObjectRef& object)
{
    if (Edit::EditService* edit = Edit::EditService::get())
        edit->setFocusObject(object);
}

void EditAnchorHost::selectObject(const ObjectRef& object)
{
    if (Edit::EditService* edit = Edit::EditService::get())
        edit->selectObject(control, object, edit->clickAnchorObjectSelectGroup != 0);
}

bool EditAnchorHost::singleClickFocus() const
{
    const Edit::EditService* edit = Edit::EditService::get();
    return edit && edit->singleClickFocusAnchorObject != 0;
}

void EditAnchorHost::claimInputOwner()
{
    if (Edit::EditService* edit = Edit::EditService::get())
        edit->claimInputOwner(control);
}

void EditAnchorHost::openUndoStep()
{
    if (Undo::UndoService* undo = undoService())
        undo->openStep();
}

void EditAnchorHost::snapshotEffect(const EffectRef& effect)
{
    if (Undo::UndoService* undo = undoService(); undo && effect)
        undo->addEffectUpdate(effect);
}

void EditAnchorHost::commitUndoStep()
{
    // The step is written under the edit lock, by the end of a transaction.
    Edit::EditService* edit = Edit::EditService::get();
    if (!edit)
        return;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    // Set while the section is still alive, because the transaction ends with it when this
    // function returns.
    section.undoStepOpen = true;
}

void EditAnchorHost::runEditTransaction(const std::function<void()>& body)
{
    Edit::EditService* edit = Edit::EditService::get();
    // With no service the body runs bare, so the caller's changes still happen, only without a
    // transaction or refresh.
    if (!edit)
        return body();
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.refreshAllSettings();
    // Must follow refreshAllSettings so that this false has the last word and the text setting is
    // left out of the refresh.
    section.refreshTextSetting = false;
    section.objectChanged = true;
    body();
}

EffectRef EditAnchorHost::inputEffectOf(const Edit::Object& object) const
{
    return object.effects.empty() ? nullptr : object.effects.front();
}

std::u16string EditAnchorHost::layerName(const Edit::Object& object) const
{
    const Edit::Scene* scene = currentScene();
    // With 3 layers, 0 to 2 pass and 3 gives an empty name. The sign is tested first, since size_t
    // would turn -1 into a huge index.
    if (!scene || object.layer < 0 || size_t(object.layer) >= scene->layers.size())
        return {};
    const auto& entry = scene->layers[size_t(object.layer)];
    return entry && entry->layer ? entry->layer->name : std::u16string{};
}

void EditAnchorHost::repaint()
{
    if (repaintControl)
        repaintControl();
}

} // namespace Anchor
