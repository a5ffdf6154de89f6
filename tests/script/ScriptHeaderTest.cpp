// Script files: their headers, the items they declare and how those are saved, and the walk
// that registers them.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptTestSupport.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/ScriptFileParser.h"
#include "effect/ScriptMovement.h"
#include "system/Config.h"
#include "system/FilesTestSupport.h"
#include "system/IniFile.h"

using namespace ScriptTest;

namespace {

// Each test writes script files into a temporary data or install folder, chooses which are
// trusted, then starts the effect service and checks what it registered. Files and the trust
// callback come before start(), because acquiring the service is what reads the scripts. The
// callback belongs to the service class and not to a test, so TearDown clears it, and it releases
// the service only if start() ran. Expected values are mostly whole strings, so order, kinds and
// formatting are checked together.
class ScriptHeaderTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        document = System::Config::acquireUserDocument();
        std::filesystem::create_directories(data + "/Script/fx");
        std::filesystem::create_directories(data + "/Script/fx/deeper");
        std::filesystem::create_directories(install + "/assets");
    }
    void TearDown() override
    {
        // An empty callback is the state the test without a trust list starts from. Another test's
        // callback also captures a local vector by reference, which is gone by now.
        Effect::EffectService::setScriptTrust({});
        if (registry)
            Effect::EffectService::release();
        document.reset();
        FolderTest::TearDown();
    }
    Effect::EffectService& start()
    {
        registry = true;
        return *Effect::EffectService::acquire(Effect::EffectCatalogue{});
    }
    void trustAll()
    {
        Effect::EffectService::setScriptTrust([](const std::u16string&, const std::u16string*) { return true; });
    }
    // The effect's parameter section as a project file saves it.
    static std::string saved(const Effect::EffectBase& effect)
    {
        // This local hides the fixture's document, so the section is written into an empty file
        // and nothing else can appear in the text.
        System::IniFile document;
        effect.writeIniSection(document, "e");
        std::string text;
        for (const auto& [key, value] : document.getSection("e").keyMap())
            text += key + "=" + value.text + "\n";
        return text;
    }

    LogCapture log;
    Engines engines;
    std::shared_ptr<System::IniFile> document;
    bool registry = false;
};

} // namespace

TEST_F(ScriptHeaderTest, DirectivesDeclareTheirItemsUnderTheirKeys)
{
    // The last directive, track1, stands inside a Lua block comment, so it must yield no item.
    FilesTest::writeBytes(data + "/Script/head.anm2",
        "--track0:サイズ,0,500,100\n"
        "--track@size:幅,0,500,100,1\n"
        "--check0:反転,1\n"
        "--check@inv:逆,2\n"
        "--color:0xff8000\n"
        "--color@c:線の色,nil\n"
        "--select@mode:モード=1,X=0,Y=1,Z=2\n"
        "--dialog:大きさ,local s=100;赤/col,c=0xff0000;表示/chk,v=1;\n"
        "--param:a=1;b={1,2};\n"
        "--[[\n--track1:隠れ,0,1,0\n]]\n"
        "obj.ox = obj.track0\n");
    trustAll();
    Effect::EffectService& service = start();
    auto effect = service.createEffect(u"head");
    ASSERT_TRUE(effect);
    auto* script = dynamic_cast<Effect::ScriptEffect*>(effect.get());
    ASSERT_TRUE(script);
    std::string keys;
    // Each item becomes key:kind:name. The line "--track@size:幅,..." gives "@local size:1:幅",
    // while the dialog entry "赤/col,c=0xff0000" gives "@c:7:赤": the part after the slash picks the
    // kind and is cut from the name.
    for (const auto& [key, item] : script->scriptItems())
        keys += key + ":" + std::to_string(item->kind) + ":" + System::WideToUtf8(item->name) + "|";
    EXPECT_EQ(keys,
        "track0:1:サイズ|@local size:1:幅|check0:2:反転|@local inv:21:逆|@local color:7:色|@local c:14:線の色|"
        "@local mode:8:モード|s:100:大きさ|@c:7:赤|@v:21:表示|a:100:a|b:101:b|");
    // Saved values differ from the header's: the selection's default 1 is written as its label Y,
    // the check given as 2 as 1, a nil colour as nothing, and {1,2} without its braces.
    EXPECT_EQ(saved(*effect), "effect.name=head\nサイズ=100.0\n幅=100\n反転=1\n逆=1\n色=ff8000\n線の色=\nモード=Y\n"
                              "大きさ=100\n赤=ff0000\n表示=1\na=1\nb=1,2\n");
    auto* track = dynamic_cast<Effect::EffectItemNumber*>(script->findScriptItem("track0"));
    ASSERT_TRUE(track);
    // Without a fifth field a track keeps tenths, hence サイズ=100.0 above; 幅 gives a step of 1 and
    // is saved as 100.
    EXPECT_EQ(track->denominator, 10);
}

