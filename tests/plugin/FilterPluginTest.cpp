// Filter plugins: the table taken at registration, the items their effects start from, the
// values handed to the plugin before each call, the sound calls and what a fault leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "OutputTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/AudioBuffer.h"
#include "plugin/FilterPluginEffect.h"
#include "plugin/FilterPluginService.h"
#include "render/RenderSection.h"
#include "system/Config.h"

using OutputTest::ThreadLogCapture;

namespace {

// A plugin's records, as a plugin keeps them for as long as it is loaded.
struct Records {
    FILTER_TRACK_ITEM track{u"track", u"強さ", 50, 0, 100, 0.1};
    FILTER_CHECK_ITEM check{u"check", u"反転", true};
    // Red is in the high byte of the three: 0xFF red, 0x80 green and 0x00 blue.
    FILTER_COLOR_ITEM color{u"color", u"色", 0x00FF8000};
    // An entry with a null name ends the list. The select item holds the value of a choice and not
    // its position, so its default 20 means the second entry.
    FILTER_SELECT_CHOICE choices[3] = {{u"弱", 10}, {u"強", 20}, {nullptr, 0}};
    FILTER_SELECT_ITEM select{u"select", u"種類", 20, choices};
    FILTER_FILE_ITEM file{u"file", u"参照", u"", u"Image (*.png)\0*.png\0"};
    uint8_t initial[3] = {0x0A, 0xFF, 0x00};
    // Points at initial and gives its length, so the default is three bytes.
    FILTER_DATA_ITEM data{u"data", u"状態", initial, 3};
    // A null pointer ends the list: seven slots for six items. The order here is the index that
    // the tests use in effect.items. The pointers lead to this object's own members, so a copied
    // Records would still point into the original.
    void* items[7] = {&track, &check, &color, &select, &file, &data, nullptr};
    // An audio filter without a category. The processing functions are null here and must be set
    // before the table is registered.
    FILTER_PLUGIN_TABLE table{2, u"テスト音声", nullptr, u"test filter 1.0", items, nullptr, nullptr};
};

// What the plugin functions below do, set by each test.
struct Behaviour {
    int calls = 0;
    double trackSeen = 0;
    int32_t colorSeen = 0;
    int32_t selectSeen = 0;
    std::u16string pathSeen;
    FILTER_OBJECT_INFO objectSeen{};
    bool writeLeftOnly = false;
    bool crash = false;
    bool result = true;
    // procAudio is a plain function without access to the fixture, so SetUp stores here where its
    // records are.
    Records* records = nullptr;
} behaviour;

bool procAudio(FILTER_PROC_AUDIO* proc)
{
    // Counted before the fault can be raised, so calls also shows a call that ends in one.
    ++behaviour.calls;
    Records& r = *behaviour.records;
    behaviour.trackSeen = r.track.value;
    behaviour.colorSeen = r.color.value;
    behaviour.selectSeen = r.select.value;
    // The path in the record may be null. It is copied as a string, so the check does not depend
    // on the pointer after the call.
    behaviour.pathSeen = r.file.value ? r.file.value : u"";
    behaviour.objectSeen = *proc->object;
    if (behaviour.crash)
        std::raise(SIGSEGV);
    // As a source of sound it writes 0.5 to channel 0 and leaves channel 1 alone, without reading
    // anything.
    if (behaviour.writeLeftOnly) {
        std::vector<float> samples(size_t(proc->object->block_sample_count), 0.5f);
        proc->write_samples(samples.data(), 0);
    } else {
        std::vector<float> samples(size_t(proc->object->block_sample_count));
        // As a filter it doubles channel 1 and never writes channel 0, so a test can tell written
        // channels from passed ones.
        proc->read_samples(samples.data(), 1);
        for (float& s : samples)
            s *= 2;
        proc->write_samples(samples.data(), 1);
    }
    return behaviour.result;
}

class FilterPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = System::Config::acquireUserDocument();
        behaviour = {};
        behaviour.records = &records;
        // Must be set before registered() is called: a table with the audio flag and no audio
        // function is refused.
        records.table.func_proc_audio = &procAudio;
        scene.videoRate = 30;
        scene.videoScale = 1;
        scene.audioRate = 48000;
        object = std::make_shared<Edit::Object>();
        // Both ends belong to the object: 10 to 39 are 30 frames, one second at the scene's 30
        // frames a second.
        object->start = 10;
        object->end = 39;
        section.scene = &scene;
        section.setObject(object);
        // Frame 15 of the scene lies five frames into the object.
        section.frame = 15;
        section.time = 15;
    }
    void TearDown() override { document.reset(); }

    // Registers the table as it stands now, so tests change records first. A refused table does
    // not throw here; it leaves the list empty and the result null.
    std::shared_ptr<Plugin::FilterPlugin> registered()
    {
        service.registerPlugin(&records.table);
        return service.getPlugins().empty() ? nullptr : service.getPlugins().back();
    }
    std::unique_ptr<Media::AudioBuffer> block(int32_t samples, float left, float right)
    {
        auto b = std::make_unique<Media::AudioBuffer>();
        b->allocate(samples, 2);
        std::fill_n(b->getChannel(0), samples, left);
        std::fill_n(b->getChannel(1), samples, right);
        return b;
    }

    std::shared_ptr<System::IniFile> document;
    Records records;
    // Declared after records and so destroyed before it; the table given to the service stays in
    // place for as long as the service exists.
    Plugin::FilterPluginService service{Plugin::FilterPluginService::NoScan{}};
    Edit::Scene scene{0, 0};
    Edit::ObjectRef object;
    Render::RenderSection section;
};

} // namespace

