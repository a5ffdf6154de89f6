// A camera scope's depth order is taken from the matrices its camera and groups compute in
// their own tasks, so the walk waits for those tasks before it sorts.
#include "render/RenderTestSupport.h"

namespace {

using namespace RenderTest;
using Strings = std::vector<std::string>;

// Runs the queued control tasks only when the walk waits, as a busy object thread would:
// each camera scope gets a view-projection that turns depth around.
class LaggingWorker : public RecordingVideoWorker {
public:
    void waitForQueued() override
    {
        for (; ran < tasks.size(); ++ran)
            if (tasks[ran].kind == "control" && tasks[ran].section.openingScope) {
                auto& scope = *tasks[ran].section.openingScope;
                scope.viewProjection = Render::RowMatrix::scaling(1, 1, -1);
                scope.hasViewProjection = true;
            }
    }
    size_t ran = 0;
};

TEST(CameraDepthOrder, TheKeysUseTheCameraOfThisFrame)
{
    CallLog::get().take();
    SceneBuilder b;
    b.add(0, 0, 99, {control(u"カメラ制御", "cam", 0)});
    auto nearOut = output("near.out");
    nearOut->viewZ = 100;
    auto farOut = output("far.out");
    farOut->viewZ = 500;
    b.add(1, 0, 99, {input("near"), nearOut});
    b.add(2, 0, 99, {input("far"), farOut});
    LaggingWorker worker;
    Render::VideoWalkArgs args;
    args.scene = &b.build();
    Render::SceneWalk::video(worker, args);
    // With z turned around, the nearer object has the larger key and goes first.
    EXPECT_EQ(worker.order(), (Strings{"start", "control:cam", "object:near", "object:far", "control:cam", "end"}));
}

} // namespace
