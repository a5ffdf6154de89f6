/*
 * Keeps one static table of prototype effects and points the model's effect-access functions at
 * it, so looking up an effect by name, cloning it or asking for its matching output yields a test
 * effect. The define pointers handed out are really addresses of table entries. Two fixtures stack
 * on this: one starts the document, event and undo services and binds the table, the other adds
 * the edit service. Both shut down in reverse order. Tests can then compare whole saved project
 * files while walking the undo history.
 */
#pragma once
// A small effect registry for the project tests: a video input with its output, a video
// and an audio filter, an audio input with its output and a group control, all built on
// the real effect framework's items. The registry half of the model's effect table is
// served from here; the rest is the framework's own binding.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "edit/EditService.h"
#include "edit/EffectBinding.h"
#include "edit/Project.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemText.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/FilesTestSupport.h"
#include "undo/EffectAccess.h"
#include "undo/UndoService.h"

namespace EditTest {

using Effect::EffectBase;

inline constexpr const char16_t* kImage = u"画像ファイル";
inline constexpr const char16_t* kDraw = u"標準描画";
inline constexpr const char16_t* kBlur = u"ぼかし";
inline constexpr const char16_t* kEcho = u"エコー";
inline constexpr const char16_t* kSound = u"音声ファイル";
inline constexpr const char16_t* kPlay = u"音声再生";
inline constexpr const char16_t* kGroup = u"グループ制御";
inline constexpr const char16_t* kShift = u"座標";

struct ImageInput : EffectBase {
    ImageInput() : EffectBase(kImage, kInput, kVideo) {}
    Effect::EffectItemFile file{&items, u"ファイル", nullptr};
    // Builds a default object instead of copying this one, so values set on the source do not
    // carry over. The other clone() overrides below work the same way.
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<ImageInput>(); }
};
struct DrawOutput : EffectBase {
    DrawOutput() : EffectBase(kDraw, kOutput, kVideo) {}
    Effect::EffectItemNumber x{&items, u"X", 0, -10000, 10000, 0.1};
    Effect::EffectItemNumber y{&items, u"Y", 0, -10000, 10000, 0.1};
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<DrawOutput>(); }
};
struct BlurFilter : EffectBase {
    BlurFilter() : EffectBase(kBlur, kFilter, kVideo) {}
    Effect::EffectItemNumber size{&items, u"範囲", 5, 0, 500, 1};
    Effect::EffectItemText note{&items, u"メモ"};
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<BlurFilter>(); }
};
struct EchoFilter : EffectBase {
    EchoFilter() : EffectBase(kEcho, kFilter, kAudio) {}
    Effect::EffectItemNumber delay{&items, u"遅延", 100, 0, 5000, 1};
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<EchoFilter>(); }
};
struct SoundInput : EffectBase {
    SoundInput() : EffectBase(kSound, kInput, kAudio) {}
    Effect::EffectItemNumber volume{&items, u"音量", 100, 0, 500, 0.1};
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<SoundInput>(); }
};
struct PlayOutput : EffectBase {
    PlayOutput() : EffectBase(kPlay, kOutput, kAudio) {}
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<PlayOutput>(); }
};
struct GroupControl : EffectBase {
    GroupControl() : EffectBase(kGroup, kControl, kVideo) {}
    Effect::EffectItemLayerRange range{&items, u"対象レイヤー数", 0};
    Effect::EffectItemNumber x{&items, u"X", 0, -10000, 10000, 0.1};
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<GroupControl>(); }
    Effect::EffectItemLayerRange& getLayerRange() override { return range; }
};

// A video filter whose X and Y can share one movement.
struct ShiftFilter : EffectBase {
    ShiftFilter() : EffectBase(kShift, kFilter, kVideo) {}
    Effect::EffectItemNumber x{&items, u"X", 0, -10000, 10000, 0.1};
    Effect::EffectItemNumber y{&items, u"Y", 0, -10000, 10000, 0.1};
    // Declared after x and y, so both are constructed before the group receives their addresses.
    Effect::EffectItemNumberGroup xy{&items, {&x, &y}, false};
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<ShiftFilter>(); }
};

// One table entry. The prototype answers for type, media and name; output is set just for the
// image and sound inputs and stays null elsewhere.
struct Define {
    std::shared_ptr<EffectBase> prototype;
    const char16_t* output = nullptr;
};

// Built on the first call and kept until the program ends, so tests in one run share the
// prototypes. std::map keeps its nodes in place, which is why addresses taken from it stay valid.
inline std::map<std::u16string, Define>& registry()
{
    static std::map<std::u16string, Define> table = [] {
        std::map<std::u16string, Define> t;
        t[kImage] = {std::make_shared<ImageInput>(), kDraw};
        t[kDraw] = {std::make_shared<DrawOutput>()};
        t[kBlur] = {std::make_shared<BlurFilter>()};
        t[kEcho] = {std::make_shared<EchoFilter>()};
        t[kSound] = {std::make_shared<SoundInput>(), kPlay};
        t[kPlay] = {std::make_shared<PlayOutput>()};
        t[kGroup] = {std::make_shared<GroupControl>()};
        t[kShift] = {std::make_shared<ShiftFilter>()};
        return t;
    }();
    return table;
}

