// Models drawn through an object's render section: each part becomes one mesh (textured
// when its picture loads, else coloured) with the section's scale and opacity; and a
// loaded cube drawn through the lit 3D set into a render buffer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Draw3DTestSupport.h"
#include "MediaTestSupport.h"
#include "media/ModelLoaderObj.h"
#include "media/RenderSectionBase.h"
#include "media/VertexList.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/TextureSource.h"
#include "platform/image/ImageFile.h"

using namespace Draw3D;

namespace {

// A 4 x 2 picture: the left two columns red, the right two blue.
constexpr int kTextureWidth = 4, kTextureHeight = 2;
const Texel kRed{0.8f, 0.2f, 0.2f, 1.0f}, kBlue{0.2f, 0.2f, 0.8f, 1.0f};

void writeTexture(const std::string& path)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kTextureHeight; ++y)
        for (int x = 0; x < kTextureWidth; ++x) {
            const Texel& c = x < 2 ? kRed : kBlue;
            for (float v : c)
                rgba.push_back(uint8_t(std::lround(v * 255.0f)));
        }
    Platform::ImageFile::write(path, rgba.data(), kTextureWidth, kTextureHeight, kTextureWidth * 4,
        Platform::PixelLayout::Rgba, Platform::ImageContainer::Png);
}

// A unit cube: the face at z = -0.5 shows the red half of the picture, the face opposite
// it (listed after it, so that only the depth test hides it) the blue half; the other
// faces are painted. Texture coordinates lie on texel centres, so filtering keeps each
// face one colour.
const char* const kCubeObj = R"(mtllib cube.mtl
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
vt 0.125 0.25
vt 0.375 0.25
vt 0.375 0.75
vt 0.125 0.75
vt 0.625 0.25
vt 0.875 0.25
vt 0.875 0.75
vt 0.625 0.75
vn 0 0 1
vn 0 0 -1
vn 1 0 0
vn -1 0 0
vn 0 1 0
vn 0 -1 0
usemtl picture
f 6/1/2 5/2/2 8/3/2 7/4/2
f 1/5/1 2/6/1 3/7/1 4/8/1
usemtl paint
f 2/1/3 6/1/3 7/1/3 3/1/3
f 5/1/4 1/1/4 4/1/4 8/1/4
f 4/1/5 3/1/5 7/1/5 8/1/5
f 5/1/6 6/1/6 2/1/6 1/1/6
)";
const char* const kCubeMtl = R"(newmtl picture
Kd 1 1 1
map_Kd cube.png
newmtl paint
Kd 0.25 0.75 0.5
)";
const Texel kPaint{0.25f, 0.75f, 0.5f, 1.0f};

// What outputVideo saw.
struct OutputCall {
    std::shared_ptr<Media::VertexList> mesh;
    Media::ResourceBuffer* image;
    Platform::GpuSampler* sampler;
    float scale[3];
    float opacity;
};

class RecordingSection : public Media::RenderSectionBase {
public:
    void outputVideo(Media::ResourceBuffer* image) override
    {
        calls.push_back({mesh, image, sampler, {scaleX, scaleY, scaleZ}, opacity});
        if (failAt == calls.size())
            throw std::runtime_error("output failed");
    }
    std::vector<OutputCall> calls;
    size_t failAt = 0;
};

// The view of the drawing test: the object turned by 30 degrees about the vertical axis,
// seen orthographically from -z, its origin in the middle of a square frame; larger depth
// values lie in front.
constexpr uint32_t kFrame = 128;
constexpr float kDepthRange = 1000.0f;
const float kSin = 0.5f, kCos = std::sqrt(3.0f) / 2.0f;

struct Vec3 {
    float x, y, z;
};

Vec3 turned(Vec3 p) { return {kCos * p.x + kSin * p.z, p.y, -kSin * p.x + kCos * p.z}; }

// The frame pixel a model point lands on at the given scale.
std::pair<int32_t, int32_t> pixelOf(Vec3 model, float scale)
{
    const Vec3 p = turned({model.x * scale, model.y * scale, model.z * scale});
    return {int32_t(std::floor(kFrame / 2.0f + p.x)), int32_t(std::floor(kFrame / 2.0f + p.y))};
}

// What the lighting pass adds for a surface normal n with one light along the view.
constexpr float kShine = 0.5f, kAmbient = 0.2f, kLight = 0.6f;
const Vec3 kTowardsViewer{0, 0, -1};

