// The lists, hooks and lookups that start-up binds, built from the real services: every
// effect kind writes its choices by name and reads them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/ProgramListsSupport.h"
#include "app/TextPicture.h"
#include "effect/ChoiceLists.h"
#include "effect/EffectItemYUV.h"
#include "effect/FileFilters.h"
#include "media/TextDraw.h"
#include "platform/draw/Canvas.h"

namespace {

using namespace ProgramListsTest;
using Effect::EffectItemSelect;

class ProgramLists : public BoundLists {};

TEST_F(ProgramLists, TheBoundListsComeFromTheServices)
{
    // Fonts: what fontconfig lists, the style's default family chosen for a new item.
    const auto& fonts = Effect::EffectItemFontSelect::getFontList();
    ASSERT_TRUE(fonts.contains(kDefaultFamily));
    EXPECT_EQ(Effect::EffectItemFontSelect::defaultFontPosition(), fonts.valueOf(kDefaultFamily));
    EXPECT_EQ(Effect::EffectItemFontSelect(nullptr, u"フォント").toString(), System::WideToUtf8(kDefaultFamily));

    // Figures: the built-in outlines numbered as the figure list draws them, then the folder's SVGs.
    const auto& figureNames = figures->names();
    const auto& figureList = Effect::EffectItemFigureSelect::getFigureList();
    ASSERT_EQ(figureList.getEntries().size(), figureNames.size());
    EXPECT_EQ(figureList.valueOf(u"星型"), figures->findIndex(u"星型"));
    EXPECT_TRUE(figureList.contains(kFolderFigure));

    // Wipe masks: the built-in wipes, also offered after the built-in scene changes.
    const auto& wipes = Effect::ChoiceLists::transitions();
    ASSERT_FALSE(wipes.empty());
    EXPECT_EQ(wipes.getEntries().size(), transitions->names().size());
    EXPECT_EQ(Effect::ChoiceLists::sceneChanges().valueOf(wipes.nameOf(0)), 13);

    // Colour spaces: the installation's YUV to RGB table, in order.
    EXPECT_EQ(Effect::EffectItemYUV::colorSpaceNames(), (std::vector<std::u16string>{u"BT.601", u"BT.709", u"BT.2020"}));

    // "<#name>" finds the preset colours of the registry's default palette.
    Media::TextDraw::Parameters text;
    text.text = u"<#red>■";
    text.font = kDefaultFamily;
    text.size = 40.0f;
    const Platform::Canvas canvas = TestSupport::textPicture(text);
    const auto centre = canvas.pixel(canvas.width() / 2, canvas.height() / 2);
    EXPECT_GT(centre.r, 0.9f);
    EXPECT_LT(centre.g, 0.1f);

    // Dropped files: an image becomes an image object, a damaged one nothing.
    Effect::EffectService& registry = *Effect::EffectService::get();
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    (*images)->saveToFile(FilesTest::wide(data + "/a.png"), pixels, 2, 2, 8, 28, Media::ImageService::Container::Png);
    FilesTest::writeBytes(data + "/b.png", "not an image");
    // The video and audio readers' extensions count (the image readers read video too).
    EXPECT_TRUE(registry.isObjectFile(u"x.png"));
    EXPECT_TRUE(registry.isObjectFile(u"x.WAV"));
    EXPECT_FALSE(registry.isObjectFile(u"x.xyz"));
    ASSERT_NE(registry.getInputEffectName(FilesTest::wide(data + "/a.png")), nullptr);
    EXPECT_EQ(std::u16string(registry.getInputEffectName(FilesTest::wide(data + "/a.png"))), u"画像ファイル");
    EXPECT_EQ(registry.getInputEffectName(FilesTest::wide(data + "/b.png")), nullptr);
    // A sound: 100 samples of 16-bit mono PCM.
    std::string wav = std::string("RIFF\x00\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
                                  "\x80\x3e\x00\x00\x02\x00\x10\x00" "data\xc8\x00\x00\x00", 44) +
                      std::string(200, '\x01');
    wav[4] = char(wav.size() - 8);
    FilesTest::writeBytes(data + "/c.wav", wav);
    ASSERT_NE(registry.getInputEffectName(FilesTest::wide(data + "/c.wav")), nullptr);
    EXPECT_EQ(std::u16string(registry.getInputEffectName(FilesTest::wide(data + "/c.wav"))), u"音声ファイル");
    // The media file items offer the readers' extensions.
    EXPECT_EQ(Effect::FileFilters::audio(), std::u16string(u"AudioFile (*.avi;*.wav)\0*.avi;*.wav\0", 36));
    EXPECT_NE(Effect::FileFilters::video().find(u"*.tga"), std::u16string::npos);
    EXPECT_EQ(Effect::FileFilters::image().find(u"*.avi"), std::u16string::npos);

    // Masks: the project's scenes by name, and a renamed scene writes its new name.
    Effect::EffectItemMaskSelect mask(nullptr, u"マスクの種類");
    mask.fromString(System::WideToUtf8(kMaskScene));
    EXPECT_EQ(mask.scene, 1);
    project.getScene(1)->name = u"改名";
    EXPECT_EQ(mask.toString(), "改名");
}

TEST_F(ProgramLists, WithdrawnInReverseWhenTheBindingsGo)
{
    auto define = Effect::EffectService::get()->tryFindEffect(u"テキスト");
    ASSERT_NE(define, nullptr);
    auto effect = define->createInstance();
    sceneDirectory = {};
    figureList = {};
    colorSpaceNames = {};
    transitionList = {};
    fontList = {};
    presetColors = {};
    EXPECT_TRUE(Effect::EffectItemFontSelect::getFontList().empty());
    EXPECT_TRUE(Effect::EffectItemFigureSelect::getFigureList().empty());
    EXPECT_TRUE(Effect::EffectItemYUV::colorSpaceNames().empty());
    Effect::EffectItemMaskSelect mask(nullptr, u"マスクの種類");
    mask.fromString(System::WideToUtf8(kMaskScene));
    EXPECT_EQ(mask.scene, -1);
    EXPECT_TRUE(Effect::ChoiceLists::transitions().empty());
    // Items made earlier see the lists as they are now, never names that went.
    for (const Effect::EffectItem* item : effect->items)
        if (item->kind == Effect::kItemFont) {
            EXPECT_EQ(item->toString(), "");
        }
}

std::string sectionText(const Effect::EffectBase& effect, const std::string& path)
{
    {
        System::IniFile::Save file(FilesTest::wide(path));
        file.writeSection("Effect.0");
        effect.writeIniSection(file);
        file.finish();
    }
    return FilesTest::readBytes(path);
}

// Every kind, with every choice taken from the program's own lists: written, read into a
// fresh instance, equal, and written again the same.
TEST_F(ProgramLists, EveryKindReadsBackWhatItWrote)
{
    Effect::EffectService& registry = *Effect::EffectService::get();
    for (Effect::EffectDefine* define : registry.getEffectDefines()) {
        SCOPED_TRACE(System::WideToUtf8(define->getName()));
        auto written = define->createInstance();
        written->disabled = true;
        for (Effect::EffectItem* item : written->items)
            changeFromDefault(*item);
        const auto fresh = define->createInstance();
        for (size_t i = 0; i < written->items.size(); ++i) {
            const Effect::EffectItem& item = *written->items[i];
            if (item.kind != Effect::kItemButton) {
                EXPECT_FALSE(item.equals(*fresh->items[i])) << item.nameUtf8();
            }
            // Choices are never written empty.
            if (item.kind == Effect::kItemSelect || item.kind == Effect::kItemSelectButton
                || item.kind == Effect::kItemFont || item.kind == Effect::kItemFigure || item.kind == Effect::kItemMask
                || item.kind == Effect::kItemYUV) {
                EXPECT_FALSE(item.toString().empty()) << item.nameUtf8();
            }
        }
        const std::string text = sectionText(*written, dataPath("w.ini"));

        System::IniFile file;
        FilesTest::LogCatcher log;
        file.loadFile(FilesTest::wide(dataPath("w.ini")));
        auto read = define->createInstance();
        read->loadIniSectionParameter(file.getIndexedSection("Effect", 0));
        EXPECT_TRUE(log.of("WARN").empty());
        EXPECT_TRUE(read->disabled);
        ASSERT_EQ(read->items.size(), written->items.size());
        for (size_t i = 0; i < read->items.size(); ++i)
            EXPECT_TRUE(read->items[i]->equals(*written->items[i])) << read->items[i]->nameUtf8();
        EXPECT_EQ(sectionText(*read, dataPath("r.ini")), text);
    }
}

} // namespace
