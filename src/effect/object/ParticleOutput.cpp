/*
 * Draws the object's picture many times over as particles, worked out afresh from the frame time
 * with nothing carried from one frame to the next. outputVideo finds or builds a vertex list to
 * copy, lets emitParticles put the combined list in its place and hands that to one drawObject
 * call. emitParticles finds which particles have been born by now and passes index, birth frame
 * and age in seconds to generateParticle, which appends one transformed copy or nothing. The
 * copies contain the emitter position, so outputVideo and getOutputView must go on cancelling each
 * other's offset.
 */
#include "effect/object/ParticleOutput.h"

#include <algorithm>
#include <cmath>

#include "edit/Scene.h"
#include "effect/ChoiceLists.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/MovePosition.h"
#include "effect/MovementBase.h"
#include "media/VertexList.h"
#include "render/RenderSection.h"
#include "render/RowMatrix.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"パーティクル出力";

// The position, then the rest, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = joinRows(MovePosition::kRows, {
        Items::number(u"出力頻度", 20, 0, 500, 0.1),
        Items::number(u"出力速度", 400, 0, 20000, 0.1),
        Items::number(u"加速度", 0, -20000, 20000, 0.1),
        Items::number(u"出力方向", 0, -3600, 3600, 0.01),
        Items::number(u"拡散角度", 30, 0, 360, 0.01),
        Items::number(u"透過率", 0, 0, 100, 0.01),
        Items::number(u"透過速度", 0, -200, 200, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"拡大速度", 0, -1000, 1000, 0.001),
        Items::number(u"回転角", 0, -3600, 3600, 0.01),
        Items::number(u"回転速度", 0, -10, 10, 0.01),
        Items::number(u"重力", 0, -2000, 2000, 0.01),
        Items::number(u"生存時間", 0, 0, 600, 0.1),
        Items::check(u"移動範囲の座標からランダムに出力", false),
        Items::check(u"出力方向の基準を移動方向にする", false),
        Items::check(u"回転角の基準を移動方向にする", false),
        Items::check(u"3Dランダム回転", false),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
    });
    return table;
}

// Indices into itemTable: the position rows fill the first four places, then the names follow the
// order of the rows there. A row added or moved in one must be added or moved in the other, or the
// items are read under wrong names.
enum Row : size_t {
    kX,
    kY,
    kZ,
    kGroup,
    kRate,
    kSpeed,
    kAcceleration,
    kDirection,
    kSpread,
    kTransparency,
    kTransparencySpeed,
    kZoom,
    kZoomSpeed,
    kRotation,
    kRotationSpeed,
    kGravity,
    kLifetime,
    kRandomOrigin,
    kDirectionAlongPath,
    kRotationAlongPath,
    kRandomAxis,
    kBlendMode,
};

constexpr uint64_t kC1 = 0x137BD137BD137BD1ull;
constexpr uint64_t kC2 = 0x37BD137BD137BD13ull;
constexpr uint64_t kC3 = 0x7BD137BD137BD137ull;
constexpr uint64_t kC4 = 0xBD137BD137BD137Bull;

uint64_t signExtended(int32_t value) { return uint64_t(int64_t(value)); }

glm::vec3 normalised(const glm::vec3& v)
{
    // A zero vector stays zero instead of becoming NaN; generateParticle relies on this to
    // recognise a path without a direction.
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

// The turn about a unit axis, for row vectors: rotationZ for the axis (0, 0, 1).
Render::RowMatrix rotationAbout(const glm::vec3& n, float angle)
{
    float s, c;
    Render::RowMatrix::sinCos(angle, s, c);
    const float k = 1.0f - c;
    // Rodrigues' formula. It needs a unit axis: a zero axis would leave only the cosine on the
    // diagonal and shrink the picture.
    return Render::RowMatrix({k * n.x * n.x + c, k * n.x * n.y + s * n.z, k * n.x * n.z - s * n.y, 0,
        k * n.x * n.y - s * n.z, k * n.y * n.y + c, k * n.y * n.z + s * n.x, 0,
        k * n.x * n.z + s * n.y, k * n.y * n.z - s * n.x, k * n.z * n.z + c, 0, 0, 0, 0, 1});
}

// An item without movement whose values all agree is the same at every frame; a frame of
// thousands of particles reads it directly instead of through the movement.
bool isFixed(const EffectItemNumber& item)
{
    if (item.movement != &MovementBase::noMove() || item.values.empty())
        return false;
    return std::all_of(item.values.begin(), item.values.end(), [&](int32_t v) { return v == item.values.front(); });
}

} // namespace

