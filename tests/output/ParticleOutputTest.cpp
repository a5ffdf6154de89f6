// The particle output's emission without a GPU: the per-particle random numbers against
// values worked out by hand from the generator's definition, and the particles a frame
// holds (count, places, fading, lifetime and turns) read from the vertex list they form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "edit/Scene.h"
#include "effect/EffectItem.h"
#include "effect/object/ParticleOutput.h"
#include "OutputTestSupport.h"
#include "media/RenderBuffer.h"
#include "media/VertexList.h"
#include "render/RenderSection.h"

namespace {

using Effect::ParticleOutput;

// Each stage is compared with literals: the key from layer and start, the seed from key and index,
// then two steps of the generator, where next takes the previous output as its state. A mismatch
// therefore points at the first stage that differs.
TEST(ParticleOutputTest, TheGeneratorGivesTheSameNumbersForTheSameLayerStartAndIndex)
{
    // key is the layer times 65536 XORed with the start, both widened with their sign. For layer
    // -1, start -5, 0xFFFFFFFFFFFF0000 ^ 0xFFFFFFFFFFFFFFFB gives 0xFFFB; adding them would give
    // 0xFFFFFFFFFFFEFFFB instead.
    struct Case {
        int32_t layer, start, n;
        uint64_t key, seed, first, second;
        float unitFirst, unitSecond;
    };
    // Layer 40000 x 65536 wraps to a negative 32-bit value that is sign-extended; negative
    // starts and indices are sign-extended too.
    const Case cases[] = {
        {0, 0, 0, 0x0000000000000000ULL, 0xE6664C4F32C445C6ULL, 0xE8683E430D4620D0ULL, 0xCAF3851F5C44D153ULL,
            0.144010693f, 0.567646742f},
        {1, 0, 0, 0x0000000000010000ULL, 0x8466CD67A4F48395ULL, 0x2EB7D425963703F2ULL, 0xCC32573EB065DB78ULL,
            0.404284477f, 0.891411066f},
        {3, 100, 20, 0x0000000000030064ULL, 0xF3EAE5108B4BAE2BULL, 0x04852A14CA503E0FULL, 0x895D1F7DAB55F748ULL,
            0.772629976f, 0.132703289f},
        {-1, -5, -7, 0x000000000000FFFBULL, 0x2892154DCBA3A016ULL, 0xCC6103DD02B76596ULL, 0x26DD1466BC77C52CULL,
            0.212255582f, 0.584391654f},
        {40000, 7, 123456, 0xFFFFFFFF9C400007ULL, 0x378AD0EA6C258D36ULL, 0x8CEDF8724C22EDB5ULL,
            0xC6093BD9ED4ED53FULL, 0.74690181f, 0.153405756f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " start " << c.start << " n " << c.n);
        const uint64_t key = ParticleOutput::Random::key(c.layer, c.start);
        EXPECT_EQ(key, c.key);
        const uint64_t seed = ParticleOutput::Random::seed(key, c.n);
        EXPECT_EQ(seed, c.seed);
        const uint64_t first = ParticleOutput::Random::next(seed);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(ParticleOutput::Random::next(first), c.second);
        // unit takes the number modulo 2^32 + 1 and divides by 2^32. In the first case
        // 0xE8683E430D4620D0 leaves 0x24DDE28E, which is about 0.144. The comparison is exact, so
        // the rounding to float counts too.
        EXPECT_EQ(ParticleOutput::Random::unit(first), c.unitFirst);
        EXPECT_EQ(ParticleOutput::Random::unit(c.second), c.unitSecond);
    }
    // The top of the range: 2^32 mod (2^32 + 1) is 2^32 itself, which gives 1.
    EXPECT_EQ(ParticleOutput::Random::unit(0x100000000ULL), 1.0f);
    // One past the top wraps: the remainder of 2^32 + 1 by itself is 0.
    EXPECT_EQ(ParticleOutput::Random::unit(0x100000001ULL), 0.0f);
}

// One emitted quad reduced to what the tests compare. A turn about the quad's own centre leaves x
// and y alone and shows only in cornerX.
struct Particle {
    float x, y, alpha;
    float cornerX; // the first corner: shows the particle's turn
};

class ParticleEmission : public OutputTest::Fixture {
protected:
    ParticleEmission()
    {
        scene.videoRate = 30;
        scene.videoScale = 1;
        object = scene.createObject(1, 0, 299);
        object->effects = {output};
        scene.rebuild();
    }
    // Values not named keep what an earlier call in the same test gave them, so later steps build
    // on earlier ones. The ASSERT leaves only this function: on an unknown name the calling test
    // still runs on with the remaining values unset.
    void set(const std::vector<std::pair<std::u16string, std::string>>& values)
    {
        for (const auto& [name, text] : values) {
            Effect::EffectItem* item = output->findItem(name);
            ASSERT_NE(item, nullptr);
            item->fromString(text);
        }
    }
    // The particles of a frame: the centre and alpha of each quad, newest first.
    std::vector<Particle> particlesAt(int32_t frame, int32_t layer = 1, int32_t start = 0)
    {
        Render::RenderSection section(&scene, frame);
        section.setObject(object);
        // Layer and start are overwritten after setObject so that a test can vary the random key
        // without building another object. The time is set from the frame alone, whatever start is
        // passed.
        section.layer = layer;
        section.start = start;
        section.time = frame;
        auto quad = std::make_shared<Media::VertexListQuadPosUv>();
        // The quad is centred on the origin, so the mean of its four moved corners is the
        // particle's own place.
        quad->vertices = {{-2, -2, 0, 0, 0, 1, 0}, {2, -2, 0, 1, 0, 1, 0}, {2, 2, 0, 1, 1, 1, 0}, {-2, 2, 0, 0, 1, 1, 0}};
        const double rate = output->findItem(u"出力頻度") ? std::stod(output->findItem(u"出力頻度")->toString()) : 0;
        output->emitParticles(section, quad, rate);
        std::vector<Particle> out;
        // emitParticles has to leave a mesh even when no particle survives, because it is
        // dereferenced here before the list is found empty. A mesh of another type throws
        // std::bad_cast.
        const auto& v = dynamic_cast<Media::VertexListQuadPosUv&>(*section.mesh).vertices;
        // Written as i + 3 < size because size - 3 would wrap around on an empty list.
        for (size_t i = 0; i + 3 < v.size(); i += 4)
            out.push_back({(v[i].x + v[i + 1].x + v[i + 2].x + v[i + 3].x) / 4,
                (v[i].y + v[i + 1].y + v[i + 2].y + v[i + 3].y) / 4, v[i].alpha, v[i].x});
        return out;
    }