float lightFactor(Vec3 n)
{
    auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto saturate = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const Vec3 v = kTowardsViewer, l = kTowardsViewer, h = kTowardsViewer; // h = normalize(v + l)
    const float r = (1 - kShine) * (1 - kShine), a2 = r * r;
    const float F = 0.04f + 0.96f * std::pow(1 - saturate(dot(h, l)), 5.0f);
    const float nl = saturate(dot(n, l)), nh = saturate(dot(n, h)), nv = saturate(dot(n, v));
    const float d = nh * nh * (a2 - 1) + 1, D = a2 / (d * d);
    const float V = 0.5f
        / (nl * std::sqrt(nv * nv * (1 - a2) + a2) + nv * std::sqrt(nl * nl * (1 - a2) + a2) + 0.00001f);
    return kAmbient + (D * V * F + 1 - F) * kLight * nl;
}

// The render engine's part for the test: the section's mesh drawn lit and depth-tested
// (3D set 2) into the frame with the view above.
class FrameSection : public Media::RenderSectionBase {
public:
    FrameSection(Media::RenderBuffer& frame, Media::ResourceBuffer& frameCopy) : target(frame), copy(frameCopy) {}

    void outputVideo(Media::ResourceBuffer* image) override
    {
        DrawConstants values;
        // Rows: model point (scaled, turned) to clip space, y downward, depth growing towards -z.
        const float w = 2.0f / kFrame;
        const float rows[16] = {w * kCos * scaleX, 0, w * kSin * scaleZ, 0, 0, -w * scaleY, 0, 0,
            kSin * scaleX / kDepthRange, 0, -kCos * scaleZ / kDepthRange, 0.5f, 0, 0, 0, 1};
        std::copy(rows, rows + 16, values.projection);
        const float turn[16] = {kCos, 0, kSin, 0, 0, 1, 0, 0, -kSin, 0, kCos, 0, 0, 0, 0, 1};
        std::copy(turn, turn + 16, values.normalWorld);
        values.alpha = opacity;
        values.shine = kShine;
        constants.update(&values);

        auto& service = Media::Direct3DService::Get();
        auto& context = service.context();
        auto lock = context.lock();
        Media::ResourceBuffer* views[5] = {&target.getWorkBufferR32A(), &target.getWorkBuffer(),
            &target.getWorkBufferR32B(), &target.getWorkBufferFloatA(), &target.getWorkBufferFloatB()};
        context.setConstantBuffer(0, &constants.get());
        context.setTexture(0, (image ? image : &copy)->getTexture());
        context.setTexture(1, copy.getTexture());
        service.bindPixelSampler0(sampler);
        service.setRenderBufferTargetWithUAVs(target, 5, views);
        service.bindRasterizerState(Shader::RasterizerStateList::shared()[0].createResource());
        service.bindBlendState(Shader::BlendStateList::shared()[0].createResource(), nullptr);
        mesh->bindShaderSet2();
        mesh->drawWithNormals();
        service.unbindRenderTarget();
        context.setTexture(0, nullptr);
        context.setTexture(1, nullptr);
        ++draws;
    }

    Media::RenderBuffer& target;
    Media::ResourceBuffer& copy;
    Media::ConstantBufferCommon constants{sizeof(DrawConstants)};
    int draws = 0;
};

} // namespace

class ModelDrawTest : public GpuPixelTest {
protected:
    static void SetUpTestSuite()
    {
        GpuPixelTest::SetUpTestSuite();
        // The 3D set the lists bind: UV set 2 and COL set 2 (with normals).
        shaders = new Shaders;
        shaders->vertex[0].loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex[2]);
        shaders->pixel[0].loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[2]);
        shaders->vertex[1].loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex[5]);
        shaders->pixel[1].loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[7]);
        for (int family = 0; family < 2; ++family) {
            shaders->sets.vertex[family][2] = &shaders->vertex[family];
            shaders->sets.pixel[family][2] = &shaders->pixel[family];
        }
        Media::VertexList::setDrawingSets(&shaders->sets);
        // Textures as the VRAM cache hands them: one upload per readable file.
        Media::TextureSource::install([](const std::u16string& path) -> std::shared_ptr<Media::ResourceBuffer> {
            if (auto found = uploads.find(path); found != uploads.end())
                return found->second;
            std::shared_ptr<Media::ImageBuffer> image;
            try {
                Platform::ImageFile::read(System::WideToUtf8(path), [&](int w, int h, size_t& pitch) {
                    image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA8, w, h);
                    pitch = size_t(image->pitch());
                    return image->data();
                });
            } catch (const Platform::ImageFileError&) {
                return nullptr;
            }
            return uploads[path] = std::make_shared<Media::ResourceBuffer>(*image, Media::YUVformat::Choice{});
        });
    }
    static void TearDownTestSuite()
    {
        Media::TextureSource::install({});
        Media::VertexList::setDrawingSets(nullptr);
        delete shaders;
        shaders = nullptr;
        GpuPixelTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        GpuPixelTest::SetUp();
        writeTexture(folder / "cube.png");
        MediaTest::writeFile(folder / "cube.obj", kCubeObj);
        MediaTest::writeFile(folder / "cube.mtl", kCubeMtl);
    }
    void TearDown() override
    {
        uploads.clear();
        GpuPixelTest::TearDown();
    }

    struct Shaders {
        Media::VertexShader vertex[2];
        Media::PixelShader pixel[2];
        Media::VertexDrawingSets sets;
    };
    static inline Shaders* shaders = nullptr;
    static inline std::map<std::u16string, std::shared_ptr<Media::ResourceBuffer>> uploads;
    MediaTest::TempFolder folder;
};

