/*
 * Runs the script buffer services against a Host and checks the images it ends up holding. Each
 * test gives the host an object image, a frame or cache entries, then calls the service by buffer
 * name, as a script would, and reads back pixels, sizes and log lines. Refusals come in two kinds:
 * name lookups log a SCRIPT line and return nothing, while copies and clears throw
 * ScriptUsageError, which errorOf turns into text. Steps within a test build on each other, since
 * a copy changes the sizes that later steps depend on.
 */
#include <gtest/gtest.h>

#include "ScriptBufferTestHost.h"
#include "script/ScriptBufferCopy.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptPixel.h"

namespace {

using GpuTest::Pixel;
using Plugin::ScriptUsageError;
namespace Copy = Plugin::ScriptBufferCopy;

class ScriptBufferTest : public ScriptTest::Fixture {
protected:
    static std::unique_ptr<Media::ResourceBuffer> filled(uint32_t w, uint32_t h, Pixel p)
    {
        return makeBuffer(w, h, [p](uint32_t, uint32_t) { return p; });
    }
    // Other exception types pass through and fail the test, so a wrong kind of error is not
    // mistaken for a refusal. The text "no error" marks a call that returned normally.
    std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const ScriptUsageError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(ScriptBufferTest, WriteBuffersTakeTheAskedSizeWhereTheNameAllowsIt)
{
    host->object = filled(8, 4, {1, 0, 0, 1});
    auto* before = host->object.get();
    ASSERT_TRUE(Plugin::getWriteBuffer(*host, "object", 8, 4));
    EXPECT_EQ(host->object.get(), before); // same size: the image and its content stay
    EXPECT_TRUE(near(readPixels(*host->object)[0], {1, 0, 0, 1}));
    // 3 x 2 differs from 8 x 4, so the buffer handed back must wrap the image the host holds now,
    // not the one noted in before.
    auto replaced = Plugin::getWriteBuffer(*host, "object", 3, 2);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(host->object->getWidth(), 3u);
    EXPECT_EQ(replaced->getResource(), host->object.get());

    host->makeFrame(16, 8);
    EXPECT_FALSE(Plugin::getWriteBuffer(*host, "framebuffer", 15, 8));
    EXPECT_EQ(host->frame->getWidth(), 16u); // the frame is never resized
    EXPECT_TRUE(Plugin::getWriteBuffer(*host, "framebuffer", 16, 8));

    // Cache names are compared as written; "cache:" alone is a name too.
    for (const char* name : {"cache:a", "cache:A", "cache:", "tempbuffer"})
        ASSERT_TRUE(Plugin::getWriteBuffer(*host, name, 4, 4)) << name;
    EXPECT_EQ(host->resources.size(), 4u);
    // Four entries of 4 x 4 give 4 * 16 = 64, so total() counts pixels and not bytes.
    EXPECT_EQ(host->resources.total(), 64);

    EXPECT_FALSE(Plugin::getWriteBuffer(*host, "random", 4, 4));
    EXPECT_EQ(scriptLines, (std::vector<std::string>{"different buffer size", "invalid buffer type. name=random"}));
}

TEST_F(ScriptBufferTest, RandomResolvesOnlyForShadersAndMissingImagesAreLoggedAndSkipped)
{
    EXPECT_FALSE(Plugin::findReadBuffer(*host, "random"));
    EXPECT_FALSE(Plugin::findReadBuffer(*host, "object")); // no object image
    EXPECT_FALSE(Plugin::findReadBuffer(*host, "cache:none"));
    Media::ShaderBufferList list;
    for (const char* name : {"random", "object", "framebuffer", "tmp"})
        Plugin::appendShaderBuffer(*host, list, name);
    // The host starts with no object, frame or cache entry, so of the four names just "random"
    // yields a buffer. The others leave no empty slot in the list.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getWidth(), 256u);
    // Never written: the texture is shared by every script.
    Plugin::appendShaderBuffer(*host, list, "random", Plugin::ShaderBufferUse::kOutput);
    EXPECT_EQ(list.size(), 1u);
    // The lines come in call order: three from findReadBuffer, three from the loop and one from
    // the refused output use.
    EXPECT_EQ(scriptLines, (std::vector<std::string>{"invalid buffer type. name=random",
                               "invalid buffer type. name=object", "invalid buffer type. name=cache:none",
                               "invalid buffer type. name=object", "invalid buffer type. name=framebuffer",
                               "invalid buffer type. name=tmp", "invalid buffer type. name=random"}));

    host->effectRun = false;
    // Outside an effect run renderSection() throws, and that error must reach the caller instead
    // of becoming a log line.
    EXPECT_THROW(Plugin::findReadBuffer(*host, "framebuffer"), std::runtime_error);
}

TEST_F(ScriptBufferTest, CopiesMakeOrResizeTheirDestinationAndRefuseWhatCannotHold)
{
    host->object = filled(20, 10, {0, 0.5f, 0, 0.5f});
    host->makeFrame(32, 16);
    // The short names "tmp" and "obj" work here, and the entry is stored under the full name
    // "tempbuffer".
    EXPECT_TRUE(Copy::copyBuffer(*host, "tmp", "obj"));
    auto temp = host->resources.find("tempbuffer");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->getWidth(), 20u);
    EXPECT_TRUE(near(readPixels(*temp)[7], {0, 0.5f, 0, 0.5f}));