    Edit::Scene scene{0, 0};
    // Shared with the object's effect list, so a change made through set reaches the scene's
    // object as well. GoogleTest builds a new fixture for each test, which brings the items back
    // to their defaults.
    std::shared_ptr<ParticleOutput> output = std::make_shared<ParticleOutput>();
    Edit::ObjectRef object;
};

TEST_F(ParticleEmission, ParticlesLeaveAtTheirRateAndSpeedNewestFirst)
{
    // 20 a second at 100 pixels a second towards -x: after one second 21 particles 5 apart.
    set({{u"出力頻度", "20"}, {u"出力速度", "100"}, {u"出力方向", "90"}, {u"拡散角度", "0"}});
    const std::vector<Particle> particles = particlesAt(30);
    ASSERT_EQ(particles.size(), 21u);
    for (size_t i = 0; i < particles.size(); ++i) {
        EXPECT_NEAR(particles[i].x, -5.0f * float(i), 1e-3f) << i;
        EXPECT_NEAR(particles[i].y, 0.0f, 1e-3f) << i;
        EXPECT_FLOAT_EQ(particles[i].alpha, 1.0f);
    }
    EXPECT_EQ(particlesAt(0).size(), 1u) << "the first particle leaves at the object's start";

    // Direction 180 sends them up the screen; gravity pulls them back down.
    set({{u"出力方向", "180"}});
    // Index 20 is the oldest particle, 1 s old at frame 30, so it has travelled the full 100
    // pixels.
    EXPECT_NEAR(particlesAt(30)[20].y, -100.0f, 1e-3f);
    set({{u"重力", "200"}});
    EXPECT_NEAR(particlesAt(30)[20].y, -100.0f + 100.0f, 1e-3f) << "fall = 200 x 0.5 x 1²";
}

TEST_F(ParticleEmission, LifetimeZoomAndTransparencyRemoveParticles)
{
    set({{u"出力頻度", "20"}, {u"拡散角度", "0"}});
    // Frame 90 is 3 s, and 3 x 20 intervals plus the particle at time 0 make 61.
    EXPECT_EQ(particlesAt(90).size(), 61u) << "no lifetime: every particle since the start";
    set({{u"生存時間", "2"}});
    // The particle aged exactly 2 s still counts: 2 x 20 + 1 = 41.
    EXPECT_EQ(particlesAt(90).size(), 41u) << "ages 0 to 2 seconds";

    set({{u"生存時間", "0"}, {u"拡大率", "0"}});
    // The lifetime goes back to 0, meaning no limit, so the zoom alone empties the list; the next
    // step likewise restores the zoom before testing transparency.
    EXPECT_TRUE(particlesAt(30).empty());
    set({{u"拡大率", "100"}, {u"透過率", "100"}});
    EXPECT_TRUE(particlesAt(30).empty());

    // 50 % at birth, 25 % more each second: the particle of age 1 s is at 75 %.
    set({{u"透過率", "50"}, {u"透過速度", "25"}});
    const std::vector<Particle> faded = particlesAt(30);
    ASSERT_EQ(faded.size(), 21u);
    // A particle leaves every 1.5 frames, so one is born exactly at frame 30 and has age 0: alpha
    // 1 - 0.5. The oldest has 1 - 0.75.
    EXPECT_FLOAT_EQ(faded[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(faded[20].alpha, 0.25f);
}

TEST_F(ParticleEmission, TheSpreadDependsOnLayerAndStartOnly)
{
    set({{u"出力頻度", "20"}, {u"拡散角度", "90"}});
    const std::vector<Particle> first = particlesAt(30);
    const std::vector<Particle> again = particlesAt(30);
    ASSERT_EQ(first.size(), again.size());
    // Exact equality holds only if emission keeps no generator state between calls.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].y, again[i].y);
    }
    // Compares particles at the same index, up to the shorter list. If either list is empty it
    // returns false, so an emission that yields nothing fails the checks below.
    auto differs = [&](const std::vector<Particle>& other) {
        for (size_t i = 0; i < std::min(first.size(), other.size()); ++i)
            if (std::abs(first[i].x - other[i].x) > 1e-3f)
                return true;
        return false;
    };
    EXPECT_TRUE(differs(particlesAt(30, 3))) << "another layer";
    // The keys differ in one low bit, 0x10001 against 0x10000, and that must be enough to change
    // the spread.
    EXPECT_TRUE(differs(particlesAt(30, 1, 1))) << "another start frame";
}

TEST_F(ParticleEmission, RandomTurnsIgnoreTheStartAngle)
{
    set({{u"出力頻度", "20"}, {u"3Dランダム回転", "1"}});
    const std::vector<Particle> plain = particlesAt(30);
    set({{u"回転角", "90"}});
    const std::vector<Particle> turned = particlesAt(30);
    ASSERT_EQ(plain.size(), turned.size());
    // The spread is left at its default, but both runs draw the same random numbers, so the
    // corners must match to the last bit.
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i].cornerX, turned[i].cornerX) << i;
    // Without them the start angle turns every particle: the corner (-2, -2) goes to (2, -2).
    set({{u"3Dランダム回転", "0"}, {u"拡散角度", "0"}, {u"出力速度", "0"}});
    // Spread and speed are 0 to keep the centre at the origin, leaving the turn as the only thing
    // that moves the corner. The start angle is still 90 from above; a turn the other way would
    // give -2.
    EXPECT_NEAR(particlesAt(30)[0].cornerX, 2.0f, 1e-4f);
}

// Goes through outputVideo, unlike the tests above, which call emitParticles directly.
TEST_F(ParticleEmission, NoRateDrawsNothingButMarksTheHandleDrawn)
{
    set({{u"出力頻度", "0"}});
    Render::RenderSection section(&scene, 10);
    section.setObject(object);
    Media::RenderBuffer target(Media::Direct3DService::Get().PixelFormat, {1, 0});
    Media::ResourceBuffer image(0, 0);
    output->outputVideo(section, target, image);
    // The section counts as drawn although no mesh was made for it.
    EXPECT_TRUE(section.drawn);
    EXPECT_FALSE(section.mesh);
}

} // namespace
