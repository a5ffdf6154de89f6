/*
 * Writes small OBJ models and their material libraries into a temporary folder, loads them through
 * ModelLoaderObj and compares parts, vertices, colours and texture paths with values worked out by
 * hand. Most loads go through loadText, which calls the throwing loader; the static load is
 * checked beside it, where a failure shows as a null pointer instead. Further cases cover textures
 * dropped with a warning, names that lead to pipes, devices or directories, and malformed or
 * oversized text that must end in a telling error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "../system/LogCapture.h"
#include "MediaTestSupport.h"
#include "media/ModelLoaderObj.h"
#include "system/Text.h"

namespace {

using Media::ModelBuffer;
using Media::ModelLoaderObj;
using MediaTest::TempFolder;
using MediaTest::wide;

// Lets the loader's exceptions through to the caller. The obj text must itself name the library
// with "mtllib model.mtl", as the callers that pass mtl do.
std::shared_ptr<ModelBuffer> loadText(const TempFolder& folder, const std::string& obj, const std::string& mtl = {},
    bool mirror = false)
{
    MediaTest::writeFile(folder / "model.obj", obj);
    // An empty mtl writes nothing but also removes nothing, so a model.mtl from an earlier call in
    // the same folder stays.
    if (!mtl.empty())
        MediaTest::writeFile(folder / "model.mtl", mtl);
    ModelLoaderObj loader;
    return loader.loadFromFile(wide(folder / "model.obj"), mirror);
}

// Puts a carriage return before each newline. The input must have bare newlines, since a pair
// already there would gain a second carriage return.
std::string crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Face corners are v/vt/vn numbers counted from 1. The six quads share eight positions and four
// texture corners and have one normal for each side.
const char* const kCube = R"(# a unit cube with one textured material
mtllib model.mtl
o cube
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
vn 0 0 -1
vn 0 1 0
vn 0 -1 0
vn 1 0 0
vn -1 0 0
usemtl wood
s off
f 1/1/1 2/2/1 3/3/1 4/4/1
f 6/1/2 5/2/2 8/3/2 7/4/2
f 4/1/3 3/2/3 7/3/3 8/4/3
f 5/1/4 6/2/4 2/3/4 1/4/4
f 2/1/5 6/2/5 7/3/5 3/4/5
f 5/1/6 1/2/6 4/3/6 8/4/6
)";

// The two options before the file name take three numbers apiece and have to be skipped to reach
// it. The backslash must come out as a folder separator, because the test expects
// textures/wood.png.
const char* const kCubeMaterial = R"(newmtl wood
Ka 1 1 1
Kd 0.8 0.6 0.4
d 0.5
map_Kd -s 1 1 1 -o 0 0 textures\wood.png
)";

TEST(ModelLoaderObjTest, TexturedCubeLoadsWithCrLfLinesAndARelativeTexture)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "textures");
    // The file has to exist: a texture that cannot be found is dropped with a warning, which would
    // leave textureFile empty.
    MediaTest::writeFile(folder / "textures/wood.png", "not decoded here");
    for (bool windowsLines : {false, true}) {
        auto model = loadText(folder, windowsLines ? crlf(kCube) : kCube, windowsLines ? crlf(kCubeMaterial) : kCubeMaterial);
        ASSERT_EQ(model->parts.size(), 1u);
        const Media::ModelPart& part = model->parts[0];
        EXPECT_EQ(part.vertices.size(), 36u); // 6 quads, 2 triangles each
        EXPECT_EQ(part.textureFile, wide(folder / "textures/wood.png"));
        EXPECT_FLOAT_EQ(part.color[0], 0.8f);
        EXPECT_FLOAT_EQ(part.color[1], 0.6f);
        EXPECT_FLOAT_EQ(part.color[2], 0.4f);
        EXPECT_FLOAT_EQ(part.color[3], 0.5f);
        EXPECT_EQ(part.scale[0], 100.0f);
        EXPECT_EQ(part.samplerState, 2);
        // Third corner of the first triangle: v 3, vt 3, vn 1, with y turned downward.
        const Media::ModelVertex& v = part.vertices[2];
        EXPECT_EQ(v.x, 0.5f);
        EXPECT_EQ(v.y, -0.5f);
        EXPECT_EQ(v.z, 0.5f);
        // vt 3 is (1, 1). Without mirroring v passes through as it is; a flip would make it 1 - 1
        // = 0.
        EXPECT_EQ(v.u, 1.0f);
        EXPECT_EQ(v.v, 1.0f);
        EXPECT_EQ(v.nz, 1.0f);
    }
    // The static entry gives the same model, and nothing for other extensions.
    EXPECT_NE(ModelLoaderObj::load(wide(folder / "model.obj"), false), nullptr);
    EXPECT_EQ(ModelLoaderObj::load(wide(folder / "model.mtl"), false), nullptr);
    // The end of the name decides, in upper or lower case; a folder called a.obj does not make its
    // contents a model.
    EXPECT_TRUE(ModelLoaderObj::isObjFile(u"a/B.OBJ"));
    EXPECT_FALSE(ModelLoaderObj::isObjFile(u"a.obj/b"));
}

TEST(ModelLoaderObjTest, FacesPartsAndMirroring)
{
    TempFolder folder;
    // The x values 1, 4, 7 and 10 differ by point, so x alone tells which corner a vertex came
    // from.
    const std::string points = "v 1 2 3\nv 4 5 6\nv 7 8 9\nv 10 11 12\nvt 0.25 0.75\nvn 0 1 0\n";
    // A quad with empty texture fields is a fan of two triangles with uv (0, 0); tabs
    // separate tokens like spaces.
    auto quad = loadText(folder, points + "f 1//1\t2//1 3//1   4//1\n");
    ASSERT_EQ(quad->parts.size(), 1u);
    const auto& vertices = quad->parts[0].vertices;
    ASSERT_EQ(vertices.size(), 6u);
    // Corners 1 2 3 4 are split around the first into (1, 2, 3) and (1, 3, 4), which gives these x
    // values.
    const float expectX[] = {1, 4, 7, 1, 7, 10};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(vertices[i].x, expectX[i]) << i;
        EXPECT_EQ(vertices[i].u, 0.0f);
        EXPECT_EQ(vertices[i].v, 0.0f);
    }
    EXPECT_EQ(vertices[0].y, -2.0f);
    EXPECT_EQ(vertices[0].ny, -1.0f);
    EXPECT_EQ(quad->parts[0].color[0], 0.5f); // no material: grey

    // Mirrored: reversed order, depth and v flipped, winding kept.
    auto mirrored = loadText(folder, points + "f 1/1/1 2/1/1 3/1/1\n", {}, true);
    const auto& m = mirrored->parts[0].vertices;
    ASSERT_EQ(m.size(), 3u);
    // The first corner of the face now comes last, and (1, 2, 3) has turned into (1, -2, -3).
    EXPECT_EQ(m[2].x, 1.0f);
    EXPECT_EQ(m[2].y, -2.0f);
    EXPECT_EQ(m[2].z, -3.0f);
    EXPECT_EQ(m[0].x, 7.0f);
    // The file's 0.75 is flipped to 1 - 0.75 = 0.25.
    EXPECT_EQ(m[0].v, 0.25f);
    EXPECT_EQ(m[0].ny, -1.0f);
    // Negative zero compares equal to zero, so this accepts either sign.
    EXPECT_EQ(m[0].nz, -0.0f);

    // usemtl a, g before any face (same part), faces, usemtl b, faces, g, faces: three parts.
    const std::string materials = "newmtl a\nKd 1 0 0\nTr 0.25\nnewmtl b\nKd 0 1 0\nd 0.25\n";
    auto parts = loadText(folder,
        "mtllib model.mtl\n" + points +
            "usemtl a\ng first\nf 1//1 2//1 3//1\nusemtl b\nf 1//1 2//1 3//1\ng second\nf 2//1 3//1 4//1\n",
        materials);
    ASSERT_EQ(parts->parts.size(), 3u);
    EXPECT_EQ(parts->parts[0].color[0], 1.0f);
    EXPECT_FLOAT_EQ(parts->parts[0].color[3], 0.75f);
    EXPECT_EQ(parts->parts[1].color[1], 1.0f);
    EXPECT_FLOAT_EQ(parts->parts[1].color[3], 0.25f);
    // A group that follows faces starts a new part with the default grey and full alpha; material
    // b is not carried over into it.
    EXPECT_EQ(parts->parts[2].color[0], 0.5f);
    EXPECT_EQ(parts->parts[2].color[3], 1.0f);
    EXPECT_EQ(parts->parts[2].vertices.size(), 3u);
}

TEST(ModelLoaderObjTest, UnusableTexturesWarnAndTheModelStillLoads)
{
    TempFolder folder;
    MediaTest::writeFile(folder / "notes.txt", "text");
    const std::string obj = "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nusemtl m\nf 1//1 2//1 3//1\n";
    for (const char* texture : {"missing.png", "notes.txt"}) {
        // Made anew for each texture, so the count below covers a single load.
        LogCapture log;
        auto model = loadText(folder, obj, std::string("newmtl m\nmap_Kd ") + texture + "\n");
        ASSERT_EQ(model->parts.size(), 1u);
        EXPECT_TRUE(model->parts[0].textureFile.empty());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].type, &System::Log::WARN);
        EXPECT_EQ(log.lines[0].text, "map file not available : " + (folder / texture));
    }
    // An input service that opens more extensions lets them through.
    ModelLoaderObj::setTextureExtensionCheck([](const std::u16string& extension) { return extension == u"txt"; });
    auto model = loadText(folder, obj, "newmtl m\nmap_Kd notes.txt\n");
    // The check is static and would stay in force for later loads, so it is put back here.
    ModelLoaderObj::setTextureExtensionCheck({});
    EXPECT_EQ(model->parts[0].textureFile, wide(folder / "notes.txt"));
}

// Names inside a model may point anywhere: a FIFO would block the load for ever and a
// device would never end, so only regular files of a sane size are read.
TEST(ModelLoaderObjTest, NamesInsideTheModelReachOnlyRegularFiles)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe.mtl").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    // A sparse library far above any real one.
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the file is grown.
        std::ofstream(folder / "huge.mtl") << "newmtl m\n";
        std::filesystem::resize_file(folder / "huge.mtl", uint64_t(64) << 20);
    }
    // Going up from the root stays at the root, so 32 steps reach it from a folder of any lesser
    // depth, and dev/zero then names the device.
    std::string upwards;
    for (int i = 0; i < 32; ++i)
        upwards += "../";
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nusemtl m\nf 1//1 2//1 3//1\n";
    struct Case {
        std::string library;
        const char* reason;
    };
    const Case cases[] = {
        {"pipe.mtl", "pipe.mtl (not a regular file)"},
        {upwards + "dev/zero", "dev/zero (not a regular file)"},
        {".", "(Is a directory)"},
        {"huge.mtl", "huge.mtl (larger than the limit for this file)"},
    };
    for (const Case& c : cases) {
        try {
            loadText(folder, "mtllib " + c.library + "\n" + points);
            ADD_FAILURE() << "loaded: " << c.library;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("mtllib file read failed"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The model file itself.
    ModelLoaderObj loader;
    EXPECT_THROW(loader.loadFromFile(wide(folder / "pipe.mtl"), false), std::runtime_error);

    // A texture that is no regular file is not handed to the image reader.
    LogCapture log;
    auto model = loadText(folder, "mtllib model.mtl\n" + points, "newmtl m\nmap_Kd pipe.png\n");
    ASSERT_EQ(model->parts.size(), 1u);
    EXPECT_TRUE(model->parts[0].textureFile.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "map file not available : " + (folder / "pipe.png"));
}

TEST(ModelLoaderObjTest, MalformedFilesGiveClearErrors)
{
    TempFolder folder;
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    struct Case {
        std::string obj, mtl;
        const char* message; // and note, where it tells which value
    };
    // A corner needs a normal, so "1" and "1/1" are refused. The notes give the index after 1 is
    // taken off: 9 becomes 8, 0 becomes -1 and -1 becomes -2, so negative numbers are not counted
    // back from the end of the list.
    const Case cases[] = {
        {points + "f 1 2 3\n", "", "invalid face"},
        {points + "f 1/1 2/1 3/1\n", "", "invalid face"},
        {points + "f 1//1 2//1 9//1\n", "", "invalid vertex index\n\n[Note]\n8\n"},
        {points + "f -1//1 2//1 3//1\n", "", "invalid vertex index\n\n[Note]\n-2\n"},
        {points + "f 1/2/1 2/1/1 3/1/1\n", "", "invalid texture index\n\n[Note]\n1\n"},
        {points + "f 1//0 2//1 3//1\n", "", "invalid normal index\n\n[Note]\n-1\n"},
        {"v 1 x 3\n", "", "invalid number\n\n[Note]\nobj line 1: \"x\""},
        {points + "usemtl nowhere\nf 1//1 2//1 3//1\n", "", "material not found"},
        {"mtllib absent.mtl\n" + points, "", "mtllib file read failed"},
        {"mtllib model.mtl\n" + points, "newmtl m\nmap_Kd -bm 1 tex.png\n", "invalid map option"},
        {"mtllib model.mtl\n" + points, "Kd 1 1 1\n", "invalid material"},
        {"mtllib model.mtl\n" + points, "newmtl m\nKd 1 1\n", "invalid Kd params"},
        {"mtllib model.mtl\n" + points, "newmtl\n", "invalid newmtl params"},
        {points, "", "no model object"},
    };
    for (const Case& c : cases) {
        // loadText leaves an old library in place, so a case without one could otherwise meet that
        // of the case before. Removing a file that is not there is no error.
        std::filesystem::remove(folder / "model.mtl");
        try {
            loadText(folder, c.obj, c.mtl);
            ADD_FAILURE() << "loaded: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Loads the files loadText has just written once more: the static entry answers the same
        // fault with a null pointer.
        EXPECT_EQ(ModelLoaderObj::load(wide(folder / "model.obj"), false), nullptr) << c.message;
    }
    ModelLoaderObj loader;
    EXPECT_THROW(loader.loadFromFile(wide(folder / "absent.obj"), false), std::runtime_error);

    // A file well within its size limit whose faces or vertices would take far more memory:
    // one face of 2^22 + 2 corners (2^22 + 1 triangles), and 2^22 + 1 positions.
    std::string fan = points + "f";
    // Adds 4,194,307 corners. A fan of n corners has n - 2 triangles, here 4,194,305, one above
    // the number the error has to name.
    for (int i = 0; i < (1 << 22) + 3; ++i)
        fan += " 1//1";
    std::string many;
    // The bound is included, so this writes 4,194,305 positions, again one above that number.
    for (int i = 0; i <= 1 << 22; ++i)
        many += "v 0 0 0\n";
    // Pointers avoid copying the texts, which run to about 21 and 34 million bytes.
    for (const std::string* text : {&fan, &many}) {
        try {
            loadText(folder, *text, "");
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("model too large"), std::string::npos) << what;
            EXPECT_NE(what.find("4194304"), std::string::npos) << what;
            EXPECT_NE(what.find("model.obj"), std::string::npos) << what;
        }
    }
}

} // namespace