TEST_F(ScriptHeaderTest, TheWalkRegistersTrustedFilesWithTheirFolderAsMenuLabel)
{
    FilesTest::writeBytes(data + "/Script/fx/Glow.anm2", "obj.alpha = 1\n");
    FilesTest::writeBytes(data + "/Script/fx/Named.anm2", "--label:光\\強\n");
    FilesTest::writeBytes(data + "/Script/Top.anm2", "\n");
    FilesTest::writeBytes(data + "/Script/fx/deeper/Deep.anm2", "\n");
    // Text before the first @ line belongs to no script, and a blank name drops its block, so just
    // Shake and Zoom come out of this file.
    FilesTest::writeBytes(data + "/Script/@Tools.anm2", "dropped\n@Shake\nobj.ox = 1\n@   \nlost\n@Zoom\nobj.zoom = 2\n");
    FilesTest::writeBytes(data + "/Script/Old.anm", "\x82\xA0\n"); // "あ" in CP932
    FilesTest::writeBytes(data + "/Script/Bounce.tra2", "--param:3\nreturn 1\n");
    FilesTest::writeBytes(install + "/assets/script.anm2", "@Installed\nobj.oy = 1\n");
    std::vector<std::string> asked;
    Effect::EffectService::setScriptTrust([&](const std::u16string& file, const std::u16string* sub) {
        // The subfolder pointer is null for files directly in the Script folder.
        asked.push_back((sub ? System::WideToUtf8(*sub) + "/" : std::string()) + System::WideToUtf8(file));
        return file != u"Top.anm2";
    });
    Effect::EffectService& service = start();
    EXPECT_EQ(service.findEffect(u"Glow").getMenuLabel(), u"fx");
    EXPECT_EQ(service.findEffect(u"Named").getMenuLabel(), u"光\\強");
    // Scripts of the installation's file carry no "@file" suffix, unlike Shake@Tools, and no
    // folder label.
    EXPECT_EQ(service.findEffect(u"Installed").getMenuLabel(), u"");
    EXPECT_EQ(service.tryFindEffect(u"Top"), nullptr);
    EXPECT_EQ(service.tryFindEffect(u"Deep"), nullptr);
    EXPECT_NE(service.tryFindEffect(u"Shake@Tools"), nullptr);
    EXPECT_NE(service.tryFindEffect(u"Zoom@Tools"), nullptr);
    // Glow, Named, Shake@Tools, Zoom@Tools, Old and Installed make six. Top was refused, Deep lies
    // one folder too deep, and Bounce counts as a movement.
    EXPECT_EQ(service.getEffectDefines().size(), 6u);
    auto old = std::dynamic_pointer_cast<Effect::ScriptEffect>(service.findEffect(u"Old").getRegisteredInstance());
    ASSERT_TRUE(old);
    // The text is held as UTF-8 whatever the file's encoding was. The .anm extension also selects
    // the "lua" engine, where .anm2 selects "luaJIT".
    EXPECT_EQ(old->resource->text, "あ\n");
    EXPECT_EQ(old->resource->engine->key, "lua");
    auto zoom = std::dynamic_pointer_cast<Effect::ScriptEffect>(service.findEffect(u"Zoom@Tools").getRegisteredInstance());
    EXPECT_EQ(zoom->resource->text, "obj.zoom = 2\n");
    EXPECT_EQ(zoom->resource->engine->key, "luaJIT");
    const auto& bounce = dynamic_cast<const Effect::ScriptMovement&>(service.findMovement(u"Bounce").getMovement());
    EXPECT_EQ(bounce.defaultSettings, std::vector<double>{3});
    // The callback is asked once per file, even for one with two scripts, and files of the top
    // folder come before those of fx. It is not asked about the installation's file or about Deep.
    EXPECT_EQ(asked, (std::vector<std::string>{"@Tools.anm2", "Top.anm2", "Bounce.tra2", "Old.anm", "fx/Glow.anm2",
                         "fx/Named.anm2"}));
}

