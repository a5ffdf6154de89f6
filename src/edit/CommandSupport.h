#pragma once
// Small pieces every command file uses: the services, the usual transaction openings and
// the undo records that come in pairs with a change.
#include <string>
#include <string_view>

#include "edit/EditService.h"
#include "edit/Group.h"
#include "system/Text.h"
#include "undo/UndoService.h"

namespace Edit::CommandSupport {

inline EditService& service() { return *EditService::get(); }
inline Undo::UndoService* undo() { return service().getUndoService(); }
inline std::string utf8(std::u16string_view text) { return System::WideToUtf8(text); }

// A transaction about one object's chain or settings: every settings pane refreshes.
inline void beginObjectSettingEdit(UpdateSection& section, const ObjectRef& object)
{
    service().beginEdit(section);
    section.refreshAllSettings();
    section.objectChanged = true;
    section.changedObject = object;
    section.openUndoStep();
}

// A transaction that moves, adds or removes objects.
inline void beginObjectEdit(UpdateSection& section, bool resetSections = false)
{
    service().beginEdit(section);
    section.rebuildScene = true;
    section.objectChanged = true;
    section.refreshTimeSetting = true;
    section.resetSectionDisplay = resetSections;
    section.openUndoStep();
}

inline void recordCreate(const ObjectRef& object)
{
    if (auto* u = undo())
        u->addObjectCreate(object);
}

inline void recordUpdate(const ObjectRef& object)
{
    if (auto* u = undo())
        u->addObjectUpdate(object);
}

inline void recordEffectList(const ObjectRef& object)
{
    if (auto* u = undo())
        u->addObjectEffect(object);
}

// Joins a part to a group, recording its old group first.
inline void joinRecorded(const ObjectRef& part, const std::shared_ptr<Group>& group)
{
    if (auto* u = undo())
        u->addObjectGroup(part);
    Group::joinGroup(*part, group);
}

} // namespace Edit::CommandSupport