TEST_F(FilterPluginTest, TableBecomesAnEffectKindWithItsItems)
{
    ThreadLogCapture log;
    auto plugin = registered();
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(log.has("register filter plugin [テスト音声]"));
    EXPECT_EQ(plugin->getEffectKind(), 3);
    EXPECT_EQ(plugin->getMediaKind(), 2);
    Plugin::FilterPluginEffect effect(plugin);
    // Six items, since the null that ends the list makes none.
    ASSERT_EQ(effect.items.size(), 6u);
    EXPECT_EQ(effect.items[0]->kind, Effect::kItemNumber);
    EXPECT_DOUBLE_EQ(dynamic_cast<Effect::EffectItemNumber&>(*effect.items[0]).value(0), 50.0);
    const auto& color = dynamic_cast<Effect::EffectItemColor&>(*effect.items[2]);
    EXPECT_EQ(std::make_tuple(color.red, color.green, color.blue), std::make_tuple(0xFF, 0x80, 0x00));
    const auto& select = dynamic_cast<Effect::EffectItemSelect&>(*effect.items[3]);
    // The value 20 is found among the choices and gives the name of the second entry.
    EXPECT_EQ(select.value, 20);
    EXPECT_TRUE(std::u16string(select.selectedName()) == u"強");
    EXPECT_EQ(dynamic_cast<Effect::EffectItemData&>(*effect.items[5]).bytes, (std::vector<uint8_t>{0x0A, 0xFF, 0x00}));
    // The extension is compared without regard to case: "PNG" passes the filter "*.png".
    EXPECT_TRUE(effect.acceptsFile(u"/a/b.PNG"));
    EXPECT_FALSE(effect.acceptsFile(u"/a/b.jpg"));
    // A file dropped on the object goes to the file item.
    const std::u16string dropped = u"/media/drop.png";
    // The request carries the address of the string as an integer, so dropped must live until
    // onRequest() returns.
    EXPECT_TRUE(effect.onRequest({Effect::EffectRequest::kSetFile, nullptr, nullptr, nullptr,
        reinterpret_cast<intptr_t>(&dropped)}));
    EXPECT_EQ(*effect.items[4]->getFilePath(), dropped);
}

