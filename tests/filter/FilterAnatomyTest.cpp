/*
 * Checks how filter objects come by their shaders, and what happens when a shader fails to load or
 * a filter body throws. A deliberately broken kind is declared first and handed to a service local
 * to its test, next to a working kind. The other tests use the shared service's kinds or an object
 * built directly, and run them on small noisy pictures.
 */
#include "FilterTestSupport.h"

#include "effect/filter/BokashiFilter.h"
#include "effect/filter/FilterPass.h"
#include "effect/filter/GlowFilter.h"
#include "effect/filter/MosaicFilter.h"
#include "system/FilesTestSupport.h"

namespace Effect {

// A kind whose shader the device refuses (here: one that was never built).
struct BrokenShaders {
    // Loading in the constructor makes the failure surface as soon as makeCommonResource builds
    // the holder, before there is a picture to process.
    BrokenShaders() { pass.loadEmbedded("no_such_filter_shader.frag"); }
    Media::PixelShader pass;
};

class BrokenFilter : public FilterEffect<BrokenFilter, BrokenShaders> {
public:
    BrokenFilter() : FilterEffect(u"壊れたフィルタ", kFilter, kVideo, 1, u"加工", {}) {}
    static std::shared_ptr<BrokenShaders> makeCommonResource() { return std::make_shared<BrokenShaders>(); }
    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection&) { return input; }
    static const EffectKind kind;
};
const EffectKind BrokenFilter::kind{1000, u"壊れたフィルタ", &registerBuiltin<BrokenFilter>};

} // namespace Effect

namespace {

using namespace FilterTest;

class FilterAnatomyTest : public Fixture {};

TEST_F(FilterAnatomyTest, ObjectsOfOneKindShareTheShadersOfItsRegisteredInstance)
{
    auto* service = Effect::EffectService::get();
    const auto registered = service->getDefaultEffect<Effect::GlowFilter>(u"グロー");
    const auto first = std::dynamic_pointer_cast<Effect::GlowFilter>(service->createEffect(u"グロー"));
    const auto second = std::dynamic_pointer_cast<Effect::GlowFilter>(service->createEffect(u"グロー"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Without this check the two comparisons below would also pass if all three resources were
    // null.
    EXPECT_NE(registered->commonResource(), nullptr);
    EXPECT_EQ(first->commonResource(), registered->commonResource());
    EXPECT_EQ(second->commonResource(), registered->commonResource());
}

TEST_F(FilterAnatomyTest, RefusedShaderDropsOnlyItsKind)
{
    FilesTest::LogCatcher log;
    // The broken kind is listed first, so getting a mosaic afterwards shows that the failure did
    // not stop the kinds behind it.
    Effect::EffectService local(Effect::EffectCatalogue{&Effect::BrokenFilter::kind, &Effect::MosaicFilter::kind});
    EXPECT_EQ(local.createEffect(u"壊れたフィルタ"), nullptr);
    EXPECT_NE(local.createEffect(u"モザイク"), nullptr);
    // The error box (logged with its text in automation) names the kind and the failure.
    bool shown = false;
    // The message may be logged under either type; one matching line is enough.
    for (const char* type : {"INFO", "ERROR"})
        for (const auto& line : log.of(type))
            shown |= line.text.find("Failed to register effect. [class Effect::BrokenFilter]\n\nembedded shader not found.")
                != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(FilterAnatomyTest, AFailingBodyFreesItsInputAndFailsOnlyThatRun)
{
    // An instance never given the blur's shaders fails inside its body.
    auto orphan = std::make_shared<Effect::BokashiFilter>();
    FilterHarness::Chain chain;
    chain.add(orphan);
    auto input = FilterHarness::upload(noisy(8, 8));
    // Held in a named owner so its state can be read after the throw: null means the filter took
    // ownership although it failed.
    std::unique_ptr<Media::ResourceBuffer> in = std::move(input), out;
    Render::RenderSection section;
    EXPECT_THROW(orphan->filterVideo(out, section, in), std::exception);
    EXPECT_EQ(in, nullptr) << "the input was left with the caller";
    EXPECT_EQ(out, nullptr);

    // Through the filter walk the run fails; the next run of a working chain goes on.
    EXPECT_THROW(chain.run(FilterHarness::upload(noisy(8, 8))), std::exception);
    const auto next = runOne("effect.name=ぼかし\n範囲=1\n", noisy(8, 8));
    EXPECT_TRUE(next.picture);
    // A range of 1 widens the picture by one pixel on each side: 8 + 2 x 1 = 10.
    EXPECT_EQ(next.image.width, 10u);
}

} // namespace
