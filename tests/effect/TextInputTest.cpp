/*
 * Exercises TextInput from its plain text functions up to finished pictures. The fixture builds a
 * scene with one object over frames 0 to 99 that holds the effect; tests write its items directly
 * by position, then either send it an edit request or let it render a section for a chosen frame.
 * Pictures are compared with what TextDraw draws alone from the same parameters, and drawing by
 * character is observed through an output that records and draws nothing. GPU and text service are
 * shared by the suite, while registry, scene and object are new for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/RegistrySupport.h"
#include "effect/object/TextInput.h"
#include "media/Direct2DService.h"
#include "media/GpuTestSupport.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"
#include "system/Log.h"
#include "system/Text.h"

namespace {

using Effect::EffectRequest;
using Effect::TextInput;

// Item positions of the text effect.
enum : size_t { kSize = 0, kSpeed = 3, kFont = 4, kDecoration = 7, kAlignment = 8, kText = 11, kPerCharacter = 12,
    kAutoScroll = 13, kOnPath = 14, kFitLength = 15 };

// These helpers return references into the item, so a test writes the value without any change
// request being sent. The cast to a reference throws when the position holds another kind of item,
// so a changed item order fails the test at once.
std::u16string& textOf(TextInput& e) { return dynamic_cast<Effect::EffectItemText&>(*e.items[kText]).text; }
bool& checkOf(TextInput& e, size_t i) { return dynamic_cast<Effect::EffectItemCheck&>(*e.items[i]).value; }
int32_t& choiceOf(TextInput& e, size_t i) { return dynamic_cast<Effect::EffectItemSelect&>(*e.items[i]).value; }
Effect::EffectItemNumber& numberOf(TextInput& e, size_t i) { return dynamic_cast<Effect::EffectItemNumber&>(*e.items[i]); }

// The pixel helpers of the GPU tests.
struct Gpu : GpuTest::Fixture {
    using Fixture::near;
    using Fixture::readPixels;
};

// Log lines at WARN and above, as "source: text".
struct LogCapture {
    // The sink refers to this object, so the destructor must remove it before the lines are gone.
    LogCapture()
    {
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            if (type.level >= System::Log::WARN.level)
                lines.push_back(std::string(source) + ": " + text);
        });
    }
    ~LogCapture() { System::Log::setSink({}); }
    std::vector<std::string> lines;
};

// An output that moves the object along x = 2 frame, y = frame and notes every part it draws
// with the placement it would draw it at.
class RecordingOutput : public Effect::EffectBase {
public:
    RecordingOutput() : EffectBase(u"記録出力", kOutput, kVideo) {}
    // The clone starts with an empty record; parts are not carried over.
    std::shared_ptr<Effect::EffectBase> clone() const override { return std::make_shared<RecordingOutput>(); }
    Effect::OutputView getOutputView(Render::RenderSection& s) override
    {
        // Starts from the state the text effect has set for the current part and adds the path to
        // a copy, so the section itself is unchanged. At frame 3 this adds (6, 3).
        Effect::OutputView view = s.state;
        view.x += 2.0f * float(s.frame);
        view.y += float(s.frame);
        return view;
    }
    void outputVideo(Render::RenderSection& s, Media::RenderBuffer&, Media::ResourceBuffer& image) override
    {
        // Copies everything at the moment of the call, because the index, offset and placement in
        // the section are different for the next part.
        parts.push_back({s.partIndex(), s.frameOffset, getOutputView(s), image.getWidth(), image.getHeight()});
    }
    struct Part {
        int32_t index, frameOffset;
        Effect::OutputView view;
        uint32_t width, height;
    };
    std::vector<Part> parts;
};

// The registry (movements, font list), the 2D text service and the GPU for one suite.
class TextInputTest : public RegistryTest::RegistryFolder {
protected:
    static void SetUpTestSuite()
    {
        // The GPU comes first and the text service after it; the teardown goes the opposite way.
        gpu = new GpuTest::Environment();
        Media::Direct2DService::acquire();
    }
    static void TearDownTestSuite()
    {
        Media::Direct2DService::release();
        delete gpu;
        gpu = nullptr;
    }
    void SetUp() override
    {
        // The base class makes the data folder and acquires the user document, so it has to run
        // before the registry starts.
        RegistryFolder::SetUp();
        start();
        scene = std::make_shared<Edit::Scene>(0, 0);
        // A rate of 30 over a scale of 1 means that frame n is n / 30 seconds, which the expected
        // times and lengths below rely on.
        scene->videoRate = 30;
        scene->videoScale = 1;
        effect = std::make_shared<TextInput>();
        object = scene->createObject(0, 0, 99);
        object->effects.push_back(effect);
        scene->rebuild();
    }
    void TearDown() override
    {
        // Lets go of the object, the effect and the scene while the registry still exists; the
        // base TearDown then stops it.
        object.reset();
        effect.reset();
        scene.reset();
        RegistryFolder::TearDown();
    }

    // The object starts at frame 0, so the scene frame and the frame within the object are the
    // same number. Frame 100 is the first one past its end.
    Render::RenderSection sectionAt(int32_t frame)
    {
        Render::RenderSection s(scene.get(), frame);
        s.time = frame;
        s.setObject(object);
        return s;
    }

    // The picture TextDraw alone gives for the same parameters, and its canvas size.
    static Platform::Canvas drawAlone(const Media::TextDraw::Parameters& p)
    {
        Media::TextDraw text(p);
        text.drawLines(nullptr);
        // The canvas holds the block with its margins, rounded up so that a partly covered column
        // or row is kept: 2.5 + 40.2 + 2.5 = 45.2 gives 46 pixels.
        const int w = int(std::ceil(text.marginLeft + text.width + text.marginRight));
        const int h = int(std::ceil(text.marginTop + text.height + text.marginBottom));
        Platform::Canvas canvas(w, h, Platform::CanvasFormat::Rgba16F);
        text.draw(canvas);
        return canvas;
    }

    static inline GpuTest::Environment* gpu = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<TextInput> effect;
    Edit::ObjectRef object;
};

TEST(TextInputName, ExcerptsOfTheText)
{
    const std::u16string hundred(100, u'x');
    const std::u16string longer = std::u16string(100, u'a') + std::u16string(50, u'b');
    struct Case {
        std::u16string text, name;
        bool cached;
    } cases[] = {
        {u"字幕です", u"字幕です", false},
        {hundred, hundred, false},
        {u"一行目\n二行目", u"一行目\u23CE二行目", true},
        {u"a\tb\rc", u"a b c", true},
        {longer, std::u16string(100, u'a') + u"...", true},
        {std::u16string(99, u'a') + u"\U0001F600b", std::u16string(99, u'a') + u"...", true},
    };
    // Names are limited to 100 UTF-16 units: exactly 100 pass unchanged, more are cut and get
    // dots. In the last case unit 100 is the first half of a surrogate pair, so the cut moves back
    // to 99 and does not leave half a character. The flag is set just when the name differs from
    // the text.
    for (const Case& c : cases) {
        bool cached = false;
        EXPECT_EQ(TextInput::excerpt(c.text, cached), c.name) << System::WideToUtf8(c.text);
        EXPECT_EQ(cached, c.cached) << System::WideToUtf8(c.text);
    }
}

TEST(TextInputBlocks, ScannerFindsEachBlockOnce)
{
    // A block without an end yields nothing, a lone question mark does not close one, and a second
    // opening belongs to the script. The block with a zero character is passed over, yet the one
    // after it is found; its text needs an explicit length of 12, as the zero would otherwise end
    // it. The empty block is written as two literals because its last three characters together
    // form a trigraph.
    struct Case {
        std::u16string text;
        std::vector<std::u16string> scripts;
    } cases[] = {
        {u"no blocks", {}},
        {u"a<?x=1?>b<?=x?>c", {u"x=1", u"=x"}},
        {u"<?" u"?>", {u""}},
        {u"<?open only", {}},
        {u"<?a?b?>", {u"a?b"}},
        {std::u16string(u"<?a\0b?><?c?>", 12), {u"c"}},
        {u"<?<?x?>", {u"<?x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> found;
        // Each search goes on from the end of the block before, so a block is not found twice and
        // the loop stops when none is left.
        for (auto b = TextInput::findBlock(c.text, 0); b; b = TextInput::findBlock(c.text, b->end))
            found.emplace_back(b->script(c.text));
        EXPECT_EQ(found, c.scripts) << System::WideToUtf8(c.text);
    }
}

TEST(TextInputBlocks, IdenticalBlocksTakeTheFirstOutput)
{
    int runs = 0;
    const std::u16string expanded = TextInput::expandBlocks(u"[<?n?>][<?n?>][<?m?>]", [&](std::u16string_view s) {
        ++runs;
        // The number of the run is appended, so the result shows which run each output came from.
        // One digit is enough for the three runs here.
        return std::u16string(s) + char16_t(u'0' + runs);
    });
    // Every block is run, but the second run's n2 is not used: both identical blocks show n1 from
    // the first. The different block shows the output of run 3.
    EXPECT_EQ(expanded, u"[n1][n1][m3]");
    EXPECT_EQ(runs, 3);
}

TEST_F(TextInputTest, BlocksWithoutAnEngineVanishWithAWarning)
{
    textOf(*effect) = u"A<?=1+1?>B";
    LogCapture log;
    // A null section is accepted, so the parameters can be prepared without rendering a frame. The
    // alignment and decoration are passed in and not read from the items here.
    auto p = effect->prepareTextDraw(nullptr, TextInput::alignmentOf(0), TextInput::decorationOf(0));
    EXPECT_EQ(p.text, u"AB");
    size_t warnings = 0;
    for (const auto& line : log.lines)
        if (line.starts_with("Effect::TextInput::expandScript: script exception: ")
            && line.find("not found script plugin.") != std::string::npos)
            ++warnings;
    // Counts just the lines that match, so an unrelated warning does not disturb the result. One
    // failing block must give one warning.
    EXPECT_EQ(warnings, 1u);

    // The runner the script engine installs sees "=" blocks as mes() calls.
    std::string seen;
    // The runner receives the script after rewriting: "=1+1" arrives as "mes(1+1)", and what it
    // returns takes the place of the block.
    TextInput::setScriptRunner([&](TextInput&, Render::RenderSection*, const std::string& script) {
        seen = script;
        return std::u16string(u"2");
    });
    p = effect->prepareTextDraw(nullptr, TextInput::alignmentOf(0), TextInput::decorationOf(0));
    // Removed before the checks, because the runner refers to a local and would outlast this test.
    TextInput::setScriptRunner({});
    EXPECT_EQ(seen, "mes(1+1)");
    EXPECT_EQ(p.text, u"A2B");
}

TEST_F(TextInputTest, ItemsReachTheDrawingParameters)
{
    textOf(*effect) = u"x";
    numberOf(*effect, kSize).setValue(0, 64);
    // Items 5 and 6 are the text colour and the edge colour. Pure red and pure blue let one
    // channel tell which of them reached a parameter.
    dynamic_cast<Effect::EffectItemColor&>(*effect->items[5]).setRgb(0xff0000);
    dynamic_cast<Effect::EffectItemColor&>(*effect->items[6]).setRgb(0x0000ff);
    checkOf(*effect, 9) = true;
    Render::RenderSection s = sectionAt(45);
    numberOf(*effect, kSpeed).setValue(0, 5);

    // 標準文字: both colours are the text colour; the time is the object's own.
    auto p = effect->prepareTextDraw(&s, TextInput::alignmentOf(10), TextInput::decorationOf(0));
    EXPECT_EQ(p.size, 64.0f);
    // No blue although the edge item is blue: without an edge decoration the edge colour item is
    // not used.
    EXPECT_EQ(p.edgeColor.b, 0.0f);
    EXPECT_EQ(p.fillColor.r, 1.0f);
    EXPECT_TRUE(p.bold);
    EXPECT_FALSE(p.italic);
    EXPECT_TRUE(p.vertical);
    EXPECT_EQ(p.alignment, 0.5f);
    // Frame 45 at 30 frames per second is 1.5 seconds.
    EXPECT_DOUBLE_EQ(p.currentTime, 1.5);
    EXPECT_DOUBLE_EQ(p.displaySpeed, 5.0);
    EXPECT_EQ(p.edgeRatio, 0.0f);

    // 縁取り文字(角): the edge colour, a square edge of 0.075 of the size.
    choiceOf(*effect, kDecoration) = 6;
    p = effect->prepareTextDraw(nullptr, TextInput::alignmentOf(0), TextInput::decorationOf(6));
    EXPECT_EQ(p.edgeColor.b, 1.0f);
    // The edge is a ratio and not a length: with size 64 it comes to 4.8.
    EXPECT_EQ(p.edgeRatio, 0.075f);
    EXPECT_FALSE(p.roundEdges);
    EXPECT_FALSE(p.vertical);
    // Without a section there is no frame to take the time from, so it is 0.
    EXPECT_EQ(p.currentTime, 0.0);
}

TEST_F(TextInputTest, DisplayNameFollowsTheText)
{
    EXPECT_EQ(effect->getDisplayName(), u"テキスト");
    textOf(*effect) = u"a\nb";
    EXPECT_EQ(effect->getDisplayName(), u"a\u23CEb");
    // An undo puts text back without a change request: the name still follows.
    textOf(*effect) = u"c\nd";
    EXPECT_EQ(effect->getDisplayName(), u"c\u23CEd");
}

TEST_F(TextInputTest, AcceptsTextFilesOnly)
{
    EXPECT_TRUE(effect->acceptsFile(u"/a/b.txt"));
    // The extension is compared without regard to case. The last path below ends in the same
    // letters but has no dot, so it has no extension.
    EXPECT_TRUE(effect->acceptsFile(u"/a/B.TXT"));
    EXPECT_FALSE(effect->acceptsFile(u"/a/b.png"));
    EXPECT_FALSE(effect->acceptsFile(u"/a/txt"));
}

TEST_F(TextInputTest, DroppedTextFileBecomesTheText)
{
    const std::string path = dataPath("drop.txt");
    // Binary mode keeps the line break as the single character written here on every platform.
    std::ofstream(path, std::ios::binary) << "一行目\n二行目";
    const std::u16string wide = System::Utf8ToWide(path);
    // The argument carries the address of the path string as an integer, so the string must live
    // until the request has returned.
    EffectRequest request{.code = EffectRequest::kSetFile, .object = object.get(), .effect = effect,
        .argument = reinterpret_cast<intptr_t>(&wide)};
    EXPECT_TRUE(effect->onRequest(request));
    EXPECT_EQ(textOf(*effect), u"一行目\n二行目");

    const std::u16string missing = System::Utf8ToWide(dataPath("missing.txt"));
    request.argument = reinterpret_cast<intptr_t>(&missing);
    EXPECT_FALSE(effect->onRequest(request));
    // A file that cannot be read makes the request return false and leaves the text from the
    // earlier drop in place.
    EXPECT_EQ(textOf(*effect), u"一行目\n二行目");

    // A text file beyond 4 MB is refused, the text kept, and the file and its size named.
    const std::string big = dataPath("big.txt");
    // This makes 4194305 bytes, one more than 4194304, the number the error text must contain.
    std::ofstream(big, std::ios::binary) << std::string((4u << 20) + 1, 'a');
    const std::u16string bigWide = System::Utf8ToWide(big);
    std::vector<std::string> errors;
    // Keeps only errors that come from this one function. It refers to a local vector, so it is
    // removed right after the request.
    System::Log::setSink([&](const System::Log::Type& type, const char* source, const char* text) {
        if (std::string(type.name) == "ERROR" && std::string(source) == "Effect::TextInput::onRequest")
            errors.push_back(text);
    });
    request.argument = reinterpret_cast<intptr_t>(&bigWide);
    EXPECT_FALSE(effect->onRequest(request));
    System::Log::setSink({});
    EXPECT_EQ(textOf(*effect), u"一行目\n二行目");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(big), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("4194304"), std::string::npos) << errors[0];
}

TEST_F(TextInputTest, OnlyOnePlacementCheckIsShown)
{
    effect->updateItemStates();
    EXPECT_TRUE(dynamic_cast<Effect::EffectItemCheck&>(*effect->items[kAutoScroll]).shown);
    EXPECT_FALSE(dynamic_cast<Effect::EffectItemCheck&>(*effect->items[kOnPath]).shown);
    checkOf(*effect, kPerCharacter) = true;
    // The item was written directly, so the shown flags stay as they were until this call works
    // them out again from the check.
    effect->updateItemStates();
    EXPECT_FALSE(dynamic_cast<Effect::EffectItemCheck&>(*effect->items[kAutoScroll]).shown);
    EXPECT_TRUE(dynamic_cast<Effect::EffectItemCheck&>(*effect->items[kOnPath]).shown);
}

// 30 characters at 10 per second take 3 seconds: round(3 x rate / scale) frames.
TEST_F(TextInputTest, LengthFitsTheDisplayTime)
{
    // 15 + 15 characters: the line break takes no display time. Counted as a character it would
    // make 3.1 seconds, or 93 frames at 30 per second.
    textOf(*effect) = std::u16string(15, u'あ') + u"\n" + std::u16string(15, u'a');
    numberOf(*effect, kSpeed).setValue(0, 10);
    checkOf(*effect, kFitLength) = true;
    struct Case {
        int32_t rate, scale, frames;
    } cases[] = {{30, 1, 90}, {30000, 1001, 90}, {24, 1, 72}, {60, 1, 180}, {25, 2, 38}};
    for (const Case& c : cases) {
        // The less even cases show the rounding: 3 x 30000 / 1001 = 89.91 gives 90, and 3 x 25 / 2
        // = 37.5 gives 38.
        scene->videoRate = c.rate;
        scene->videoScale = c.scale;
        // Reset in each round, since the request before has moved the end. A start other than 0
        // shows that the length counts from the start: 90 frames from 10 end at 99.
        object->start = 10;
        object->end = 20;
        Edit::UpdateSection edit;
        edit.scene = scene;
        EffectRequest request{.code = EffectRequest::kEndMoved, .edit = &edit, .object = object.get(), .effect = effect};
        EXPECT_TRUE(effect->onRequest(request));
        EXPECT_EQ(object->start, 10);
        EXPECT_EQ(object->end - object->start + 1, c.frames) << c.rate << "/" << c.scale;
        EXPECT_TRUE(edit.rebuildScene);
        EXPECT_EQ(edit.changedObject, object);
    }
    // A moved start keeps the end.
    scene->videoRate = 30;
    scene->videoScale = 1;
    object->start = 300;
    object->end = 350;
    Edit::UpdateSection edit;
    edit.scene = scene;
    EffectRequest request{.code = EffectRequest::kStartMoved, .edit = &edit, .object = object.get(), .effect = effect};
    EXPECT_TRUE(effect->onRequest(request));
    EXPECT_EQ(object->end, 350);
    // Both ends belong to the object, so 90 frames ending at 350 start at 261.
    EXPECT_EQ(object->start, 350 - 89);
}

// A changed item refits the length; the per-character check only refreshes the panes.
TEST_F(TextInputTest, ItemChangesRefitTheLength)
{
    textOf(*effect) = std::u16string(20, u'a');
    numberOf(*effect, kSpeed).setValue(0, 10);
    checkOf(*effect, kFitLength) = true;
    {
        // Each request gets its own edit section, so flags set by the first cannot make the checks
        // on the second pass.
        Edit::UpdateSection edit;
        edit.scene = scene;
        // The argument is the pointer of the changed item, by which the effect tells a change that
        // alters the length from one that does not.
        EffectRequest request{.code = EffectRequest::kItemChanged, .edit = &edit, .object = object.get(),
            .effect = effect, .argument = reinterpret_cast<intptr_t>(effect->items[kPerCharacter])};
        EXPECT_TRUE(effect->onRequest(request));
        EXPECT_EQ(object->end, 99);
        EXPECT_TRUE(edit.refreshSetting);
        EXPECT_TRUE(edit.refreshTextSetting);
    }
    Edit::UpdateSection edit;
    edit.scene = scene;
    EffectRequest request{.code = EffectRequest::kItemChanged, .edit = &edit, .object = object.get(),
        .effect = effect, .argument = reinterpret_cast<intptr_t>(effect->items[kText])};
    EXPECT_TRUE(effect->onRequest(request));
    // 20 characters at 10 per second take 2 seconds, or 60 frames: 0 to 59.
    EXPECT_EQ(object->end, 59);
    EXPECT_TRUE(edit.undoStepOpen);
    // Outside an edit transaction nothing changes.
    textOf(*effect) = std::u16string(10, u'a');
    // The ten characters would now need 30 frames and end at 29, but without an edit section the
    // request is refused and the end stays.
    request.edit = nullptr;
    EXPECT_FALSE(effect->onRequest(request));
    EXPECT_EQ(object->end, 59);
}

TEST_F(TextInputTest, LengthIsLeftAloneWhenItCannotBeFitted)
{
    // This text would fit into 90 frames, so an object that was refitted by mistake would end at
    // 89 and not at 99.
    textOf(*effect) = std::u16string(30, u'a');
    numberOf(*effect, kSpeed).setValue(0, 10);
    Edit::UpdateSection edit;
    edit.scene = scene;
    EffectRequest request{.code = EffectRequest::kEndMoved, .edit = &edit, .object = object.get(), .effect = effect};
    // Off.
    EXPECT_FALSE(effect->onRequest(request));
    checkOf(*effect, kFitLength) = true;
    // With sections.
    object->sections = {50};
    EXPECT_FALSE(effect->onRequest(request));
    object->sections.clear();
    // At speed 0 everything shows at once: no time to fit.
    numberOf(*effect, kSpeed).setValue(0, 0);
    EXPECT_FALSE(effect->onRequest(request));
    // Checked once after all three refusals, as none of them may have moved the end.
    EXPECT_EQ(object->end, 99);
    EXPECT_FALSE(edit.rebuildScene);
}

// The picture is TextDraw's own, and the object's centre puts the block where the
// alignment says.
TEST_F(TextInputTest, PictureAndPlacementForEveryAlignment)
{
    // Two lines of different width, so that the horizontal alignments give different pictures.
    textOf(*effect) = u"AB\nかなC";
    choiceOf(*effect, kDecoration) = 3; // an edge widens the margins
    for (int32_t a = 0; a < 18; ++a) {
        choiceOf(*effect, kAlignment) = a;
        const TextInput::Alignment& al = TextInput::alignmentOf(a);
        Render::RenderSection s = sectionAt(0);
        std::unique_ptr<Media::ResourceBuffer> out;
        effect->inputVideo(out, s);
        ASSERT_TRUE(out) << a;

        // Takes the parameters from the same section and effect, so a difference can only come
        // from how the effect turns the drawing into its image.
        const Platform::Canvas alone = drawAlone(effect->prepareTextDraw(&s, al, TextInput::decorationOf(3)));
        ASSERT_EQ(int(out->getWidth()), alone.width()) << a;
        ASSERT_EQ(int(out->getHeight()), alone.height()) << a;
        // The centre is a share of the picture size: with an origin of 0.5, a picture 100 wide has
        // its centre at 50.
        EXPECT_FLOAT_EQ(s.state.centreX, float(alone.width()) * al.originX) << a;
        EXPECT_FLOAT_EQ(s.state.centreY, float(alone.height()) * al.originY) << a;

        const auto pixels = Gpu::readPixels(*out);
        double covered = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x) {
                const auto expected = alone.pixel(x, y);
                const auto& got = pixels[size_t(y) * alone.width() + x];
                covered += expected.a;
                ASSERT_TRUE(Gpu::near(got, {expected.r, expected.g, expected.b, expected.a}, 4.0f / 1024))
                    << "alignment " << a << " at " << x << "," << y;
            }
        // Two empty pictures would also be equal, so the summed alpha proves that text was drawn.
        EXPECT_GT(covered, 100.0) << a;
    }
}

TEST_F(TextInputTest, EmptyTextGivesNoPicture)
{
    Render::RenderSection s = sectionAt(0);
    // Starts with an existing buffer: the effect has to clear it, and not merely leave the output
    // untouched.
    std::unique_ptr<Media::ResourceBuffer> out = std::make_unique<Media::ResourceBuffer>(4, 4);
    effect->inputVideo(out, s);
    EXPECT_FALSE(out);
}

// Horizontal text scrolls up and out over the object's 100 frames; vertical text loses its
// rightmost columns first.
TEST_F(TextInputTest, AutoScrollCutsTheTextOverTheObject)
{
    textOf(*effect) = u"一\n二\n三";
    checkOf(*effect, kAutoScroll) = true;
    // Alignment 4 is horizontal and 13 vertical, so both directions of scrolling are covered.
    for (int32_t a : {4, 13}) {
        choiceOf(*effect, kAlignment) = a;
        const bool vertical = TextInput::alignmentOf(a).vertical;
        Render::RenderSection first = sectionAt(0);
        std::unique_ptr<Media::ResourceBuffer> full;
        effect->inputVideo(full, first);
        ASSERT_TRUE(full);
        const auto fullPixels = Gpu::readPixels(*full);
        const uint32_t side = vertical ? full->getWidth() : full->getHeight();

        Render::RenderSection half = sectionAt(50);
        std::unique_ptr<Media::ResourceBuffer> cut;
        effect->inputVideo(cut, half);
        ASSERT_TRUE(cut);
        // Frame 50 of 100 cuts half of the side, rounded to whole pixels: of 121, lround(60.5) =
        // 61 go and 60 stay.
        const uint32_t gone = uint32_t(std::lround(side * 0.5));
        EXPECT_EQ(vertical ? cut->getWidth() : cut->getHeight(), side - gone);
        EXPECT_EQ(vertical ? cut->getHeight() : cut->getWidth(), vertical ? full->getHeight() : full->getWidth());
        // What is left is the text image from the cut on.
        const auto cutPixels = Gpu::readPixels(*cut);
        for (uint32_t y = 0; y < cut->getHeight(); ++y)
            for (uint32_t x = 0; x < cut->getWidth(); ++x) {
                // Horizontal text loses its top rows, so row 0 of the cut picture is row "gone" of
                // the full one. Vertical text loses columns at the right, so what is left keeps
                // its coordinates.
                const uint32_t sy = vertical ? y : y + gone;
                ASSERT_TRUE(Gpu::near(cutPixels[size_t(y) * cut->getWidth() + x],
                    fullPixels[size_t(sy) * full->getWidth() + x]));
            }

        Render::RenderSection last = sectionAt(99);
        std::unique_ptr<Media::ResourceBuffer> end;
        effect->inputVideo(end, last);
        ASSERT_TRUE(end);
        // One hundredth is left at the last frame. The bound leaves room for rounding: for a side
        // of 120 about 1.2 pixels remain and 3 are allowed.
        EXPECT_LE(vertical ? end->getWidth() : end->getHeight(), side / 50 + 1);

        // One frame past the object everything has scrolled out, and the effect gives no picture
        // instead of one with no size.
        Render::RenderSection after = sectionAt(100);
        std::unique_ptr<Media::ResourceBuffer> none;
        effect->inputVideo(none, after);
        EXPECT_FALSE(none);
    }
}

TEST_F(TextInputTest, PerCharacterModeCountsCharactersAndPlacesTheBlock)
{
    textOf(*effect) = u"AB\nC";
    checkOf(*effect, kPerCharacter) = true;
    choiceOf(*effect, kAlignment) = 8; // 右寄せ[下]
    Render::RenderSection s = sectionAt(0);
    std::unique_ptr<Media::ResourceBuffer> out;
    effect->inputVideo(out, s);
    // The characters go to the output one by one, so no joint picture is handed back. The part
    // count below leaves out the line break: A, B and C make 3.
    EXPECT_FALSE(out);
    EXPECT_EQ(s.partCount, 3);
    EXPECT_TRUE(s.split);
    // The position is back at 0 after the call, while the centre keeps the placement of the block.
    EXPECT_EQ(s.state.x, 0.0f);
    EXPECT_EQ(s.state.y, 0.0f);
    EXPECT_GT(s.state.centreX, 0.0f);
    EXPECT_GT(s.state.centreY, 0.0f);
}

// Every character goes through the output on its own, at its place in the block, or along
// the object's path turned with it.
TEST_F(TextInputTest, CharactersAreDrawnOneByOne)
{
    auto output = std::make_shared<RecordingOutput>();
    object->effects.push_back(output);
    textOf(*effect) = u"AB";
    checkOf(*effect, kPerCharacter) = true;
    numberOf(*effect, kSpeed).setValue(0, 10);
    Media::RenderBuffer target(10, {1, 0});

    // Renders one frame with an emptied record and returns the section, so that the state left
    // after drawing can be checked too. The section needs the object list and a target, since the
    // characters are drawn during this call.
    auto draw = [&](int32_t frame) {
        output->parts.clear();
        Render::RenderSection s = sectionAt(frame);
        s.sectionList = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
        s.state.target = &target;
        std::unique_ptr<Media::ResourceBuffer> out;
        effect->inputVideo(out, s);
        EXPECT_FALSE(out);
        return s;
    };

    // Frame 3 is 0.1 s in: both characters show, the second from frame 3 on.
    Render::RenderSection s = draw(3);
    EXPECT_EQ(s.partCount, 2);
    ASSERT_EQ(output->parts.size(), 2u);
    EXPECT_EQ(output->parts[0].frameOffset, 0);
    // 10 characters per second at 30 frames per second are 3 frames apiece, so the second
    // character starts at frame 3.
    EXPECT_EQ(output->parts[1].frameOffset, 3);
    // 左寄せ[上]: the block's top-left corner on the position (6, 3); the characters in order.
    const auto& a = output->parts[0].view;
    const auto& b = output->parts[1].view;
    EXPECT_GT(a.x, 6.0f);
    EXPECT_GT(a.y, 3.0f);
    EXPECT_GT(b.x, a.x + 10.0f);
    EXPECT_FLOAT_EQ(b.y, a.y);
    // The offset of each character applies only while it is drawn; none of it is left in the
    // section.
    EXPECT_EQ(s.state.x, 0.0f);
    EXPECT_TRUE(s.split);
    // At frame 0 only the first has appeared.
    draw(0);
    EXPECT_EQ(output->parts.size(), 1u);

    // Along the path: each character where the object is at the frame of its start, turned
    // with the path (atan2(1, 2)).
    checkOf(*effect, kOnPath) = true;
    s = draw(3);
    ASSERT_EQ(output->parts.size(), 2u);
    // Converts radians to degrees; the path rises 1 for every 2 across, which is about 26.57
    // degrees.
    const float degrees = std::atan2(1.0f, 2.0f) * 57.295776f;
    float previous = -1.0f;
    for (const auto& part : output->parts) {
        EXPECT_NEAR(part.view.rotationZ, degrees, 0.01f) << part.index;
        // On the line y = x / 2, moved across it by the character's offset from the baseline.
        const float along = part.view.x * 2.0f / std::sqrt(5.0f) + part.view.y / std::sqrt(5.0f);
        EXPECT_GT(along, previous) << part.index;
        previous = along;
    }
    EXPECT_TRUE(s.drawn);
    EXPECT_TRUE(s.split);
}

} // namespace
