// The movie input's rows in the settings pane as start-up binds them: the playback position
// in frames while "DisplayPositionByFrame" is on, and the "YUVの設定" icon on the file row
// of a file with YUY2 frames.
#include <gtest/gtest.h>

#include "cache/CacheService.h"
#include "component/EffectItemFileControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "component/TimelineFixture.h"
#include "app/FakeMovieMedia.h"
#include "effect/object/MovieLoad.h"

namespace {

class SettingMovieRows : public TimelineTest::TimelineFixture {
protected:
    static Component::SettingComponent& settings() { return *System::Singleton<Component::SettingComponent>::get(); }
    template <class Row>
    static Row* rowOf(std::u16string_view name)
    {
        for (const auto& block : settings().blockList())
            for (const auto& c : block->controls)
                if (auto* r = dynamic_cast<Row*>(c.get()); r && r->getItem() && r->getItem()->name == name)
                    return r;
        return nullptr;
    }
    static Effect::MovieLoad& movie(bool yuy2) { return TestSupport::fakeMovieMedia(at(0), yuy2); }
    static void rebuild()
    {
        settings().clearBlocks();
        settings().onObjectChanged(at(0));
    }
};

TEST_F(SettingMovieRows, PositionInFramesAndTheYuvIcon)
{
    std::string project = TestSupport::sceneHeader(640, 360);
    project += TestSupport::object(0, 0, 0, 299, {"動画ファイル", "標準描画"});
    runProject(project, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        auto& m = movie(true);
        const int32_t byFrame = settings().displayPositionByFrame;
        settings().displayPositionByFrame = 1;
        rebuild();
        auto* position = rowOf<Component::EffectItemNumberControl>(u"再生位置");
        ASSERT_TRUE(position);
        // 0 s is the first frame, shown as 1; frame 31 is one second in.
        EXPECT_DOUBLE_EQ(position->startSlider().getValue(), 1.0);
        position->startSlider().beginInteraction();
        position->startSlider().setValue(31);
        position->startSlider().changeRaw(int64_t(position->startSlider().raw));
        position->startSlider().changeRaw(int64_t(position->startSlider().raw) + 30);
        position->startSlider().endInteraction();
        EXPECT_NEAR(m.positionItem->values.at(0) / double(m.positionItem->denominator), 2.0, 1e-9);

        auto* file = rowOf<Component::EffectItemFileControl>(u"ファイル");
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->headerButton().glyph);
        EXPECT_EQ(file->headerButton().glyphToolTip, u"YUVの設定");

        // Seconds again with the option off; no icon for other frames.
        settings().displayPositionByFrame = 0;
        movie(false);
        rebuild();
        EXPECT_DOUBLE_EQ(rowOf<Component::EffectItemNumberControl>(u"再生位置")->startSlider().getValue(), 2.0);
        EXPECT_FALSE(rowOf<Component::EffectItemFileControl>(u"ファイル")->headerButton().glyph);
        settings().displayPositionByFrame = byFrame;
    });
}

} // namespace