TEST_F(FilterPluginTest, KindsAndCategoriesFollowTheFlag)
{
    // The low two bits are the media: 1 video, 2 audio, 3 both. Bit 4 makes the plugin an input,
    // which changes the effect kind from 3 to 1 and leaves the media alone: 4 | 3 gives kind 1 and
    // media 3.
    struct Case {
        int32_t flag;
        uint8_t effectKind;
        uint8_t media;
    } cases[] = {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}, {4 | 1, 1, 1}, {4 | 3, 1, 3}};
    for (const Case& c : cases) {
        Records r;
        r.table.flag = c.flag;
        // Both functions are set so that no flag in the list is refused for a missing one.
        r.table.func_proc_audio = &procAudio;
        r.table.func_proc_video = [](FILTER_PROC_VIDEO*) { return true; };
        Plugin::FilterPlugin plugin(&r.table, nullptr);
        EXPECT_EQ(plugin.getEffectKind(), c.effectKind) << c.flag;
        EXPECT_EQ(plugin.getMediaKind(), c.media) << c.flag;
    }
}

TEST_F(FilterPluginTest, BadTablesAreRefusedWithTheirReason)
{
    // Flag 4 alone is refused because it names no media. The type "Track" shows that item types
    // are compared with case, and the data sizes 1025 and -1 lie on either side of what is
    // accepted.
    struct Case {
        const char* reason;
        void (*spoil)(Records&);
    } cases[] = {
        {"invalid filter plugin flag", [](Records& r) { r.table.flag = 4; }},
        {"func_proc_audio not found", [](Records& r) { r.table.func_proc_audio = nullptr; }},
        {"invalid item type", [](Records& r) { r.track.type = u"Track"; }},
        {"invalid data size", [](Records& r) { r.data.size = 1025; }},
        {"invalid data size", [](Records& r) { r.data.size = -1; }},
        {"invalid plugin name", [](Records& r) { r.table.name = u"a\nb"; }},
        {"invalid plugin name", [](Records& r) { r.table.name = nullptr; }},
    };
    for (const Case& c : cases) {
        Records r;
        r.table.func_proc_audio = &procAudio;
        c.spoil(r);
        ThreadLogCapture log;
        // A new service for each case, so an empty list can only mean that this table was refused.
        Plugin::FilterPluginService local{Plugin::FilterPluginService::NoScan{}};
        local.registerPlugin(&r.table);
        EXPECT_TRUE(local.getPlugins().empty()) << c.reason;
        EXPECT_TRUE(log.has("Failed to register filter plugin.")) << c.reason;
        EXPECT_TRUE(log.has(c.reason)) << c.reason;
    }
}

// The records carry the last values handed to the plugin; a new effect must still start
// from the plugin's own defaults.
TEST_F(FilterPluginTest, NewEffectsStartFromTheDefaultsOfRegistration)
{
    auto plugin = registered();
    Plugin::FilterPluginEffect first(plugin);
    dynamic_cast<Effect::EffectItemNumber&>(*first.items[0]).setValue(0, 80);
    dynamic_cast<Effect::EffectItemColor&>(*first.items[2]).setRgb(0x123456);
    // Writes the effect's values into the plugin's shared records, as happens before a call. From
    // here on the track record says 80 and no longer the default 50.
    first.updateTableItems(section);
    ASSERT_DOUBLE_EQ(records.track.value, 80.0);

    // clone() is expected to give an effect with the registered defaults: neither the 80 set in
    // first nor the 80 now in the record may show up.
    auto second = std::dynamic_pointer_cast<Plugin::FilterPluginEffect>(first.clone());
    EXPECT_DOUBLE_EQ(dynamic_cast<Effect::EffectItemNumber&>(*second->items[0]).value(0), 50.0);
    EXPECT_EQ(dynamic_cast<Effect::EffectItemColor&>(*second->items[2]).rgb(), 0xFF8000u);
}