uint64_t ParticleOutput::Random::key(int32_t layer, int32_t start)
{
    // Multiplied as unsigned so that a large layer wraps instead of overflowing. Layer 2 with
    // start 5 gives 131072 ^ 5 = 131077.
    const int32_t shifted = int32_t(uint32_t(layer) * 65536u);
    return signExtended(shifted) ^ signExtended(start);
}

uint64_t ParticleOutput::Random::seed(uint64_t key, int32_t index)
{
    // Index and key are mixed in again at each stage, so neighbouring particles start from unlike
    // states. Any change to a constant, shift or step moves every particle.
    const uint64_t n = signExtended(index);
    const uint64_t t = n * 97553u + key * 135829u;
    const uint64_t a = (t ^ (t << 17) ^ kC1) + key;
    const uint64_t b = (a ^ (a >> 19) ^ kC2) + n;
    const uint64_t c = (b ^ (b << 41) ^ kC3) + key;
    return (c ^ (c >> 47) ^ kC4) + n;
}

uint64_t ParticleOutput::Random::next(uint64_t s)
{
    // With wrapping this equals s * 97554 + s % 135829; the lines after it mix the bits as seed
    // does, without key and index.
    const uint64_t t = s * 97555u - (s / 135829u) * 135829u;
    const uint64_t a = t ^ (t << 17) ^ kC1;
    const uint64_t b = a ^ (a >> 19) ^ kC2;
    const uint64_t c = b ^ (b << 41) ^ kC3;
    return c ^ (c >> 47) ^ kC4;
}

float ParticleOutput::Random::unit(uint64_t s)
{
    // The remainder runs from 0 to 2^32 inclusive, so 1 itself can come out. A remainder of
    // 2147483648 gives 0.5.
    return float(s % 4294967297ull) * (1.0f / 4294967296.0f);
}