    // The cache entry into the object: a copy, and obj.w and obj.h follow.
    host->cache.source = host->object.get();
    EXPECT_TRUE(Copy::copyBuffer(*host, "obj", "tmp"));
    EXPECT_NE(host->object.get(), temp.get());
    EXPECT_EQ(host->refreshes, 1);
    // The pixel cache pointed at the object image before the copy. If it were kept, a later pixel
    // read could answer from the replaced content.
    EXPECT_EQ(host->cache.source, nullptr);

    auto* object = host->object.get();
    // A missing source is no usage error: the copy returns false and leaves the destination as it
    // was.
    EXPECT_FALSE(Copy::copyBuffer(*host, "obj", "cache:missing"));
    EXPECT_EQ(host->object.get(), object);

    // The object is 20 x 10 and the frame 32 x 16. Since the frame cannot be resized, the copy
    // throws.
    EXPECT_EQ(errorOf([&] { Copy::copyBuffer(*host, "framebuffer", "obj"); }), "different buffer size");
    // "frm" names the frame as a source, as the copies below show, but is refused as a
    // destination.
    EXPECT_EQ(errorOf([&] { Copy::copyBuffer(*host, "frm", "obj"); }), "invalid buffer type");
    EXPECT_EQ(errorOf([&] { Copy::copyBuffer(*host, "obj", "obj"); }), "invalid buffer type");
    EXPECT_EQ(errorOf([&] { Copy::copyBuffer(*host, "obj", "picture"); }), "invalid buffer type");

    // The frame into the object and back at the frame's size.
    EXPECT_TRUE(Copy::copyBuffer(*host, "cache:frame", "frm"));
    EXPECT_TRUE(Copy::copyBuffer(*host, "obj", "frm"));
    EXPECT_EQ(host->object->getWidth(), 32u);
    EXPECT_TRUE(Copy::copyBuffer(*host, "framebuffer", "cache:frame"));

    // With a drawing target, a copy into the temporary buffer redirects later drawing to it.
    host->target = temp;
    EXPECT_TRUE(Copy::copyBuffer(*host, "tempbuffer", "object"));
    // The object is 32 x 16 by now and the old entry 20 x 10, so the copy makes a new entry. temp
    // still owns the old one, so its address cannot be reused and the inequality below is
    // meaningful.
    EXPECT_EQ(host->target, host->resources.find("tempbuffer"));
    EXPECT_NE(host->target, temp);
}

TEST_F(ScriptBufferTest, ClearsFillWithTheColourOrTransparencyAndKeepTheSize)
{
    host->object = filled(6, 3, {1, 1, 1, 1});
    host->makeFrame(4, 4);
    Copy::clearBuffer(*host, "object", std::nullopt);
    EXPECT_EQ(host->object->getWidth(), 6u);
    for (const auto& p : readPixels(*host->object))
        EXPECT_TRUE(near(p, {0, 0, 0, 0}));
    Copy::clearBuffer(*host, "tempbuffer", 0xffffff); // no such entry: nothing happens
    EXPECT_EQ(host->resources.size(), 0u);
    Copy::clearBuffer(*host, "framebuffer", 0x0000ff);
    auto frame = host->frame->copyToResourceBuffer(true);
    // A colour is 0xRRGGBB and is written opaque: 0x0000ff becomes blue 1 with alpha 1.
    EXPECT_TRUE(near(readPixels(*frame)[5], {0, 0, 1, 1}));
    EXPECT_EQ(errorOf([&] { Copy::clearBuffer(*host, "frm", std::nullopt); }), "invalid buffer type. target");
}

TEST_F(ScriptBufferTest, ACopyIntoTheObjectIsWhatTheNextPixelReadSees)
{
    host->object = filled(4, 4, {1, 0, 0, 1});
    // Pixels are read as 0xAARRGGBB, so opaque red is 0xffff0000. This first read also gives the
    // host's pixel cache the chance to hold old content when the copy below replaces the image.
    EXPECT_EQ(Plugin::ScriptPixel::getPixel(*host, 0, 0), 0xffff0000u);
    host->resources.add("cache:blue", filled(4, 4, {0, 0, 1, 1}));
    EXPECT_TRUE(Copy::copyBuffer(*host, "object", "cache:blue"));
    EXPECT_EQ(Plugin::ScriptPixel::getPixel(*host, 0, 0), 0xff0000ffu);
}

} // namespace
