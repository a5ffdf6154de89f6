#pragma once
// The lists start-up binds, made by the same binding functions from the same sources as in
// the program (the fonts fontconfig lists, the built-in figures, the installation's YUV
// tables, the registry's palettes, a project's scenes), and a way to move every item of an
// effect away from its default through those lists.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/ProgramLists.h"
#include "edit/Project.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/RegistrySupport.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/YUVformat.h"
#include "plugin/InputService.h"
#include "resource/FigureList.h"
#include "resource/TransitionList.h"
#include "system/IniFile.h"
#include "system/Service.h"

namespace ProgramListsTest {

inline constexpr const char16_t* kDefaultFamily = u"Noto Sans CJK JP"; // the shipped style's DefaultFamily
inline constexpr const char16_t* kMaskScene = u"二番";
inline constexpr const char16_t* kFolderFigure = u"雫"; // an SVG of the figure folder

// Everything bound in start-up order; the bindings go in reverse, before their sources.
class BoundLists : public RegistryTest::RegistryFolder {
protected:
    void SetUp() override
    {
        RegistryFolder::SetUp();
        System::IniFile systemConf;
        systemConf.loadFile(FilesTest::wide(std::string(TARVOK2_ASSET_DIR) + "/system.conf"));
        Media::YUVformat::InitializeColorTable(systemConf);

        direct2D = std::make_unique<System::ServiceHolder<Media::Direct2DService>>();
        images = std::make_unique<System::ServiceHolder<Media::ImageService>>();
        fontList = App::bindFontList((*direct2D)->fontManager(), kDefaultFamily);
        colorSpaceNames = App::bindColorSpaceNames();
        std::filesystem::create_directories(data + "/Figure");
        FilesTest::writeBytes(data + "/Figure/雫.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>");
        figures = std::make_unique<Resource::FigureList>(FilesTest::wide(data + "/Figure"));
        figureList = App::bindFigureList(*figures);
        transitions = std::make_unique<Resource::TransitionList>(FilesTest::wide(data + "/Transition"));
        transitionList = App::bindTransitionList(*transitions);
        Effect::EffectService& registry = start();
        presetColors = App::bindPresetColors(registry.palettes());
        input = std::make_unique<System::ServiceHolder<Plugin::InputService>>();
        mediaReaders = App::bindMediaReaders(registry, **input);
        project.getOrCreateScene(0);
        project.getOrCreateScene(1)->name = kMaskScene;
        sceneDirectory = App::bindSceneDirectory(project);
    }
    void TearDown() override
    {
        sceneDirectory = {};
        mediaReaders = {};
        input.reset();
        presetColors = {};
        stop();
        transitionList = {};
        transitions.reset();
        figureList = {};
        figures.reset();
        colorSpaceNames = {};
        fontList = {};
        images.reset();
        direct2D.reset();
        RegistryFolder::TearDown();
    }

    std::unique_ptr<System::ServiceHolder<Media::Direct2DService>> direct2D;
    std::unique_ptr<System::ServiceHolder<Media::ImageService>> images;
    std::unique_ptr<System::ServiceHolder<Plugin::InputService>> input;
    std::unique_ptr<Resource::FigureList> figures;
    std::unique_ptr<Resource::TransitionList> transitions;
    Edit::Project project;
    App::Binding fontList, colorSpaceNames, figureList, transitionList, presetColors, mediaReaders, sceneDirectory;
};

// The name of the last entry of a list, or of the first when the last is the current one.
inline std::string otherEntry(const Effect::EffectItemSelect::SharedList& list, int32_t current)
{
    const auto& entries = list.getEntries();
    if (entries.empty())
        return {};
    const auto& [value, name] = entries.rbegin()->first == current ? *entries.begin() : *entries.rbegin();
    (void)value;
    return System::WideToUtf8(name);
}

// Moves an item away from its default through its own text form, taking choices from the
// bound lists, so that a round trip shows what the kind really keeps.
inline void changeFromDefault(Effect::EffectItem& item)
{
    using namespace Effect;
    switch (item.kind) {
    case kItemNumber:
    case kItemPlayPosition: {
        auto& number = dynamic_cast<EffectItemNumber&>(item);
        const int32_t target = number.values[0] == number.maximum ? number.minimum : number.maximum;
        number.setValue(0, static_cast<double>(target) / number.denominator);
        break;
    }
    case kItemCheck:
    case kItemCheckButton:
    case kItemCheckInteger:
        item.fromString(item.toString() == "1" ? "0" : "1");
        break;
    case kItemInteger:
    case kItemScene:
    case kItemLayerRange:
    case kItemHiddenInteger:
        item.fromString("7");
        break;
    case kItemSelect:
    case kItemSelectButton:
    case kItemFont: {
        const auto& select = dynamic_cast<EffectItemSelect&>(item);
        item.fromString(otherEntry(*select.list, select.value));
        break;
    }
    case kItemColor:
    case kItemColorOptional:
        item.fromString("12ab56");
        break;
    case kItemText:
        item.fromString("行1\\n\\\\行2");
        break;
    case kItemFile:
        item.fromString("/素材/a b.png");
        break;
    case kItemFigure:
    case kItemScriptFigure: {
        const auto& figure = dynamic_cast<EffectItemComboFile&>(item);
        item.fromString(otherEntry(*figure.list, figure.selected));
        break;
    }
    case kItemMask:
        item.fromString(System::WideToUtf8(kMaskScene));
        break;
    case kItemYUV:
        item.fromString("BT.709,1");
        break;
    case kItemNumberGroup:
        item.fromString("0");
        break;
    default:
        break;
    }
}

} // namespace ProgramListsTest
