// The partial filter on a frame target of its own: a partial-filter object over a filter
// object, its control operation run once with dual-source blending and once through the
// pass into a temporary, both against the expected mix.
#include "FilterTestSupport.h"

#include "edit/Scene.h"
#include "effect/filter/PartEffect.h"
#include "media/RenderBuffer.h"
#include "resource/ResourceService.h"

namespace {

using namespace FilterTest;

// A filter that moves the object 10 pixels to the right, as a 座標 does.
class ShiftRight : public Effect::EffectBase {
public:
    ShiftRight() : EffectBase(u"右へ", kFilter, kVideo, 1) {}
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<ShiftRight>(); }
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override
    {
        section.state.x += 10;
        out = std::move(in);
    }
};

class PartFilterTest : public Fixture {
protected:
    void TearDown() override
    {
        Effect::PartEffect::forceTwoTexturePass(false);
        Fixture::TearDown();
    }

    // The frame after the partial filter ran over a frame holding the picture; the filter
    // object below it tints red, or moves the picture.
    Picture run(const std::string& partItems, const Picture& picture, bool shift = false)
    {
        Edit::Scene scene(0, 0);
        scene.width = int32_t(picture.width);
        scene.height = int32_t(picture.height);
        auto* service = Effect::EffectService::get();
        Edit::ObjectRef part = scene.createObject(0, 0, 9);
        part->effects.push_back(service->createEffect(u"部分フィルタ"));
        System::IniFile document;
        document.loadMemory("[e]\n" + partItems);
        part->effects.front()->loadIniSectionParameter(document.getSection("e"));
        Edit::ObjectRef below = scene.createObject(1, 0, 9);
        if (shift) {
            below->effects.push_back(std::make_shared<ShiftRight>());
        } else {
            below->effects.push_back(service->createEffect(u"単色化"));
            below->effects.front()->findItem(u"色")->fromString("ff0000");
            below->effects.front()->findItem(u"輝度を保持する")->fromString("0");
        }
        scene.rebuild();

        auto& direct3D = Media::Direct3DService::Get();
        Media::RenderBuffer frame(direct3D.PixelFormat, {1, 0});
        frame.createTexture2D(picture.width, picture.height);
        frame.createRenderTargetView();
        auto image = FilterHarness::upload(picture);
        Resource::ResourceService::Get().shaders().image(2).drawResourceToRenderBuffer(frame, *image,
            Shader::BlendStateList::shared()[Shader::BlendStateList::kCopy].createResource(), nullptr);

        Render::RenderSection section(&scene, 0);
        section.setObject(part);
        section.state.target = &frame;
        part->effects.front()->controlVideo(section);
        std::vector<uint16_t> halves(size_t(picture.width) * picture.height * 4);
        frame.readBackInto(halves.data(), picture.width * 8);
        Media::ResourceBuffer result(0, 0);
        result.assignPixels(direct3D.PixelFormat, picture.width, picture.height, halves.data(), picture.width * 8);
        return FilterHarness::readBack(result);
    }
};

TEST_F(PartFilterTest, TheFilteredFrameShowsInsideTheMaskWithOrWithoutDualSourceBlending)
{
    const Picture input = FilterHarness::readBack(*FilterHarness::upload(noisy(64, 48, 9)));
    auto tinted = [](const Pixel& p) { return Pixel{p[3], 0, 0, p[3]}; };
    for (bool twoTextures : {false, true}) {
        Effect::PartEffect::forceTwoTexturePass(twoTextures);
        // A square of 20 around the middle: columns 22 to 41, rows 14 to 33.
        const Picture inside = run("マスクの種類=四角形\nサイズ=20\n", input);
        const Picture outside = run("マスクの種類=四角形\nサイズ=20\nマスクの反転=1\n", input);
        for (uint32_t y : {2u, 16u, 24u, 31u, 45u})
            for (uint32_t x : {3u, 24u, 32u, 39u, 60u}) {
                const bool in = x >= 22 && x <= 41 && y >= 14 && y <= 33;
                const Pixel p = input.at(x, y);
                EXPECT_TRUE(near(inside.at(x, y), in ? tinted(p) : p, kPasses)) << twoTextures << " " << x << "," << y;
                EXPECT_TRUE(near(outside.at(x, y), in ? p : tinted(p), kPasses)) << twoTextures << " " << x << "," << y;
            }
        // Without a mask the whole frame is filtered; inverted, nothing is.
        Picture all = input;
        for (Pixel& p : all.pixels)
            p = tinted(p);
        EXPECT_TRUE(same(run("マスクの種類=背景\n", input), all, kPasses)) << twoTextures;
        EXPECT_TRUE(same(run("マスクの種類=背景\nマスクの反転=1\n", input), input, 0)) << twoTextures;
    }
}

TEST_F(PartFilterTest, AMoveAmongTheFiltersShiftsTheFilteredFrame)
{
    const Picture input = FilterHarness::readBack(*FilterHarness::upload(noisy(40, 20, 4)));
    const Picture moved = run("マスクの種類=背景\n", input, true);
    Picture expected(40, 20);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 10; x < 40; ++x)
            expected.at(x, y) = input.at(x - 10, y);
    EXPECT_TRUE(same(moved, expected, 0));
}

} // namespace
