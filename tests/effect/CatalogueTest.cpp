/*
 * Pins the text that effect kinds write to a project file and checks that the item names, which
 * serve as keys there, do not clash within a kind. Each test starts a registry through the
 * fixture, creates or looks up effects in it and inspects their items or the section they save.
 */
#include <set>

#include "effect/RegistrySupport.h"
#include "system/IniFile.h"

namespace {

using RegistryTest::RegistryFolder;

// The inner block ends the writer before the file is read back, so that the bytes are complete.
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

class Catalogue : public RegistryFolder {};

TEST_F(Catalogue, FreshKindsWriteTheirExactSections)
{
    Effect::EffectService& registry = start();
    // The order of the lines, the default values and the number of decimals are all part of the
    // expected text.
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

// The round trip of every kind with the program's own lists is in the program's tests.

TEST_F(Catalogue, ItemNamesAreUniqueWithinEachKind)
{
    Effect::EffectService& registry = start();
    for (Effect::EffectDefine* define : registry.getEffectDefines()) {
        // A new set for each kind: two kinds may share an item name, but a repeat within one makes
        // insert() report false.
        std::set<std::u16string> names;
        for (const Effect::EffectItem* item : define->getRegisteredInstance()->items)
            EXPECT_TRUE(names.insert(item->name).second)
                << System::WideToUtf8(define->getName()) << " " << System::WideToUtf8(item->name);
    }
}

} // namespace
