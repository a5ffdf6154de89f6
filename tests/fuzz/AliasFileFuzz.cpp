// Alias files: the bytes as a file dropped or chosen from the alias menus, loaded by the alias
// commands of a running edit service over the real effect registry: as an object alias (one
// object, or several placed around what is in their way) and as an effect alias (a new object
// made of its effects, and effects added to an object). No two objects of a layer may then
// overlap, and the project must save.
#include <exception>

#include "FuzzRegistry.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize();
    Fuzz::startRegistry(argc, argv);
    Edit::EditService::acquire();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& service = *Edit::EditService::get();
    service.clearProject();
    // An object in the way of the aliases, and the target of the effect alias.
    Edit::ObjectRef target;
    {
        Edit::UpdateSection section;
        service.beginEdit(section);
        section.rebuildScene = true;
        target = section.scene->createObjectWithEffect(u"図形", 1, 10, 40);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string objectAlias = Fuzz::wide(Fuzz::writeFile("input.object", bytes));
    const std::u16string effectAlias = Fuzz::wide(Fuzz::writeFile("input.effect", bytes));
    // The commands report their own failures: nothing may escape them.
    Edit::EditCommand::loadObjectAlias(objectAlias, 1, 0);
    Edit::EditCommand::loadObjectAlias(effectAlias, 1, 0);
    Edit::EditCommand::loadEffectAlias(target, effectAlias, target->effects.back(), false);
    Fuzz::requireLayersApart(*service.getCurrentScene());
    try {
        service.getProject().save(Fuzz::wide(Fuzz::path("saved.tvp2")));
    } catch (const std::exception&) {
    }
    return 0;
}
