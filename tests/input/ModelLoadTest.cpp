// モデルファイル: the model cache's key and its two loads of one file, the display name and
// the requests.
#include <fstream>

#include "InputTestSupport.h"
#include "cache/CacheService.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/object/ModelLoad.h"

namespace {

using Effect::EffectRequest;
using Effect::ModelLoad;

// Writes small OBJ files into the scratch folder and drives a model effect with them through its
// items, its requests and its picture call. The file item and a flag together make the cache key:
// the bare path, or the path behind a "*" when the flag is on. The model cache is then asked with
// that key, so one file can have two loads.
class ModelLoadTest : public InputTest::Fixture {
protected:
    std::u16string writeModel(const std::string& name)
    {
        // One triangle at z = 0 with its normal along +z, so a flip of depth shows in the sign of
        // nz. The temporary stream closes at the end of the statement, so the file is complete
        // before its path is handed out.
        std::ofstream(folder / name) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";
        return path(name);
    }
    // The casts here and below are unchecked: they hold only while the file item comes first and
    // the flag second.
    static Effect::EffectItemFile& file(ModelLoad& model) { return *static_cast<Effect::EffectItemFile*>(model.items[0]); }
    static bool& adjust(ModelLoad& model) { return static_cast<Effect::EffectItemCheck*>(model.items[1])->value; }
};

TEST_F(ModelLoadTest, TheAdjustedLoadIsCachedApartAndBothStay)
{
    auto model = create<ModelLoad>(u"モデルファイル");
    const std::u16string path = writeModel("tri.obj");
    file(*model).setFilePath(path);
    EXPECT_EQ(model->getCacheKey().name, path);
    adjust(*model) = true;
    EXPECT_EQ(model->getCacheKey().name, u"*" + path);

    auto& cache = Cache::CacheService::get()->getModelCache();
    adjust(*model) = false;
    const auto plain = cache.getModel(model->getCacheKey());
    adjust(*model) = true;
    const auto mirrored = cache.getModel(model->getCacheKey());
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_NE(plain, mirrored);
    // The mirrored load flips depth: the normal turns round.
    EXPECT_FLOAT_EQ(plain->parts.at(0).vertices.at(0).nz, -mirrored->parts.at(0).vertices.at(0).nz);
    // Switching back finds both loads still there: nothing is read again.
    adjust(*model) = false;
    EXPECT_EQ(cache.getModel(model->getCacheKey()), plain);
    adjust(*model) = true;
    EXPECT_EQ(cache.getModel(model->getCacheKey()), mirrored);
}

TEST_F(ModelLoadTest, NameRequestsAndFilesItAccepts)
{
    auto model = create<ModelLoad>(u"モデルファイル");
    EXPECT_EQ(model->getDisplayName(), u"モデルファイル");
    const std::u16string path = writeModel("ship.obj");
    EffectRequest setFile;
    setFile.code = EffectRequest::kSetFile;
    // The request carries the string's address as an integer, so path must outlive the onRequest
    // call.
    setFile.argument = reinterpret_cast<intptr_t>(&path);
    EXPECT_TRUE(model->onRequest(setFile));
    EXPECT_EQ(file(*model).path, path);
    EXPECT_EQ(model->getDisplayName(), u"ship.obj");
    EffectRequest info;
    info.code = EffectRequest::kMediaInformation;
    EXPECT_TRUE(model->onRequest(info));
    EffectRequest other;
    other.code = EffectRequest::kItemChanged;
    EXPECT_FALSE(model->onRequest(other));

    EXPECT_TRUE(model->acceptsFile(u"/models/a.obj"));
    EXPECT_FALSE(model->acceptsFile(u"/models/a.mtl"));
    EXPECT_FALSE(model->acceptsFile(u"/models/a.png"));
}

TEST_F(ModelLoadTest, AnEmptyOrUnreadableFileGivesNoPicture)
{
    auto model = create<ModelLoad>(u"モデルファイル");
    std::unique_ptr<Media::ResourceBuffer> out;
    model->inputVideo(out, at(0));
    EXPECT_EQ(out, nullptr);
    // The face names vertices 1 to 3, but the file has no v lines for them to point at.
    std::ofstream(folder / "bad.obj") << "f 1/1/1 2/2/2 3/3/3\n";
    file(*model).setFilePath(path("bad.obj"));
    model->inputVideo(out, at(0));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(file(*model).path, path("bad.obj")) << "the path is kept";
}

} // namespace
