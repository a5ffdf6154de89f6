#include "effect/ChoiceLists.h"

#include "effect/EffectItemComboFile.h"
#include "system/StartupTables.h"

namespace Effect::ChoiceLists {

namespace {

// The option tables live as long as the program, so the entries may point into them.
List fromOptions(const System::StartupTables::OptionList& options)
{
    List list;
    for (const auto& [value, name] : options)
        list.add(value, name.c_str());
    return list;
}

// One list per option table, made when it is first asked for.
template <const System::StartupTables::OptionList& Options>
const List& optionList()
{
    static const List list = fromOptions(Options);
    return list;
}

} // namespace

const List& textDecoration() { return optionList<System::StartupTables::textDecoration>(); }
const List& textAlignment() { return optionList<System::StartupTables::textAlignment>(); }
const List& flashMode() { return optionList<System::StartupTables::flashMode>(); }
const List& glowShape() { return optionList<System::StartupTables::glowShape>(); }
const List& luminanceKeyMode() { return optionList<System::StartupTables::luminanceKeyMode>(); }
const List& displacementMode() { return optionList<System::StartupTables::displacementMode>(); }
const List& noiseMode() { return optionList<System::StartupTables::noiseMode>(); }
const List& noiseType() { return optionList<System::StartupTables::noiseType>(); }
const List& colorShiftType() { return optionList<System::StartupTables::colorShiftType>(); }
const List& gradationShape() { return optionList<System::StartupTables::gradationShape>(); }
const List& deinterlaceMode() { return optionList<System::StartupTables::deinterlaceMode>(); }
const List& cameraOption() { return optionList<System::StartupTables::cameraOption>(); }

const List& blendMode() { return EffectItemSelect::blendModeList(); }

const List& figures() { return EffectItemFigureSelect::getFigureList(); }

namespace {

PublishedList& publishedTransitions()
{
    static PublishedList list;
    return list;
}

// The scene changes over the wipe masks published now; their names are the transitions'.
std::shared_ptr<const List> buildSceneChanges()
{
    auto built = std::make_shared<List>();
    const auto& defines = System::StartupTables::sceneChangeDefineList;
    for (size_t i = 0; i < defines.size(); ++i)
        built->add(static_cast<int32_t>(i), defines[i].name.c_str());
    for (const auto& [key, name] : transitions().getEntries())
        built->add(static_cast<int32_t>(defines.size()) + key, name);
    return built;
}

PublishedList& publishedSceneChanges()
{
    static PublishedList list = [] {
        PublishedList made;
        made.publish(buildSceneChanges());
        return made;
    }();
    return list;
}

} // namespace

const List& transitions()
{
    return publishedTransitions().get();
}

const List& sceneChanges()
{
    return publishedSceneChanges().get();
}

void setTransitions(std::shared_ptr<const List> list)
{
    // The names going out stay until the scene changes have let go of them.
    const PublishedList previous = publishedTransitions();
    publishedTransitions().publish(std::move(list));
    publishedSceneChanges().publish(buildSceneChanges());
}

} // namespace Effect::ChoiceLists
