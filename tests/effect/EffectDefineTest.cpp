/*
 * Checks what a registry entry keeps between runs and which default instance it hands out. The
 * tests start a registry through RegistryFolder, change entries, then read the result from the
 * user document, from a file under Default in the data folder, or from the entry itself. For
 * persistence the order matters: the registry is stopped, the document is saved and loaded again,
 * and then a second registry starts on the loaded values.
 */
#include <set>

#include "effect/RegistrySupport.h"
#include "effect/EffectItemNumber.h"
#include "system/File.h"

namespace {

using RegistryTest::RegistryFolder;

class Definitions : public RegistryFolder {
protected:
    // The user document goes to its file and comes back fresh, as between two runs.
    void restartDocument()
    {
        const std::u16string path = FilesTest::wide(dataPath("tarvok2.ini"));
        document->save(path);
        // The fixture lets go of the old document before it acquires the next, so it does not
        // itself keep the old values alive beside the loaded ones.
        document.reset();
        document = System::Config::acquireUserDocument();
        document->loadFile(path);
    }
};

TEST_F(Definitions, MenuSettingsOfEveryEntryPersistAcrossTwoRegistries)
{
    Effect::EffectService& first = start();
    first.findEffect(u"ぼかし").setOrder(500);
    // The literal holds a single backslash, which has to come back unchanged from the saved file.
    first.findEffect(u"グロー").setMenuLabel(u"光\\強い");
    first.findEffect(u"ノイズ").setHidden(true);
    first.findMovement(u"ランダム移動").setOrder(-1);
    stop();
    restartDocument();

    // Every entry holds its section with label, order and hide; the untouched orders are
    // the registration numbers 0..89 without gaps.
    std::set<int32_t> orders;
    size_t entries = 0;
    for (const std::string& section : document->sectionNames()) {
        if (section.rfind("Effect.", 0) != 0 && section.rfind("Movement.", 0) != 0)
            continue; // preset colours and easing presets keep their own entries
        ++entries;
        const auto values = document->getSection(section);
        ASSERT_TRUE(values.keyMap().find("label") && values.keyMap().find("hide")) << section;
        orders.insert(values.findValue("order").toInt());
    }
    // The 81 effects and 9 movements make 90 sections. 500 and -1 replace two registration numbers
    // and meet no other order, so 90 distinct values remain.
    EXPECT_EQ(entries, 90u);
    EXPECT_EQ(orders.size(), 90u);
    EXPECT_TRUE(orders.count(500) && orders.count(-1));
    EXPECT_EQ(document->getSection("Effect.音量調整").findValue("order").text, "89");
    EXPECT_EQ(document->getSection("Movement.移動無し").findValue("order").text, "0");

    Effect::EffectService& second = start();
    EXPECT_EQ(second.findEffect(u"ぼかし").getOrder(), 500);
    EXPECT_EQ(second.findEffect(u"グロー").getMenuLabel(), u"光\\強い");
    EXPECT_TRUE(second.findEffect(u"ノイズ").isHidden());
    EXPECT_FALSE(second.findEffect(u"モザイク").isHidden());
    EXPECT_EQ(second.findMovement(u"ランダム移動").getOrder(), -1);
    EXPECT_EQ(second.findEffect(u"モザイク").getOrder(), 67);
}

TEST_F(Definitions, SavedDefaultsApplyUntilReset)
{
    Effect::EffectService& registry = start();
    Effect::EffectDefine& blur = registry.findEffect(u"ぼかし");
    const std::string file = dataPath("Default/ぼかし.effect");

    // Without a file the registered instance is the default.
    EXPECT_EQ(blur.getDefaultInstance().get(), blur.getRegisteredInstance().get());

    auto edited = blur.createInstance();
    static_cast<Effect::EffectItemNumber&>(*edited->items[0]).setValue(0, 20);
    blur.saveDefaultInstance(*edited);
    // The edit touched one item, yet the file lists all four, so a saved default does not depend
    // on the values the effect is registered with.
    EXPECT_EQ(FilesTest::readBytes(file),
        "[Effect.0]\r\neffect.name=ぼかし\r\n範囲=20\r\n縦横比=0.00\r\n光の強さ=0.0\r\nサイズ固定=0\r\n");
    EXPECT_EQ(blur.getDefaultInstance()->items[0]->toString(), "20");

    // An effect of another kind changes nothing.
    auto other = registry.createEffect(u"グロー");
    // Both calls get an instance of another effect. The reset would delete the file if it went by
    // the entry alone, so the file still being there shows that the kind is compared.
    blur.saveDefaultInstance(*other);
    blur.resetDefaultInstance(*other);
    EXPECT_TRUE(System::File::exists(FilesTest::wide(file)));

    blur.resetDefaultInstance(*edited);
    EXPECT_FALSE(System::File::exists(FilesTest::wide(file)));
    EXPECT_EQ(blur.getDefaultInstance()->items[0]->toString(), "5");
}

TEST_F(Definitions, DefaultsOfAResetTimeControlRunAtNormalSpeed)
{
    Effect::EffectService& registry = start();
    Effect::EffectDefine& time = registry.findEffect(u"時間制御(オブジェクト)");
    auto changed = time.createInstance();
    changed->items[0]->fromString("30");
    // No file is written here: the default instance itself is changed in memory. The reset
    // therefore has to restore values and not just remove a file; the first item returns to a
    // movement from 0 to 100.
    time.getDefaultInstance()->setItemData(*changed);
    time.resetDefaultInstance(*changed);
    EXPECT_EQ(time.getDefaultInstance()->items[0]->toString(), "0.000,100.000,直線移動(時間制御),0");
}

TEST_F(Definitions, UnsafeDefaultFileNamesAreRefused)
{
    Effect::EffectService& registry = start(false);
    class Slashed : public Effect::EffectBase {
    public:
        Slashed() : EffectBase(u"../外", kFilter, kVideo) {}
        std::shared_ptr<EffectBase> clone() const override { return std::make_shared<Slashed>(); }
    };
    ASSERT_NE(registry.registerEffect<Slashed>(), nullptr);
    Effect::EffectDefine& define = registry.findEffect(u"../外");
    EXPECT_TRUE(define.getDefaultFilePath().empty());
    EXPECT_THROW(define.saveDefaultInstance(*define.getRegisteredInstance()), std::exception);
    // Default/ joined with ../外 and .effect would land here, one folder above Default.
    EXPECT_FALSE(std::filesystem::exists(dataPath("外.effect")));
}

} // namespace