// The two casts form a pair: a pointer made here must be read through fromDefine(), because a
// Define and not an EffectDefine stands at that address.
inline const Effect::EffectDefine* toDefine(const Define& d) { return reinterpret_cast<const Effect::EffectDefine*>(&d); }
inline const Define& fromDefine(const Effect::EffectDefine* d) { return *reinterpret_cast<const Define*>(d); }

inline void bindTestRegistry()
{
    // Comes first, since the assignments below replace part of what it binds.
    Edit::bindEffectFramework();
    auto& a = Undo::effectAccess();
    a.findEffect = [](std::u16string_view name) {
        auto it = registry().find(std::u16string(name));
        if (it == registry().end())
            throw std::runtime_error("not found effect.");
        return toDefine(it->second);
    };
    a.findEffectByLegacyName = a.findEffect;
    a.defineType = [](auto d) { return int(fromDefine(d).prototype->type); };
    a.defineMedia = [](auto d) { return int(fromDefine(d).prototype->media); };
    a.defineName = [](auto d) { return fromDefine(d).prototype->name; };
    a.isDefineOf = [](auto d, const EffectBase& e) { return fromDefine(d).prototype->name == e.name; };
    a.newInstance = [](auto d) { return fromDefine(d).prototype->clone(); };
    // Hands out the shared prototype itself, unlike newInstance above, so a change made through it
    // would be seen by later users of the table.
    a.defaultInstance = [](auto d) { return fromDefine(d).prototype; };
    a.getOutputEffect = [](auto d) {
        // The image input leads to the draw output and the sound input to the play output; the
        // other entries have none and throw.
        const auto* output = fromDefine(d).output;
        if (!output)
            throw std::runtime_error("invalid input effect type.");
        return toDefine(registry().at(output));
    };
    a.getObjectInputEffect = [](const EffectBase& e) -> const Effect::EffectDefine* {
        return std::u16string_view(e.name) == kDraw ? toDefine(registry().at(kImage)) : nullptr;
    };
}

// A fresh folder, the user document, the event and undo services and the test registry.
class ModelTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        document = System::Config::acquireUserDocument();
        Event::EventService::acquire();
        Undo::UndoService::acquire();
        bindTestRegistry();
    }
    // Undoes SetUp() backwards, so this fixture's hold on the document is dropped before the
    // folder is torn down.
    void TearDown() override
    {
        Undo::UndoService::release();
        Event::EventService::release();
        document.reset();
        FolderTest::TearDown();
    }
    std::shared_ptr<System::IniFile> document;
};

// A model test with the edit service running over the test registry.
class EditServiceTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        Edit::EditService::acquire();
        service = Edit::EditService::get();
        undo = Undo::UndoService::get();
        // Bound again after the edit service has started, so that the test lookups are in force
        // whatever acquire() put in the table.
        bindTestRegistry();
    }
    void TearDown() override
    {
        Edit::EditService::release();
        ModelTest::TearDown();
    }
    // The project as its saved file reads.
    std::string saved();
    // Undoes back to the first of the saved texts, comparing the file after every step, then
    // redoes to the last the same way.
    void expectUndoRedoWalk(const std::vector<std::string>& texts)
    {
        // With four texts this makes three undos, compared with texts 2, 1 and 0, and the redo
        // loop then compares with 1, 2 and 3. texts[0] must be the file from before the first
        // step, so the list needs at least one entry.
        for (size_t i = texts.size() - 1; i > 0; --i) {
            undo->undo();
            EXPECT_EQ(saved(), texts[i - 1]) << "undo to " << i - 1;
        }
        for (size_t i = 1; i < texts.size(); ++i) {
            undo->redo();
            EXPECT_EQ(saved(), texts[i]) << "redo to " << i;
        }
    }
    // Both pointers are borrowed and meant for the test body; TearDown() releases the services
    // without clearing them.
    Edit::EditService* service = nullptr;
    Undo::UndoService* undo = nullptr;
};

inline std::string readText(const std::u16string& path)
{
    std::string bytes;
    System::File::readBytes(path, bytes);
    return bytes;
}

// Writes over the same file on each call and reads its bytes back, so the results can be compared
// exactly.
inline std::string EditServiceTest::saved()
{
    const auto file = FilesTest::wide(data + "/saved.tvp2");
    service->getProject().save(file);
    return readText(file);
}

} // namespace EditTest