TEST_F(FilterPluginTest, RecordsReceiveTheItemValuesOfTheFrame)
{
    auto plugin = registered();
    Plugin::FilterPluginEffect effect(plugin);
    dynamic_cast<Effect::EffectItemNumber&>(*effect.items[0]).setValue(0, 33.3);
    dynamic_cast<Effect::EffectItemFile&>(*effect.items[4]).setFilePath(u"/media/a.png");
    // 48000 / 30 = 1600 samples, the sound of one frame.
    auto input = block(1600, 0.25f, 0.25f);
    std::unique_ptr<Media::AudioBuffer> out;
    effect.filterAudio(out, section, input);
    ASSERT_EQ(behaviour.calls, 1);
    // The track value passes through a float on its way, so the plugin sees 33.3 rounded to single
    // precision, which differs from the double 33.3.
    EXPECT_DOUBLE_EQ(behaviour.trackSeen, double(float(33.3)));
    EXPECT_EQ(behaviour.colorSeen, 0x00FF8000);
    EXPECT_EQ(behaviour.selectSeen, 20);
    EXPECT_EQ(behaviour.pathSeen, u"/media/a.png");
    // Compares addresses: the record points at the item's own bytes and not at a copy.
    EXPECT_EQ(records.data.value, dynamic_cast<Effect::EffectItemData&>(*effect.items[5]).bytes.data());
    // The object as the plugin sees it: frame 15 of an object from 10 to 39.
    EXPECT_EQ(behaviour.objectSeen.frame, 5);
    EXPECT_EQ(behaviour.objectSeen.frame_count, 30);
    EXPECT_DOUBLE_EQ(behaviour.objectSeen.time, 5.0 / 30);
    EXPECT_DOUBLE_EQ(behaviour.objectSeen.duration, 1.0);
    // Five frames of 1600 samples lie before this block, and the object's 30 frames make 48000.
    EXPECT_EQ(behaviour.objectSeen.sample_index, 8000);
    EXPECT_EQ(behaviour.objectSeen.sample_count, 48000);
    EXPECT_EQ(behaviour.objectSeen.block_sample_count, 1600);
    EXPECT_EQ(behaviour.objectSeen.channel_count, 2);
    EXPECT_EQ(behaviour.objectSeen.effect_id, int64_t(effect.serial));
    ASSERT_TRUE(out);
    // The plugin did not write channel 0, so the input's 0.25 stays there, while channel 1 was
    // doubled to 0.5.
    EXPECT_FLOAT_EQ(out->getChannel(0)[0], 0.25f);
    EXPECT_FLOAT_EQ(out->getChannel(1)[0], 0.5f);
}

TEST_F(FilterPluginTest, AudioInputWritingOnlyTheFirstChannelLeavesTheSecondSilent)
{
    // Set before registration, since the effect's type is expected to follow from the flag.
    records.table.flag = 4 | 2;
    auto plugin = registered();
    Plugin::FilterPluginEffect effect(plugin);
    EXPECT_EQ(effect.type, Effect::EffectBase::kInput);
    behaviour.writeLeftOnly = true;
    std::unique_ptr<Media::AudioBuffer> out;
    effect.inputAudio(out, section);
    ASSERT_TRUE(out);
    // No input block gives a length here; 1600 is the sound of one frame at the scene's rates.
    EXPECT_EQ(out->getSamples(), 1600);
    EXPECT_FLOAT_EQ(out->getChannel(0)[100], 0.5f);
    EXPECT_FLOAT_EQ(out->getChannel(1)[100], 0.0f);

    // out still holds the block of the call before. A plugin that returns false must leave it
    // empty, so that old sound is not taken for new.
    behaviour.result = false;
    effect.inputAudio(out, section);
    EXPECT_FALSE(out);
}

