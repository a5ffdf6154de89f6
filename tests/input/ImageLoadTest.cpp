// 画像ファイル: the file chosen for each frame of a numbered sequence, the picture it gives
// through the caches, and what it answers the settings pane and the edit commands.
#include <atomic>
#include <fstream>
#include <thread>

#include "InputTestSupport.h"
#include "cache/CacheService.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/object/ImageLoad.h"
#include "undo/UpdateFlags.h"

namespace {

using Effect::EffectRequest;
using Effect::ImageLoad;
using InputTest::Picture;
using InputTest::Pixel;

// Items are reached by position in these tests: 0 is the file, 1 the picked image number, 2 the
// sequence check. Name tests work on one-byte files, since the sequence logic looks at names;
// tests that draw write real pictures.
class ImageLoadTest : public InputTest::Fixture {
protected:
    // Sets the items directly instead of through request(), so a test that needs the effect to
    // react to a change has to send the request itself.
    std::shared_ptr<ImageLoad> choose(const std::u16string& file, bool sequence)
    {
        auto effect = create<ImageLoad>(u"画像ファイル");
        effect->items[0]->setFilePath(file);
        static_cast<Effect::EffectItemCheck*>(effect->items[2])->value = sequence;
        return effect;
    }
    // The content is a single x, which no image reader takes, so such a file serves for name
    // lookups and as a refused picture. The temporary stream closes at the end of the statement,
    // so the file is complete on return.
    void touch(const std::string& name) const { std::ofstream(folder / name) << "x"; }
    // Both ends are included: (1, 100) makes img0001.png to img0100.png. The pattern must hold
    // exactly one int conversion.
    void touchSequence(int first, int last, const std::string& pattern = "img%04d.png") const
    {
        for (int k = first; k <= last; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, pattern.c_str(), k);
            touch(name);
        }
    }
    // The folder is cut off so that expectations stay independent of where the fixture keeps its
    // files, and UTF-8 keeps failure messages readable.
    std::string shownAt(ImageLoad& effect, int32_t offset)
    {
        return System::WideToUtf8(System::FileName::getFileName(effect.getSequenceFileName(at(offset))));
    }
    // The argument's meaning depends on the code: a pointer to a path for kSetFile, a pointer to
    // the changed item for kItemChanged. Whatever it points to must live until the call returns.
    bool request(ImageLoad& effect, int32_t code, intptr_t argument, Undo::UpdateFlags* flags = nullptr)
    {
        EffectRequest r;
        r.code = code;
        r.edit = flags;
        r.object = object.get();
        r.argument = argument;
        return effect.onRequest(r);
    }
};

TEST(ImageLoadName, SplitsTheDigitsBeforeTheExtension)
{
    struct Case {
        const char16_t* path;
        bool numbered;
        const char16_t* prefix = u"";
        const char16_t* digits = u"";
        const char16_t* suffix = u"";
    };
    // The digits are the run directly before the last dot, so v1.2.png gives 2. The prefix is not
    // left empty: 05.png without a folder keeps its 0 as prefix and splits off 5, and 5.png has
    // nothing to spare and counts as unnumbered. With a folder, as in /a/0050.png, the folder is
    // prefix enough. An empty extension is refused too.
    const Case cases[] = {
        {u"/a/img0050.png", true, u"/a/img", u"0050", u".png"},
        {u"/a/a10.png", true, u"/a/a", u"10", u".png"},
        {u"/a/0050.png", true, u"/a/", u"0050", u".png"},
        {u"05.png", true, u"0", u"5", u".png"},
        {u"/a/v1.2.png", true, u"/a/v1.", u"2", u".png"},
        {u"/a/logo.png", false},
        {u"5.png", false},
        {u"/a/img0050.", false},
        {u"/a/img0050", false},
        {u"/a/dir5.d/logo", false}, // the dot of a folder is no extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::WideToUtf8(c.path));
        const auto split = ImageLoad::splitNumberedName(c.path);
        // Must stop the test on a mismatch, because the lines below dereference the optional.
        ASSERT_EQ(split.has_value(), c.numbered);
        if (!c.numbered)
            continue;
        EXPECT_EQ(split->prefix, c.prefix);
        EXPECT_EQ(split->digits, c.digits);
        EXPECT_EQ(split->suffix, c.suffix);
    }
}