TEST_F(ScriptHeaderTest, WithoutATrustListOnlyInstallationFilesRegister)
{
    FilesTest::writeBytes(data + "/Script/Mine.anm2", "\n");
    FilesTest::writeBytes(install + "/assets/script.anm2", "@Installed\n\n");
    Effect::EffectService& service = start();
    EXPECT_NE(service.tryFindEffect(u"Installed"), nullptr);
    EXPECT_EQ(service.tryFindEffect(u"Mine"), nullptr);
    bool warned = false;
    // A refused file must not vanish silently: a warning has to name it.
    for (const LogLine& line : log.take())
        warned = warned || (line.type == "WARN" && line.text.find("Mine.anm2") != std::string::npos);
    EXPECT_TRUE(warned);
}

TEST_F(ScriptHeaderTest, ARepeatedKeyKeepsEachLineItsOwnItem)
{
    FilesTest::writeBytes(data + "/Script/Twice.anm2", "--track0:A,0,10,5\n--track0:B,-100,100,50,1\n");
    trustAll();
    Effect::EffectService& service = start();
    auto effect = service.createEffect(u"Twice");
    // An assertion, since items[1] is read next.
    ASSERT_EQ(effect->items.size(), 2u);
    auto* second = dynamic_cast<Effect::EffectItemNumber*>(effect->items[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, u"B");
    EXPECT_EQ(second->value(0), 50);
    auto* script = dynamic_cast<Effect::ScriptEffect*>(effect.get());
    // Lookup by key finds the first of the two items; the second is reached through the list
    // alone.
    EXPECT_EQ(script->findScriptItem("track0"), effect->items[0]);
}

TEST_F(ScriptHeaderTest, ABadFieldEndsTheHeaderAndKeepsWhatCameBefore)
{
    // "true" is no number, so reading stops at the check line. The track1 line after it is well
    // formed but is not reached, which leaves A alone.
    FilesTest::writeBytes(data + "/Script/Bad.anm2", "--track0:A,0,10,5\n--check0:C,true\n--track1:B,0,1,0\n");
    trustAll();
    Effect::EffectService& service = start();
    auto effect = service.createEffect(u"Bad");
    EXPECT_EQ(effect->items.size(), 1u);
    bool warned = false;
    for (const LogLine& line : log.take())
        warned = warned || line.text.find("script params load faild [Bad]\ninvalid stoi argument") == 0;
    EXPECT_TRUE(warned);
}

// A refresh gives registered scripts their new text (their items stay as declared at
// start-up) and registers a script it meets for the first time.
TEST_F(ScriptHeaderTest, ARefreshGivesRegisteredScriptsTheirNewTextAndRegistersNewOnes)
{
    FilesTest::writeBytes(data + "/Script/Live.anm2", "--track0:A,0,10,5\nobj.ox = 1\n");
    FilesTest::writeBytes(data + "/Script/Move.tra2", "return 1\n");
    trustAll();
    Effect::EffectService& service = start();
    // Taken before the refresh, so the later check on its text shows that the registered instance
    // itself was updated and not replaced by another.
    auto live = std::dynamic_pointer_cast<Effect::ScriptEffect>(service.findEffect(u"Live").getRegisteredInstance());
    ASSERT_TRUE(live);
    FilesTest::writeBytes(data + "/Script/Live.anm2", "--track0:A,0,10,5\n--track1:B,0,10,5\nobj.ox = 2\n");
    FilesTest::writeBytes(data + "/Script/Move.tra2", "return 2\n");
    FilesTest::writeBytes(data + "/Script/New.anm2", "\n");
    FilesTest::writeBytes(data + "/Script/NewMove.tra2", "return 3\n");
    service.registerScripts();
    EXPECT_EQ(live->resource->text, "--track0:A,0,10,5\n--track1:B,0,10,5\nobj.ox = 2\n");
    // The new text declares two tracks, yet a fresh effect still has one.
    EXPECT_EQ(service.createEffect(u"Live")->items.size(), 1u);
    EXPECT_NE(service.tryFindEffect(u"New"), nullptr);
    const auto& move = dynamic_cast<const Effect::ScriptMovement&>(service.findMovement(u"Move").getMovement());
    EXPECT_EQ(move.script.text, "return 2\n");
    const auto& added = dynamic_cast<const Effect::ScriptMovement&>(service.findMovement(u"NewMove").getMovement());
    EXPECT_EQ(added.script.text, "return 3\n");
}