ParticleOutput::ParticleOutput()
    : BuiltinEffect(kName, kOutput, kVideo, 1, u"", itemTable())
{
    // The emitter's position is the handle; the particles' own zoom is no size to drag.
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

const EffectDefine* ParticleOutput::getObjectInputEffect() const
{
    const EffectService* registry = EffectService::get();
    return registry ? registry->tryFindEffect(u"図形") : nullptr;
}

void ParticleOutput::outputVideo(Render::RenderSection& section, Media::RenderBuffer& target,
    Media::ResourceBuffer& image)
{
    // The handle becomes a point at the emitter: the picture is drawn many times over.
    section.drawn = true;
    // The negated test also refuses a NaN rate. emitParticles divides by the rate and the video
    // rate and reads the scene unchecked, so all of them must be settled here.
    const double rate = table.number(kRate).getCurrentValue(section);
    if (!(rate > 0) || !section.scene || section.scene->videoRate <= 0 || section.scene->videoScale <= 0)
        return;

    // An object without a mesh gets a quad of the image's size centred on the origin, so that
    // particles scale and turn about their middle: a 200 x 100 image spans -100 to 100 and -50 to
    // 50.
    std::shared_ptr<Media::VertexList> templateList = section.mesh;
    if (!templateList) {
        auto quad = std::make_shared<Media::VertexListQuadPosUv>();
        const float hw = float(image.getWidth()) * 0.5f, hh = float(image.getHeight()) * 0.5f;
        quad->vertices = {{-hw, -hh, 0, 0, 0, 1, 0}, {hw, -hh, 0, 1, 0, 1, 0}, {hw, hh, 0, 1, 1, 1, 0},
            {-hw, hh, 0, 0, 1, 1, 0}};
        templateList = std::move(quad);
    }
    // The section's list and position are the object's again afterwards, however the draw ends.
    struct Restore {
        Render::RenderSection& section;
        std::shared_ptr<Media::VertexList> mesh;
        float x, y, z;
        ~Restore()
        {
            section.mesh = std::move(mesh);
            section.state.x = x, section.state.y = y, section.state.z = z;
        }
    } restore{section, section.mesh, section.state.x, section.state.y, section.state.z};
    emitParticles(section, templateList, rate);
    if (section.mesh->isEmpty())
        return;
    // The particles carry the emitter position already; getOutputView adds it back.
    section.state.x -= float(table.number(kX).getCurrentValue(section));
    section.state.y -= float(table.number(kY).getCurrentValue(section));
    section.state.z -= float(table.number(kZ).getCurrentValue(section));
    drawObject(section, target, &image);
}

void ParticleOutput::emitParticles(Render::RenderSection& section,
    const std::shared_ptr<Media::VertexList>& templateList, double rate)
{
    // The template may be the very list replaced here; the caller's shared pointer keeps it alive
    // while it is copied.
    section.mesh = templateList->createEmpty();
    const double period = 1.0 / rate;
    const double frameRate = double(section.scene->videoRate), frameScale = double(section.scene->videoScale);
    // Frames since the start become seconds, then a count of particles. At 30 frames per second
    // and rate 20, frame 46 gives 30.67: particle 30 is the newest, 0.67 * 0.05 = 0.033 seconds
    // old, and particle 29 is 0.05 seconds older.
    const double emitted = (section.time - section.start) * frameScale / frameRate * rate;
    const double whole = std::trunc(emitted);
    const double age0 = (emitted - whole) * period;
    const int64_t newest = int64_t(whole);
    // Particle 0 is born on the start frame. The cap counts particles that generateParticle then
    // skips, too: at rate 500 nothing older than about 20 seconds is reached.
    for (int64_t i = 0; newest - i >= 0 && i < kMaxParticles; ++i) {
        const int32_t n = int32_t(newest - i);
        const double birth = section.start + n * period * frameRate / frameScale;
        generateParticle(section, templateList, n, birth, double(i) * period + age0);
    }
}

void ParticleOutput::generateParticle(Render::RenderSection& section,
    const std::shared_ptr<Media::VertexList>& templateList, int32_t n, double birth, double age)
{
    using Render::RowMatrix;
    // Items are read at the frame asked for, mostly the birth frame, so a particle in flight keeps
    // its values when an item moves later.
    auto at = [&](size_t row, double frame) {
        const EffectItemNumber& item = table.number(row);
        return isFixed(item) ? item.value(0) : item.getValueAtTime(section, frame);
    };

    // A lifetime of 0 means no limit.
    const double life = at(kLifetime, birth);
    if (life > 0 && age > life)
        return;
    // The draws from s have a fixed order: spread, then the random origin if checked, then the
    // random axis. Another order would give the same particle other numbers.
    uint64_t s = Random::seed(Random::key(section.layer, section.start), n);

    // Zoom is a percentage changing per second: 100 with speed -50 reaches 0 after 2 seconds, and
    // from then on the particle is dropped rather than drawn mirrored.
    const double zoom = at(kZoom, birth) + at(kZoomSpeed, birth) * age;
    if (zoom <= 0)
        return;
    const double transparency = at(kTransparency, birth) + at(kTransparencySpeed, birth) * age;
    if (transparency >= 100)
        return;
    // Transparency 20 with speed 30 is 80 after 2 seconds, an opacity of 0.2. A negative speed can
    // take it below 0, which the clamp holds at fully opaque.
    const float opacity = std::clamp(float(1.0 - transparency * 0.01), 0.0f, 1.0f);

    // Motion under constant acceleration: speed 400 and acceleration -200 give 800 - 400 = 400
    // after 2 seconds.
    const double distance = at(kSpeed, birth) * age + at(kAcceleration, birth) * 0.5 * age * age;
    const double fall = at(kGravity, birth) * 0.5 * age * age;

    s = Random::next(s);
    // Centred on the direction: a spread of 30 gives -15 to 15 degrees.
    const double spread = at(kSpread, birth) * (double(Random::unit(s)) - 0.5);
    const double direction = (at(kDirection, birth) + spread) * M_PI / 180.0;
    // The rotation speed counts whole turns per second, and the result stays in degrees, unlike
    // direction.
    const double rotation = at(kRotation, birth) + at(kRotationSpeed, birth) * 360.0 * age;

    // A random origin changes only where on the path the particle starts; its other values still
    // come from birth.
    double emitFrame = birth;
    if (table.check(kRandomOrigin).value) {
        s = Random::next(s);
        emitFrame = float(section.start) + float(section.end - section.start) * Random::unit(s);
    }
    const glm::vec3 p(float(at(kX, emitFrame)), float(at(kY, emitFrame)), float(at(kZ, emitFrame)));

    const bool directionAlongPath = table.check(kDirectionAlongPath).value;
    const bool rotationAlongPath = table.check(kRotationAlongPath).value;
    glm::vec3 m(0.0f), side(0.0f);
    if (directionAlongPath || rotationAlongPath) {
        const glm::vec3 q(float(at(kX, emitFrame + 1)), float(at(kY, emitFrame + 1)), float(at(kZ, emitFrame + 1)));
        // m points from the next frame's position back to this one. It is zero while the emitter
        // rests, and side is zero as well when the path runs along the y axis.
        m = normalised(p - q);
        side = normalised(glm::cross(m, glm::vec3(0, 1, 0)));
    }
    const bool hasSide = side != glm::vec3(0.0f);

    const float scale = float(zoom * 0.01);
    // Row vectors take the leftmost factor first: scale, the particle's own turn, then placement.
    // Translating earlier would scale and turn the offset too.
    RowMatrix matrix = RowMatrix::scaling(scale, scale, scale);
    if (table.check(kRandomAxis).value) {
        const uint64_t sa = Random::next(s), sb = Random::next(sa), sc = Random::next(sb), sd = Random::next(sc);
        // A uniform height and a uniform angle around z spread the axes evenly over the sphere.
        const float axisZ = 2.0f * Random::unit(sc) - 1.0f;
        const float rho = std::sqrt(1.0f - axisZ * axisZ);
        const float theta = (2.0f * Random::unit(sd) - 1.0f) * float(M_PI);
        const glm::vec3 axis = normalised(glm::vec3(rho * std::cos(theta), rho * std::sin(theta), axisZ));
        // A random starting angle plus a random share of the rotation speed; the rotation item
        // itself is not used in this branch.
        const double angle = Random::unit(sb) * at(kRotationSpeed, birth) * 360.0 * age + Random::unit(sa) * 360.0;
        matrix = matrix * rotationAbout(axis, RowMatrix::radians(float(angle)));
    } else {
        matrix = matrix * RowMatrix::rotationZ(RowMatrix::radians(float(rotation)));
    }
    // Turns the y axis onto m: for m = (1, 0, 0) side is (0, 0, 1) and the angle -90 degrees. The
    // clamp keeps a dot product rounded past 1 from making acos return NaN.
    if (rotationAlongPath && hasSide)
        matrix = matrix * rotationAbout(side, -std::acos(std::clamp(glm::dot(m, glm::vec3(0, 1, 0)), -1.0f, 1.0f)));

    if (directionAlongPath) {
        matrix = matrix * RowMatrix::translation(float(distance) * m.x, float(distance) * m.y, float(distance) * m.z);
        // Turned before the move to p, so the offset swings about the emitter. The sign follows
        // side.z, so that a direction turns the same way on paths to the left and to the right.
        if (hasSide)
            matrix = matrix * rotationAbout(side, side.z < 0 ? -float(direction) : float(direction));
        matrix = matrix * RowMatrix::translation(p.x, p.y + float(fall), p.z);
    } else {
        // Direction 0 moves along +y and 90 along -x; the picture itself is not turned by it.
        matrix = matrix * RowMatrix::translation(float(p.x - distance * std::sin(direction)),
            float(p.y + fall + distance * std::cos(direction)), p.z);
    }
    section.mesh->appendTransformed(templateList, matrix.data(), opacity);
}

OutputView ParticleOutput::getOutputView(Render::RenderSection& section)
{
    OutputView v = section.state;
    v.x += float(table.number(kX).getCurrentValue(section));
    v.y += float(table.number(kY).getCurrentValue(section));
    v.z += float(table.number(kZ).getCurrentValue(section));
    // Mode 0 keeps the blend mode the object already has.
    if (const int32_t mode = table.select(kBlendMode).value; mode != 0)
        v.blendMode = std::clamp(mode, 0, kLastBlendMode);
    // A transparent particle object draws as translucent in a camera scope: it is sorted and
    // kept in the translucent layer, though the particles carry their own fading.
    if (table.number(kTransparency).getCurrentValue(section) > 0)
        v.opacity *= 0.999999f;
    return v;
}

const EffectKind ParticleOutput::kind{15, kName, &registerBuiltin<ParticleOutput>};

} // namespace Effect