TEST_F(ImageLoadTest, TheSequenceStartsAtTheChosenFileAndFillsGapsFromBelow)
{
    // The frame offset is itself the image number looked up, not a distance from the chosen file:
    // offset 60 shows img0060.png although the sequence starts at 1. Past the end, offset 250
    // stays on the last image, 100.
    touchSequence(1, 100);
    std::filesystem::remove(folder / "img0003.png");
    auto first = choose(path("img0001.png"), true);
    EXPECT_EQ(shownAt(*first, 0), "img0001.png") << "numbers below the chosen one are raised to it";
    EXPECT_EQ(shownAt(*first, 1), "img0001.png");
    EXPECT_EQ(shownAt(*first, 2), "img0002.png");
    EXPECT_EQ(shownAt(*first, 3), "img0002.png") << "a gap shows the nearest lower image";
    EXPECT_EQ(shownAt(*first, 60), "img0060.png");
    EXPECT_EQ(shownAt(*first, 250), "img0100.png");

    // The chosen number is a lower bound: offsets 0 to 50 all give 50, though images 1 to 49
    // exist, and 51 is the first to move on.
    auto middle = choose(path("img0050.png"), true);
    for (int32_t offset : {0, 1, 49, 50})
        EXPECT_EQ(shownAt(*middle, offset), "img0050.png") << offset;
    EXPECT_EQ(shownAt(*middle, 51), "img0051.png");

    auto off = choose(path("img0050.png"), false);
    EXPECT_EQ(shownAt(*off, 70), "img0050.png") << "without 連番ファイル the file itself";
}

TEST_F(ImageLoadTest, TheNumberItemPicksOneImageForEveryFrame)
{
    touchSequence(1, 20);
    auto effect = choose(path("img0001.png"), true);
    // With a number set, the offset no longer matters: image 7 is shown even at offset 15, which
    // has an image of its own.
    static_cast<Effect::EffectItemNumber*>(effect->items[1])->setValue(0, 7);
    for (int32_t offset : {0, 3, 15})
        EXPECT_EQ(shownAt(*effect, offset), "img0007.png") << offset;
}

TEST_F(ImageLoadTest, NumbersAreReadAsNumbersAndNamesLiterally)
{
    // The two names differ in digit count, so neither sorting as text nor rebuilding a name at the
    // chosen file's width would find a10.png after a9.png.
    touch("a9.png");
    touch("a10.png");
    touch("logo.png");
    auto digits = choose(path("a9.png"), true);
    EXPECT_EQ(shownAt(*digits, 9), "a9.png");
    EXPECT_EQ(shownAt(*digits, 10), "a10.png") << "a10.png keeps its own digits";
    EXPECT_EQ(shownAt(*digits, 30), "a10.png");

    auto plain = choose(path("logo.png"), true);
    EXPECT_EQ(shownAt(*plain, 5), "logo.png");

    // Characters that a wildcard reads as patterns are plain characters of the name.
    touch("s*q1.png");
    touch("s*q2.png");
    touch("s-q3.png");
    // Same prefix but another extension, so it is not part of the sequence either: offset 4 falls
    // back to image 2.
    touch("s*q4.jpg");
    auto starred = choose(path("s*q1.png"), true);
    EXPECT_EQ(shownAt(*starred, 2), "s*q2.png");
    EXPECT_EQ(shownAt(*starred, 3), "s*q2.png") << "s-q3.png belongs to another sequence";
    EXPECT_EQ(shownAt(*starred, 4), "s*q2.png");
}

TEST_F(ImageLoadTest, AMalformedFolderLeavesTheChosenFileForEveryFrame)
{
    touchSequence(1, 5);
    touch("img99999999999.png"); // beyond 32 bits
    auto effect = choose(path("img0001.png"), true);
    // Without the oversized number this offset would give img0004.png. One number that does not
    // fit gives up the whole table, not just that entry.
    EXPECT_EQ(shownAt(*effect, 4), "img0001.png");
}

TEST_F(ImageLoadTest, TheTableIsReadAgainOnlyAfterARequest)
{
    touchSequence(0, 10);
    auto effect = choose(path("img0000.png"), true);
    EXPECT_EQ(shownAt(*effect, 3), "img0003.png");
    std::filesystem::remove(folder / "img0003.png");
    // The first lookup built the table, and later lookups do not go back to the folder, so the
    // removed file is still named.
    EXPECT_EQ(shownAt(*effect, 3), "img0003.png") << "the table of the first frame stays";
    const std::u16string file = path("img0000.png");
    // Setting the same path again is enough to drop the table; the rebuilt one has a gap at 3 and
    // falls back to image 2.
    EXPECT_TRUE(request(*effect, EffectRequest::kSetFile, reinterpret_cast<intptr_t>(&file)));
    EXPECT_EQ(shownAt(*effect, 3), "img0002.png");
    touch("img0003.png");
    Undo::UpdateFlags flags;
    // A change of the sequence check drops the table as well, so the file created again is found.
    // The flags ask for the settings panes to be refreshed.
    EXPECT_TRUE(request(*effect, EffectRequest::kItemChanged, reinterpret_cast<intptr_t>(effect->items[2]), &flags));
    EXPECT_TRUE(flags.refreshSetting && flags.refreshTimeSetting && flags.refreshColorSetting
        && flags.refreshTextSetting);
    EXPECT_EQ(shownAt(*effect, 3), "img0003.png");
}

