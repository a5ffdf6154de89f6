#include <set>

#include "effect/RegistrySupport.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "system/IniFile.h"

namespace {

using RegistryTest::RegistryFolder;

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

// Moves an item away from its default through its own text form, so that a round trip
// shows what the kind really keeps.
void changeFromDefault(Effect::EffectItem& item)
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
    case kItemSelectButton: {
        const auto& entries = dynamic_cast<EffectItemSelect&>(item).list->getEntries();
        if (!entries.empty())
            item.fromString(System::WideToUtf8(entries.rbegin()->second));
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
        item.fromString("/素材/figure.svg");
        break;
    case kItemMask:
        item.fromString("*buffer");
        break;
    case kItemYUV:
        item.fromString(",1");
        break;
    case kItemNumberGroup:
        item.fromString("0");
        break;
    default:
        break;
    }
}

class Catalogue : public RegistryFolder {};

TEST_F(Catalogue, FreshKindsWriteTheirExactSections)
{
    Effect::EffectService& registry = start();
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"ぼかし", "effect.name=ぼかし\r\n範囲=5\r\n縦横比=0.00\r\n光の強さ=0.0\r\nサイズ固定=0\r\n"},
        {u"音量調整", "effect.name=音量調整\r\n音量=100.00\r\n左右=0.00\r\n"},
        {u"動画ファイル", "effect.name=動画ファイル\r\n再生位置=0.000,0.000,再生範囲,0\r\n再生速度=100.00\r\n"
                          "ファイル=\r\nトラック=0\r\nループ再生=0\r\n音声付き=0\r\nYUV=\r\n"},
        {u"グラデーション", "effect.name=グラデーション\r\n強さ=100.0\r\n中心X=0.0\r\n中心Y=0.0\r\nGroup=1\r\n"
                            "角度=0.00\r\n幅=100\r\n合成モード=通常\r\n形状=線形\r\n開始色=ffffff\r\n終了色=\r\n"},
        {u"カメラ制御オプション", "effect.name=カメラ制御オプション\r\nオブジェクトの向き=標準\r\n裏面を表示しない=0\r\n"},
        {u"オフスクリーン描画", "effect.name=オフスクリーン描画\r\n"},
    };
    for (const auto& [name, lines] : cases) {
        auto effect = registry.createEffect(name);
        EXPECT_EQ(sectionText(*effect, dataPath("a.ini")), std::string("[Effect.0]\r\n") + lines)
            << System::WideToUtf8(name);
    }
    // The camera's two position groups keep their own keys.
    auto camera = registry.createEffect(u"カメラ制御");
    EXPECT_EQ(camera->items[3]->name, u"Group");
    EXPECT_EQ(camera->items[7]->name, u"Group2");
}

TEST_F(Catalogue, EveryKindReadsBackWhatItWrote)
{
    Effect::EffectService& registry = start();
    for (Effect::EffectDefine* define : registry.getEffectDefines()) {
        SCOPED_TRACE(System::WideToUtf8(define->getName()));
        auto written = define->createInstance();
        written->disabled = true;
        for (Effect::EffectItem* item : written->items)
            changeFromDefault(*item);
        // Every change took, except where a kind has nothing to choose from.
        const auto fresh = define->createInstance();
        for (size_t i = 0; i < written->items.size(); ++i) {
            const uint8_t kind = written->items[i]->kind;
            if (kind != Effect::kItemButton && kind != Effect::kItemFont && kind != Effect::kItemSelect) {
                EXPECT_FALSE(written->items[i]->equals(*fresh->items[i])) << System::WideToUtf8(written->items[i]->name);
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
            EXPECT_TRUE(read->items[i]->equals(*written->items[i])) << System::WideToUtf8(read->items[i]->name);
        EXPECT_EQ(sectionText(*read, dataPath("r.ini")), text);
    }
}

TEST_F(Catalogue, ItemNamesAreUniqueWithinEachKind)
{
    Effect::EffectService& registry = start();
    for (Effect::EffectDefine* define : registry.getEffectDefines()) {
        std::set<std::u16string> names;
        for (const Effect::EffectItem* item : define->getRegisteredInstance()->items)
            EXPECT_TRUE(names.insert(item->name).second)
                << System::WideToUtf8(define->getName()) << " " << System::WideToUtf8(item->name);
    }
}

} // namespace