TEST_F(ModelDrawTest, EachPartIsOneOutputWithTheSectionRestoredAfterwards)
{
    const auto picture = MediaTest::wide(folder / "cube.png");
    Media::ModelBuffer model;
    model.parts.resize(4);
    const Media::ModelVertex corner{1, 2, 3, 0.25f, 0.75f, 0, 0, -1};
    model.parts[0].vertices.assign(3, corner);
    model.parts[0].textureFile = picture;
    model.parts[0].color[3] = 0.5f;
    model.parts[1].vertices.assign(6, corner);
    model.parts[1].textureFile = MediaTest::wide(folder / "missing.png"); // gone since loading
    std::copy(kPaint.begin(), kPaint.end(), model.parts[1].color);
    // parts[2] holds no triangle and is not drawn.
    model.parts[3].vertices.assign(3, corner);
    model.parts[3].textureFile = picture;

    RecordingSection section;
    section.scaleX = 0.5f;
    section.scaleY = 2.0f;
    section.opacity = 0.8f;
    model.draw(section);

    ASSERT_EQ(section.calls.size(), 3u);
    auto* linear = Shader::SamplerStateList::shared()[2].createResource();
    for (const auto& call : section.calls) {
        EXPECT_EQ(call.sampler, linear);
        EXPECT_FLOAT_EQ(call.scale[0], 50.0f);
        EXPECT_FLOAT_EQ(call.scale[1], 200.0f);
        EXPECT_FLOAT_EQ(call.scale[2], 100.0f);
    }

    auto* textured = dynamic_cast<Media::VertexListTrianglePosUvNorm*>(section.calls[0].mesh.get());
    ASSERT_NE(textured, nullptr);
    ASSERT_NE(section.calls[0].image, nullptr);
    EXPECT_EQ(section.calls[0].image->getWidth(), uint32_t(kTextureWidth));
    EXPECT_FLOAT_EQ(section.calls[0].opacity, 0.4f);
    const Media::XYZ_UV_NORM& uv = textured->vertices.at(0);
    EXPECT_EQ((std::vector<float>{uv.x, uv.y, uv.z, uv.nx, uv.ny, uv.nz, uv.u, uv.v, uv.alpha}),
        (std::vector<float>{1, 2, 3, 0, 0, -1, 0.25f, 0.75f, 1}));

    // The unreadable picture leaves the part in its colour; its alpha (here 1) acts once,
    // through the opacity.
    auto* coloured = dynamic_cast<Media::VertexListTrianglePosColorNorm*>(section.calls[1].mesh.get());
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->vertices.size(), 6u);
    EXPECT_EQ(section.calls[1].image, nullptr);
    EXPECT_FLOAT_EQ(section.calls[1].opacity, 0.8f);
    const Media::XYZ_COL_NORM& col = coloured->vertices.at(5);
    EXPECT_EQ((std::vector<float>{col.x, col.y, col.z, col.r, col.g, col.b, col.a}),
        (std::vector<float>{1, 2, 3, kPaint[0], kPaint[1], kPaint[2], 1}));

    // One upload per file.
    EXPECT_EQ(section.calls[2].image, section.calls[0].image);
    EXPECT_EQ(uploads.size(), 1u);

    EXPECT_EQ(section.mesh, nullptr);
    EXPECT_EQ(section.sampler, nullptr);
    EXPECT_EQ((std::vector<float>{section.scaleX, section.scaleY, section.scaleZ, section.opacity}),
        (std::vector<float>{0.5f, 2.0f, 1.0f, 0.8f}));

    // An output that throws leaves the section as it was found too.
    RecordingSection failing;
    failing.failAt = 1;
    EXPECT_THROW(model.draw(failing), std::runtime_error);
    EXPECT_EQ(failing.mesh, nullptr);
    EXPECT_EQ(failing.sampler, nullptr);
    EXPECT_EQ((std::vector<float>{failing.scaleX, failing.scaleY, failing.scaleZ, failing.opacity}),
        (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(ModelDrawTest, TexturedCubeDrawsLitWithTheNearFacesInFront)
{
    auto model = Media::ModelLoaderObj::load(MediaTest::wide(folder / "cube.obj"), false);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->parts.size(), 2u);

    Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, Media::Direct3DService::SampleDesc{1, 0});
    frame.createTexture2D(kFrame, kFrame);
    const float transparent[4] = {0, 0, 0, 0};
    service().context().clear(*frame.getTexture(), transparent);
    Media::ResourceBuffer frameCopy(kFrame, kFrame);
    frameCopy.clear(transparent);

    FrameSection section(frame, frameCopy);
    const float scale = 0.8f; // 80 pixels to a model unit
    section.scaleX = section.scaleY = section.scaleZ = scale;
    model->draw(section);
    EXPECT_EQ(section.draws, 2);

    // The camera scope's one light shines along the view; the lighting pass multiplies the
    // frame by what the light list gives at each drawn pixel.
    Media::LightSource light;
    light.type = 1;
    light.pos[2] = -1.0f;
    for (int c = 0; c < 3; ++c)
        light.col[c] = kLight;
    light.col[3] = 1.0f;
    frame.lights = {light};
    {
        LightingConstants values;
        values.lightNum = int32_t(frame.lights.size());
        std::copy(frame.lights.begin(), frame.lights.end(), values.source);
        for (float& a : values.ambient)
            a = kAmbient;
        Media::ConstantBufferCommon constants(sizeof values);
        constants.update(&values);
        Media::VertexShader vertexShader;
        vertexShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DVertex[6]);
        Media::PixelShader pixelShader;
        pixelShader.loadEmbedded(Shader::ShaderSetNames::kDraw3DPixel[3]);
        auto& context = service().context();
        auto lock = context.lock();
        // Position and the ray towards the viewer at each corner.
        const Vertex screen[4] = {{-1, -1, 0, 0, 0, -1, 0, 0, 0, 0}, {-1, 1, 0, 0, 0, -1, 0, 0, 0, 0},
            {1, -1, 0, 0, 0, -1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, -1, 0, 0, 0, 0}};
        context.setConstantBuffer(0, &constants.get());
        context.setTexture(0, frame.getWorkBufferFloatA().getTexture());
        context.setTexture(1, frame.getWorkBufferR32A().getTexture());
        for (uint32_t slot = 2; slot < 10; ++slot)
            context.setTexture(slot, frameCopy.getTexture());
        bindSampler(7);
        service().setRenderBufferTarget(frame);
        service().bindBlendState(blendState(11), nullptr);
        service().bindVertexShader(&vertexShader);
        service().bindPixelShader(&pixelShader);
        // The lighting pass is told the kinds of its lights: one directional light.
        context.setPixelConstant(1);
        context.setVertices(screen, 4, sizeof(Vertex), Platform::GpuTopology::TriangleStrip);
        context.draw(4);
        context.setPixelConstant(0);
        for (uint32_t slot = 0; slot < 10; ++slot)
            context.setTexture(slot, nullptr);
        service().unbindRenderTarget();
    }

    auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA16F, kFrame, kFrame);
    frame.readBackInto(image->data(), uint32_t(image->pitch()));
    const auto pixels = FloatImage::fromWorking(*image);

    auto lit = [](const Texel& c, Vec3 normal) {
        const float f = lightFactor(turned(normal));
        return GpuTest::Pixel{c[0] * f, c[1] * f, c[2] * f, c[3]};
    };
    const GpuTest::Pixel front = lit(kRed, {0, 0, -1}), side = lit(kPaint, {1, 0, 0}), empty{0, 0, 0, 0};
    const struct {
        Vec3 point; // on the model, y downward as loaded
        GpuTest::Pixel expected;
    } kFaces[] = {
        {{0, 0, -0.5f}, front},
        {{-0.35f, -0.35f, -0.5f}, front},
        // Where the red face lies over the blue one drawn after it.
        {{0.3f, 0.3f, -0.5f}, front},
        {{0.4f, -0.2f, -0.5f}, front},
        {{0.5f, 0, 0}, side},
        {{0.5f, -0.3f, 0.3f}, side},
        {{0.5f, 0.35f, -0.3f}, side},
        {{0, 0.7f, 0}, empty},
        {{0.9f, 0, 0}, empty},
        {{-0.75f, -0.6f, 0}, empty},
    };
    for (const auto& face : kFaces) {
        const auto [x, y] = pixelOf(face.point, 100.0f * scale);
        EXPECT_TRUE(near(pixels.at(x, y), face.expected, 4.0f / 1024.0f))
            << "at (" << x << ", " << y << ") for the model point " << face.point.x << ", " << face.point.y << ", "
            << face.point.z;
    }
}