TEST_F(ImageLoadTest, TheVideoAndAudioWorkersMayBuildTheTableAtOnce)
{
    touchSequence(0, 200);
    // Each round needs a fresh effect, because the threads can collide only while the table is not
    // built yet. The rounds are repeated since a collision depends on timing.
    for (int round = 0; round < 30; ++round) {
        auto effect = choose(path("img0000.png"), true);
        std::vector<std::thread> workers;
        std::atomic<int> wrong{0};
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&, t] {
                // Each worker has its own section at its own frame, 50 to 53, so the effect is
                // what they share, and a mixed-up answer shows as a wrong name.
                Render::RenderSection own(&scene, 50 + t);
                own.setObject(object);
                char want[32];
                std::snprintf(want, sizeof want, "img%04d.png", 50 + t);
                // Mismatches are counted and checked on the main thread: a fatal assertion here
                // would leave just the lambda, not the test.
                if (System::FileName::getFileName(effect->getSequenceFileName(own)) != System::Utf8ToWide(want))
                    ++wrong;
            });
        // Joined before the assertion below, which may return from the test; destroying a joinable
        // thread would terminate the program.
        for (auto& worker : workers)
            worker.join();
        ASSERT_EQ(wrong.load(), 0) << "round " << round;
    }
}

TEST_F(ImageLoadTest, APictureComesThroughTheCachesWithItsExactPixels)
{
    // Red follows x, green follows y and blue mixes both, so swapped channels, a flip or a
    // transposed picture are noticed. At x 10, y 20 the colour is 40, 80 and 330 & 255 = 74.
    QImage image(64, 64, QImage::Format_RGBA8888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, QColor(x * 4, y * 4, (x * 7 + y * 13) & 255));
    auto effect = choose(writeImage("p.png", image), false);
    std::unique_ptr<Media::ResourceBuffer> out;
    effect->preInputVideo(at(0));
    effect->inputVideo(out, at(0));
    ASSERT_NE(out, nullptr);
    const Picture picture = FilterHarness::readBack(*out);
    ASSERT_EQ(picture.width, 64u);
    ASSERT_EQ(picture.height, 64u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Pixel& p = picture.at(uint32_t(x), uint32_t(y));
            const QColor c = image.pixelColor(x, y);
            // Half a step of 8 bits: the value read back must still round to the byte that was
            // written.
            ASSERT_NEAR(p[0] * 255.0f, c.red(), 0.5f) << x << "," << y;
            ASSERT_NEAR(p[1] * 255.0f, c.green(), 0.5f) << x << "," << y;
            ASSERT_NEAR(p[2] * 255.0f, c.blue(), 0.5f) << x << "," << y;
            ASSERT_NEAR(p[3], 1.0f, 1e-3f);
        }

    auto missing = choose(path("absent.png"), false);
    // The buffer still holds the picture from above, so a null result shows that a missing file
    // clears the output rather than leaving the old frame in it.
    missing->inputVideo(out, at(0));
    EXPECT_EQ(out, nullptr);
    auto empty = choose(u"", false);
    empty->inputVideo(out, at(0));
    EXPECT_EQ(out, nullptr);
}

// Every frame draws the cached picture itself; whoever would change it gets a copy first.
TEST_F(ImageLoadTest, ThePictureIsTheCachesOwnUntilSomeoneWouldChangeIt)
{
    auto effect = choose(writeGrey("g.png", 90), false);
    std::unique_ptr<Media::ResourceBuffer> first, second;
    effect->inputVideo(first, at(0));
    effect->inputVideo(second, at(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getTexture(), second->getTexture());

    Media::ResourceBuffer::ownedCopy(first);
    // Fatal on purpose: if both still shared one texture, the clear below would paint over the
    // cached picture and the later checks would mean nothing.
    ASSERT_NE(first->getTexture(), second->getTexture());
    const float white[4] = {1, 1, 1, 1};
    first->clear(white);
    expectGrey(FilterHarness::readBack(*second), 90);
    // Fetched once more after the clear, to check the cache's own picture as well as the buffer
    // handed out earlier.
    effect->inputVideo(second, at(2));
    expectGrey(FilterHarness::readBack(*second), 90);
}

TEST_F(ImageLoadTest, ASequenceFrameShowsItsImage)
{
    // The grey level encodes the number, at most 200 and so within a byte; level 120 at offset 60
    // can come from image 60 alone.
    for (int k = 0; k <= 100; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "img%04d.png", k);
        writeGrey(name, 2 * k);
    }
    auto effect = choose(path("img0000.png"), true);
    std::unique_ptr<Media::ResourceBuffer> out;
    effect->inputVideo(out, at(60));
    ASSERT_NE(out, nullptr);
    expectGrey(FilterHarness::readBack(*out), 120);
}