// A fault inside the plugin is a plugin failure, not the end of the program: it is shown
// once, the plugin is not called again, and the sound passes through.
TEST_F(FilterPluginTest, FaultDisablesThePluginAndPassesTheInput)
{
    auto plugin = registered();
    Plugin::FilterPluginEffect effect(plugin);
    behaviour.crash = true;
    ThreadLogCapture log;
    auto input = block(1600, 0.25f, -0.25f);
    std::unique_ptr<Media::AudioBuffer> out;
    effect.filterAudio(out, section, input);
    EXPECT_TRUE(plugin->isDisabled());
    ASSERT_TRUE(out);
    // The fault comes before anything is written, and the negative value of channel 1 arrives
    // unchanged, not doubled.
    EXPECT_FLOAT_EQ(out->getChannel(1)[0], -0.25f);
    EXPECT_TRUE(log.has("table.func_proc_audio() structured exception in Plugin::FilterPluginEffect::filterAudio()"));
    EXPECT_TRUE(log.has("Plugin: test filter 1.0"));

    // crash is still set, so another call would raise again; a count of 0 shows that the plugin
    // was skipped.
    behaviour.calls = 0;
    // New values tell this block from what the first call left in out.
    auto again = block(1600, 0.75f, 0.75f);
    effect.filterAudio(out, section, again);
    EXPECT_EQ(behaviour.calls, 0);
    ASSERT_TRUE(out);
    EXPECT_FLOAT_EQ(out->getChannel(0)[0], 0.75f);
    EXPECT_TRUE(log.has("disabled filter plugin skipped [テスト音声]"));
}

TEST_F(FilterPluginTest, RegistryEntersPluginsUnderTheirCategory)
{
    auto plugin = registered();
    Records input;
    input.table.flag = 4 | 2;
    input.table.name = u"テスト入力";
    input.table.func_proc_audio = &procAudio;
    service.registerPlugin(&input.table);
    Records labelled;
    labelled.table.name = u"テスト分類";
    labelled.table.category = u"音声効果";
    labelled.table.func_proc_audio = &procAudio;
    service.registerPlugin(&labelled.table);

    Effect::EffectService registry({}, service.effectKinds());
    // Without a category the label follows the kind, one for filters and another for inputs. A
    // category in the table takes the place of both.
    EXPECT_EQ(registry.findEffect(u"テスト音声").getMenuLabel(), u"加工");
    EXPECT_EQ(registry.findEffect(u"テスト入力").getMenuLabel(), u"カスタムオブジェクト");
    EXPECT_EQ(registry.findEffect(u"テスト分類").getMenuLabel(), u"音声効果");
    // Creating an effect by its name gives the plugin's own effect class, with all six items in
    // place.
    auto made = registry.createEffect(u"テスト音声");
    ASSERT_TRUE(std::dynamic_pointer_cast<Plugin::FilterPluginEffect>(made));
    EXPECT_EQ(made->items.size(), 6u);
}

// Two effects of one plugin with other values, called from two threads at once (as the
// video and the audio worker do): each call sees its own values from start to end.
TEST_F(FilterPluginTest, ConcurrentCallsSeeTheirOwnRecords)
{
    // Static, because the lambda below goes into the table as a plain function pointer and cannot
    // capture; atomic, because it may run on either thread.
    static std::atomic<int> torn{0};
    // Replaces procAudio before registration. It reads its track value, yields 50 times to let the
    // other thread in, and reads again. A changed value means that the other effect's values were
    // written during this call.
    records.table.func_proc_audio = [](FILTER_PROC_AUDIO*) {
        const double before = behaviour.records->track.value;
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        if (behaviour.records->track.value != before)
            ++torn;
        return true;
    };
    auto plugin = registered();
    Plugin::FilterPluginEffect low(plugin), high(plugin);
    // The two values differ, so a mix-up between the effects shows in the comparison.
    dynamic_cast<Effect::EffectItemNumber&>(*low.items[0]).setValue(0, 10);
    dynamic_cast<Effect::EffectItemNumber&>(*high.items[0]).setValue(0, 90);
    // Each round has its own input and output; the threads share the section, the plugin and its
    // records. The 16-sample blocks keep the 300 rounds short.
    auto work = [this](Plugin::FilterPluginEffect& effect) {
        for (int i = 0; i < 300; ++i) {
            auto input = block(16, 0, 0);
            std::unique_ptr<Media::AudioBuffer> out;
            effect.filterAudio(out, section, input);
        }
    };
    // std::ref makes the threads use the two effects themselves; without it std::thread would try
    // to copy them.
    std::thread first(work, std::ref(low)), second(work, std::ref(high));
    // Both threads must end before the count is read and before the effects they use go out of
    // scope.
    first.join();
    second.join();
    EXPECT_EQ(torn.load(), 0);
}