TEST_F(ImageLoadTest, TheNextPicturesOfASequenceAreReadAheadWhileOneIsDrawn)
{
    for (int k = 1; k <= 10; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "img%04d.png", k);
        if (k != 3)
            writeGrey(name, 20 * k);
    }
    auto effect = choose(path("img0001.png"), true);
    const auto following = [&](int32_t offset, size_t count) {
        std::vector<std::string> names;
        for (const auto& file : effect->getFollowingFileNames(at(offset), count))
            names.push_back(System::WideToUtf8(System::FileName::getFileName(file)));
        return names;
    };
    // What the next frames show: the gap at 3 holds image 2, so image 4 follows it.
    EXPECT_EQ(following(0, 3), (std::vector<std::string>{"img0002.png", "img0004.png", "img0005.png"}));
    // Sixteen are asked for, but the list ends with the sequence: after image 9 only 10 is left,
    // and after 10 nothing, without repeating the last image.
    EXPECT_EQ(following(9, 16), std::vector<std::string>{"img0010.png"});
    EXPECT_EQ(following(10, 16), std::vector<std::string>{});

    // Drawing frame 1 has the image cache decode the next ones; they come out as read.
    auto& images = Cache::CacheService::get()->getImageCache();
    std::unique_ptr<Media::ResourceBuffer> out;
    effect->preInputVideo(at(1));
    // Frame 1 shows image 1, so image 4 can be in the store only through reading ahead, past the
    // gap at 3.
    EXPECT_TRUE(images.getStore().contains({path("img0004.png"), 0}));
    // Offset 3 is left out because the gap shows image 2 there, whose level is 40 and not 20 * 3.
    for (int32_t offset : {1, 2, 4}) {
        effect->preInputVideo(at(offset));
        effect->inputVideo(out, at(offset));
        ASSERT_NE(out, nullptr);
        expectGrey(FilterHarness::readBack(*out), 20 * offset);
    }

    // A picked image follows no frame: nothing to read ahead.
    static_cast<Effect::EffectItemNumber*>(effect->items[1])->setValue(0, 7);
    EXPECT_EQ(following(0, 16), std::vector<std::string>{});
}

TEST_F(ImageLoadTest, RequestsFromTheSettingsPane)
{
    const std::u16string good = writeGrey("good.png", 10, 8);
    auto effect = choose(good, false);
    EXPECT_EQ(effect->getDisplayName(), u"good.png");
    EXPECT_TRUE(request(*effect, EffectRequest::kItemChanged, reinterpret_cast<intptr_t>(effect->items[0])));
    const std::u16string info = effect->infoText();
    const std::u16string head = good + u"\nImage: 8 x 8 \nPlugin: ";
    // Only the head is compared, as the reader's name after it depends on which reader took the
    // file.
    EXPECT_EQ(info.substr(0, head.size()), head) << System::WideToUtf8(info);
    EXPECT_GT(info.size(), head.size()) << "the reader's name";
    EXPECT_TRUE(request(*effect, EffectRequest::kMediaInformation, 0));

    // A file no reader takes is removed from the item.
    touch("bad.png");
    auto bad = choose(path("bad.png"), false);
    // The refusal also empties the item's path, and the checks below rely on that: no media
    // information, and the effect's own name in place of a file name.
    EXPECT_FALSE(request(*bad, EffectRequest::kItemChanged, reinterpret_cast<intptr_t>(bad->items[0])));
    EXPECT_TRUE(static_cast<Effect::EffectItemFile*>(bad->items[0])->path.empty());
    EXPECT_FALSE(request(*bad, EffectRequest::kMediaInformation, 0)) << "nothing to show for no file";
    EXPECT_EQ(bad->getDisplayName(), u"画像ファイル");
    EXPECT_FALSE(request(*bad, EffectRequest::kStartMoved, 0));

    // Neither path was created by the test: the answer comes from the extension, whatever its
    // case.
    EXPECT_TRUE(effect->acceptsFile(u"/x/a.PNG"));
    EXPECT_FALSE(effect->acceptsFile(u"/x/a.txt"));
    // 表示番号 has a control only while 連番ファイル is on.
    auto* number = static_cast<Effect::EffectItemNumber*>(effect->items[1]);
    // The check's value is written directly here, so the shown state follows only after this call,
    // both before and after the change.
    effect->updateItemStates();
    EXPECT_FALSE(number->shown);
    static_cast<Effect::EffectItemCheck*>(effect->items[2])->value = true;
    effect->updateItemStates();
    EXPECT_TRUE(number->shown);
}

} // namespace
