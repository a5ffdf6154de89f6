// The preview's handles inside the program's own start-up: the focused object's handles are
// drawn over the picture and dragged with the mouse on the main window; a drag is one undo
// step and changes the saved project only where the dragged values are.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "LanguageFileInUse.h"
#include "anchor/AnchorControl.h"
#include "app/ProjectText.h"
#include "app/TrustedScript.h"
#include "component/LevelMeterControl.h"
#include "component/PreviewAnchorBinding.h"
#include "component/PreviewEditComponent.h"
#include "component/SettingComponent.h"
#include "component/TimelineFixture.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "platform/draw/Canvas.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/TopWindow.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/Logger.h"
#include "system/FileName.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace {

namespace fs = std::filesystem;
using Component::PreviewEditComponent;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        out.push_back(line);
    return out;
}

class PreviewHandles : public TimelineTest::TimelineFixture {
protected:
    static PreviewEditComponent& preview() { return *System::Singleton<PreviewEditComponent>::get(); }
    static Anchor::AnchorControl& handles() { return Component::PreviewAnchorBinding::get()->control(); }
    static Component::PreviewVideoControl& video() { return preview().picture().video(); }
    static Platform::Canvas& backBuffer() { return Window::WindowService::get()->mainWindowHandle()->backBuffer(); }

    // A mouse event at a point of the picture control.
    static void pictureMouse(QEvent::Type type, float x, float y, Qt::MouseButtons buttons, Qt::MouseButton button,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouseOn(video(), type, x, y, buttons, button, modifiers);
    }
    // Presses at a point of the picture, moves by (dx, dy) in two steps and releases.
    static void dragOnPicture(float x, float y, float dx, float dy)
    {
        Window::WindowMouseService::get()->lastPressPoint = -1;
        pictureMouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
        pictureMouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        pictureMouse(QEvent::MouseMove, x + dx / 2, y + dy / 2, Qt::LeftButton, Qt::NoButton);
        pictureMouse(QEvent::MouseMove, x + dx, y + dy, Qt::LeftButton, Qt::NoButton);
        pictureMouse(QEvent::MouseButtonRelease, x + dx, y + dy, Qt::NoButton, Qt::LeftButton);
        settle();
    }
    static void ctrlZ()
    {
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &ctrl);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(widget(), &up);
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &ctrlUp);
    }
    // Lets every render requested so far arrive.
    static void settleRenders()
    {
        Render::RenderService::get()->videoWorker().frameWorker().waitAll();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The handle of an effect of the object with this section code, or none.
    static const Anchor::AnchorItem* handleOf(const Edit::ObjectRef& object, size_t effect, int32_t code)
    {
        for (const Anchor::AnchorItem& item : handles().anchorList().items)
            if (item.object == object && item.effect == object->effects.at(effect) && item.sectionCode == code
                && !item.screenPoints.empty())
                return &item;
        return nullptr;
    }
    // Frame pixels per picture pixel along x.
    static float frameScale()
    {
        const auto& r = video().pictureRect;
        return 640.0f / (r.right - r.left);
    }
    std::string savedProject()
    {
        const auto path = folder / "saved.tvp2";
        EXPECT_TRUE(Edit::EditService::get()->saveProject(System::Utf8ToWide(path.string()), true));
        return readAll(path);
    }
    // The lines of b that differ from a (both the same length), else every line of b.
    static std::vector<std::string> changedLines(const std::string& a, const std::string& b)
    {
        const auto la = lines(a), lb = lines(b);
        if (la.size() != lb.size())
            return lb;
        std::vector<std::string> changed;
        for (size_t i = 0; i < la.size(); ++i)
            if (la[i] != lb[i])
                changed.push_back(lb[i]);
        return changed;
    }
};

TEST_F(PreviewHandles, DraggingTheFocusedFigureMovesItInOneUndoStep)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
            + object(1, 1, 0, 29, {"図形\n図形の種類=円\nサイズ=40", "標準描画\nX=-200\nY=100"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(0);
            edit.setFocusObject(a);
            ASSERT_TRUE(waitFor([&] { return handleOf(a, 1, Anchor::Code::kWholeObject) != nullptr; }))
                << "the focused object's centre handle reaches the picture";
            settleRenders();
            const std::string before = savedProject();

            // The centre handle sits on the object's position: the centre of the picture.
            const Anchor::AnchorItem* centre = handleOf(a, 1, Anchor::Code::kWholeObject);
            ASSERT_NE(centre, nullptr);
            const auto& r = video().pictureRect;
            const Anchor::Point2 p = centre->centre;
            EXPECT_NEAR(p.x, (r.left + r.right) / 2, 1.0f);
            EXPECT_NEAR(p.y, (r.top + r.bottom) / 2, 1.0f);

            // Dragged 60 picture pixels right and 30 down: X and Y follow in frame pixels.
            const float scale = frameScale();
            dragOnPicture(p.x, p.y, 60, 30);
            EXPECT_EQ(handles().dragMode(), 0);
            const auto x = a->effects.at(1)->findItem(u"X"), y = a->effects.at(1)->findItem(u"Y");
            ASSERT_TRUE(x && y);
            const double movedX = std::stod(x->toString());
            const double movedY = std::stod(y->toString());
            EXPECT_NEAR(movedX, 60 * scale, 0.6);
            EXPECT_NEAR(movedY, 30 * scale, 0.6);

            // The saved file changes in X and Y of A's output alone.
            const std::vector<std::string> changed = changedLines(before, savedProject());
            ASSERT_EQ(changed.size(), 2u) << (changed.empty() ? std::string() : changed[0]);
            EXPECT_EQ(changed[0].rfind("X=", 0), 0u) << changed[0];
            EXPECT_EQ(changed[1].rfind("Y=", 0), 0u) << changed[1];

            // One undo step brings back exactly the file before the drag.
            settleRenders();
            ctrlZ();
            EXPECT_TRUE(logHas("Undo: 1"));
            EXPECT_EQ(savedProject(), before);

            // After the undo the handle is back at the centre and the other object is untouched.
            EXPECT_TRUE(waitFor([&] {
                const Anchor::AnchorItem* h = handleOf(a, 1, Anchor::Code::kWholeObject);
                return h && std::abs(h->centre.x - (r.left + r.right) / 2) < 1.0f;
            }));

            // A right click on the other object's handle selects it for the menu.
            const Edit::ObjectRef b = at(1);
            settleRenders();
            const Anchor::AnchorItem* other = handleOf(b, 1, Anchor::Code::kWholeObject);
            ASSERT_NE(other, nullptr);
            ASSERT_FALSE(b->selected);
            const auto& pane = preview().clientRect;
            preview().onContextMenu(int(video().fullRect.x + other->centre.x) - pane.x,
                int(video().fullRect.y + other->centre.y) - pane.y);
            EXPECT_TRUE(b->selected);
        });
}

TEST_F(PreviewHandles, TheXYGridIsDrawnOverThePicture)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"}),
        [&] {
            scene().gridWidth = 200;
            scene().gridHeight = 200;
            scene().gridX = {-40};
            scene().gridY = {};
            Edit::EditCommand::setGridXY(true);
            const auto gridLines = [] {
                std::vector<const Anchor::AnchorItem*> found;
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.kind == Anchor::kGridLine)
                        found.push_back(&item);
                return found;
            };
            ASSERT_TRUE(waitFor([&] { return !gridLines().empty(); }));
            settleRenders();
            // Vertical at 0 and +-200 px (320 px half width), horizontal at 0 only (200 > 180),
            // and the extra axis 40 px from the right edge.
            std::vector<float> xs, ys;
            for (const Anchor::AnchorItem* line : gridLines()) {
                ASSERT_EQ(line->points.size(), 2u);
                if (line->points[0].x == line->points[1].x)
                    xs.push_back(line->points[0].x);
                else
                    ys.push_back(line->points[0].y);
            }
            std::sort(xs.begin(), xs.end());
            ASSERT_EQ(xs.size(), 4u);
            EXPECT_FLOAT_EQ(xs[0], -0.625f);
            EXPECT_FLOAT_EQ(xs[1], 0.0f);
            EXPECT_FLOAT_EQ(xs[2], 0.625f);
            EXPECT_FLOAT_EQ(xs[3], 0.875f);
            EXPECT_EQ(ys, std::vector<float>{0.0f});

            // The centre line shows on the black frame above the square; beside it the frame stays black.
            preview().drawPicture();
            const auto& v = video();
            const auto& r = v.pictureRect;
            const int column = v.fullRect.x + int((r.left + r.right) / 2);
            const int row = v.fullRect.y + int(r.top + (r.bottom - r.top) * 0.1f);
            const auto brightness = [&](int x) {
                float best = 0;
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto c = backBuffer().pixel(x + dx, row);
                    best = std::max(best, c.r + c.g + c.b);
                }
                return best;
            };
            EXPECT_GT(brightness(column), 0.3f);
            EXPECT_LT(brightness(column + 20), 0.05f);
            Edit::EditCommand::setGridXY(false);
        });
}

} // namespace

namespace {

TEST_F(PreviewHandles, PartFilterMovesItsMaskWithItsHandle)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=100", "標準描画"})
            + object(1, 1, 0, 29, {"部分フィルタ\nマスクの種類=四角形\nサイズ=60\nX=-100\nY=50"})
            + object(2, 2, 0, 29, {"部分フィルタ\nマスクの種類=背景"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef part = at(1), whole = at(2);
            edit.setFocusObject(whole);
            settleRenders();
            EXPECT_EQ(handleOf(whole, 0, Anchor::Code::kWholeObject), nullptr) << "the background mask has no handle";

            edit.setFocusObject(part);
            ASSERT_TRUE(waitFor([&] { return handleOf(part, 0, Anchor::Code::kWholeObject) != nullptr; }));
            settleRenders();
            const Anchor::AnchorItem* handle = handleOf(part, 0, Anchor::Code::kWholeObject);
            ASSERT_NE(handle, nullptr);
            // The handle stands on the mask's position, 100 px left of and 50 px below the centre.
            const auto& r = video().pictureRect;
            const float scale = frameScale();
            const Anchor::Point2 p = handle->centre;
            EXPECT_NEAR(p.x, (r.left + r.right) / 2 - 100 / scale, 1.0f);
            EXPECT_NEAR(p.y, (r.top + r.bottom) / 2 + 50 / scale, 1.0f);

            dragOnPicture(p.x, p.y, -40, 0);
            const auto* x = part->effects.at(0)->findItem(u"X");
            const auto* y = part->effects.at(0)->findItem(u"Y");
            EXPECT_NEAR(std::stod(x->toString()), -100 - 40 * scale, 1.0);
            EXPECT_EQ(std::stod(y->toString()), 50.0);
            ctrlZ();
            EXPECT_EQ(std::stod(x->toString()), -100.0);

            // Arrow keys while the button is held nudge the drag by one pixel each.
            settleRenders();
            const Anchor::Point2 q = handleOf(part, 0, Anchor::Code::kWholeObject)->centre;
            Window::WindowMouseService::get()->lastPressPoint = -1;
            pictureMouse(QEvent::MouseMove, q.x, q.y, Qt::NoButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonPress, q.x, q.y, Qt::LeftButton, Qt::LeftButton);
            for (int i = 0; i < 3; ++i) {
                QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                QCoreApplication::sendEvent(widget(), &right);
                QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                QCoreApplication::sendEvent(widget(), &up);
            }
            pictureMouse(QEvent::MouseButtonRelease, q.x, q.y, Qt::NoButton, Qt::LeftButton);
            EXPECT_NEAR(std::stod(x->toString()), -100 + 3 * scale, 1.0);
            EXPECT_EQ(scene().cursorFrame, 0) << "the arrows went to the drag, not to the frame keys";
        });
}

TEST_F(PreviewHandles, ClippingHandlesSitOnTheEdgeMiddlesAndDragTheirMargins)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=100", "標準描画", "クリッピング\n上=10"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(0);
            // The clipping filter's handles by the margin they drag: 左, 上, 右, 下.
            const auto clipHandles = [&] {
                std::array<const Anchor::AnchorItem*, 4> found{};
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.object == a && item.effect == a->effects.at(2) && item.tag < 4
                        && !item.screenPoints.empty())
                        found[item.tag] = &item;
                return found;
            };
            const auto allFound = [&] {
                const auto h = clipHandles();
                return std::all_of(h.begin(), h.end(), [](const Anchor::AnchorItem* i) { return i != nullptr; });
            };
            settleRenders();
            EXPECT_FALSE(allFound()) << "no handles while the object is not the focused one";
            edit.setFocusObject(a);
            ASSERT_TRUE(waitFor(allFound)) << "the focused object's clipping handles reach the picture";
            settleRenders();
            auto h = clipHandles();
            ASSERT_TRUE(allFound());
            EXPECT_EQ(h[0]->kind, Anchor::kPoint10);
            // On the middles of the cut picture's edges: 100 wide, 90 high.
            const auto& r = video().pictureRect;
            const float scale = frameScale();
            const float cx = (r.left + r.right) / 2;
            EXPECT_NEAR(h[0]->centre.x, cx - 50 / scale, 1.0f);
            EXPECT_NEAR(h[2]->centre.x, cx + 50 / scale, 1.0f);
            EXPECT_NEAR(h[1]->centre.x, cx, 1.0f);
            EXPECT_NEAR(h[3]->centre.y - h[1]->centre.y, 90 / scale, 1.0f);
            EXPECT_NEAR(h[0]->centre.y, (h[1]->centre.y + h[3]->centre.y) / 2, 1.0f);

            // 左 dragged 20 picture pixels right grows the left margin; 右 stays.
            auto& clip = *a->effects.at(2);
            dragOnPicture(h[0]->centre.x, h[0]->centre.y, 20, 0);
            EXPECT_NEAR(std::stod(clip.findItem(u"左")->toString()), 20 * scale, 1.0);
            EXPECT_EQ(std::stod(clip.findItem(u"右")->toString()), 0.0);
            EXPECT_EQ(std::stod(clip.findItem(u"上")->toString()), 10.0);
            // 下 dragged up grows the bottom margin.
            settleRenders();
            h = clipHandles();
            ASSERT_TRUE(allFound());
            dragOnPicture(h[3]->centre.x, h[3]->centre.y, 0, -10);
            EXPECT_NEAR(std::stod(clip.findItem(u"下")->toString()), 10 * scale, 1.0);
            ctrlZ();
            EXPECT_EQ(std::stod(clip.findItem(u"下")->toString()), 0.0);
        });
}

} // namespace

namespace {

using TestSupport::TrustedScript;

TEST_F(PreviewHandles, ScriptHandlesOfSetanchorDragTheirTracks)
{
    using TestSupport::object;
    TrustedScript script("Anchor.anm2",
        "--track0:PX,-1000,1000,0,1\n--track1:PY,-1000,1000,0,1\nobj.setanchor(\"track\", 0, \"line\")\n");
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画", "Anchor\nPX=100\nPY=-50"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(0);
            ASSERT_EQ(a->effects.size(), 3u) << "the script filter is registered";
            edit.setFocusObject(a);
            ASSERT_TRUE(waitFor([&] { return handleOf(a, 2, 0) != nullptr; })) << "the script's handle is drawn";
            settleRenders();
            const Anchor::AnchorItem* handle = handleOf(a, 2, 0);
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(handle->kind, Anchor::kPoint20);
            EXPECT_EQ(handle->flags & 0x800000u, 0x800000u);
            EXPECT_EQ(handle->name, "track");
            const auto& r = video().pictureRect;
            const float scale = frameScale();
            const Anchor::Point2 p = handle->centre;
            EXPECT_NEAR(p.x, (r.left + r.right) / 2 + 100 / scale, 1.0f);
            EXPECT_NEAR(p.y, (r.top + r.bottom) / 2 - 50 / scale, 1.0f);

            dragOnPicture(p.x, p.y, 30, 20);
            const auto* px = a->effects.at(2)->findItem(u"PX");
            const auto* py = a->effects.at(2)->findItem(u"PY");
            ASSERT_TRUE(px && py);
            EXPECT_NEAR(std::stod(px->toString()), 100 + 30 * scale, 1.0);
            EXPECT_NEAR(std::stod(py->toString()), -50 + 20 * scale, 1.0);
            // The object itself stays where it was.
            EXPECT_EQ(std::stod(a->effects.at(1)->findItem(u"X")->toString()), 0.0);
            ctrlZ();
            EXPECT_EQ(std::stod(px->toString()), 100.0);
            EXPECT_EQ(std::stod(py->toString()), -50.0);
        });
}

} // namespace

namespace {

TEST_F(PreviewHandles, TheMenuSettingsDialogsStoreWhatTheyConfirm)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"}),
        [&] {
            ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(R"([
                {"dialog": "グリッド(XY軸)の設定", "rows": {"横幅": "7"}},
                {"dialog": "グリッド(XY軸)の設定", "rows": {"横幅": "100", "縦幅": "90", "任意X軸": "100,word,200"}},
                {"dialog": "グリッド(カメラ制御)の設定", "rows": {"表示間隔": "50", "表示範囲": "2000"}},
                {"dialog": "音量レベルメーターの設定",
                 "rows": {"音量レベル(赤)のしきい値 [dB]": "-6", "音量レベル(黄)のしきい値 [dB]": "-30"}}
            ])"));
            // Later runs of this test program start from the installation's values again.
            auto& player = Render::RenderService::get()->moviePlayer();
            struct Restore {
                Setting::SettingService::Edit edit = Setting::SettingService::get()->edit();
                Render::MoviePlayer& player;
                int32_t red = player.levelMeterThresholdRed, yellow = player.levelMeterThresholdYellow;
                ~Restore()
                {
                    Setting::SettingService::get()->edit() = edit;
                    player.levelMeterThresholdRed = red;
                    player.levelMeterThresholdYellow = yellow;
                }
            } restore{Setting::SettingService::get()->edit(), player};
            std::vector<Window::MenuEntry> menu;
            preview().addWindowMenu(menu);
            const auto run = [&](const std::u16string& text) {
                const Window::MenuEntry* entry = menuEntry(menu, text);
                ASSERT_NE(entry, nullptr) << System::WideToUtf8(text);
                ASSERT_TRUE(entry->enabled);
                entry->action();
            };

            // A width below 8 is refused and the dialog stays for the next answer.
            run(u"グリッド(XY軸)の設定");
            EXPECT_TRUE(logHas("automation refused [グリッド(XY軸)の設定] 値が不正です (8 - 10000)"));
            EXPECT_EQ(scene().gridWidth, 100);
            EXPECT_EQ(scene().gridHeight, 90);
            // The extra axes stop at the first entry that is no number, for the scene and new scenes.
            EXPECT_EQ(scene().gridX, std::vector<int32_t>{100});
            auto& defaults = Setting::SettingService::get()->edit();
            EXPECT_EQ(defaults.gridX, u"100");
            EXPECT_EQ(defaults.gridWidth, 100);

            run(u"グリッド(カメラ制御)の設定");
            EXPECT_EQ(scene().gridStep, 50.0f);
            EXPECT_EQ(scene().gridRange, 2000.0f);
            EXPECT_EQ(defaults.gridStep, 50.0f);

            const int32_t redBefore = preview().levelMeter().redHeight;
            run(u"音量レベルメーターの設定");
            EXPECT_EQ(player.levelMeterThresholdRed, -6);
            EXPECT_EQ(player.levelMeterThresholdYellow, -30);
            // The meter is laid out again with the lower red mark.
            EXPECT_LT(preview().levelMeter().redHeight, redBefore);
        });
}

} // namespace

namespace {

TEST_F(PreviewHandles, TheCameraHandleOrbitsWithTheRightButtonAndItsButtonSwitchesTheView)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 29, {"カメラ制御"})
            + object(1, 1, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
            + object(2, 2, 0, 29, {"図形\n図形の種類=四角形\nサイズ=10", "パーティクル出力\nX=-100\nY=40"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef camera = at(0), particles = at(2);
            edit.setFocusObject(camera);
            const auto cameraHandle = [&] {
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.kind == Anchor::kCamera && item.object == camera)
                        return &item;
                return static_cast<const Anchor::AnchorItem*>(nullptr);
            };
            ASSERT_TRUE(waitFor([&] { return cameraHandle() != nullptr; })) << "the camera offers its handle";
            settleRenders();
            EXPECT_EQ(cameraHandle()->sectionCode, 0) << "frame 0 stands on the first key point";

            // A right drag of 100 pixels to the right turns the eye about the target by
            // 100 x 2 pi x 0.0005 radians, at the same distance.
            const auto& v = video().fullRect;
            Window::WindowMouseService::get()->lastPressPoint = -1;
            pictureMouse(QEvent::MouseMove, v.width / 2.0f, v.height / 2.0f, Qt::NoButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonPress, v.width / 2.0f, v.height / 2.0f, Qt::RightButton, Qt::RightButton);
            pictureMouse(QEvent::MouseMove, v.width / 2.0f + 100, v.height / 2.0f, Qt::RightButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonRelease, v.width / 2.0f + 100, v.height / 2.0f, Qt::NoButton, Qt::RightButton);
            settle();
            const auto value = [&](const char16_t* name) {
                return std::stod(camera->effects.at(0)->findItem(name)->toString());
            };
            const double turn = 100 * 2 * M_PI * 0.0005;
            EXPECT_NEAR(value(u"X"), -1024 * std::sin(turn), 0.02);
            EXPECT_NEAR(value(u"Y"), 0.0, 0.02);
            EXPECT_NEAR(value(u"Z"), -1024 * std::cos(turn), 0.02);
            ctrlZ();
            EXPECT_EQ(value(u"X"), 0.0);
            EXPECT_EQ(value(u"Z"), -1024.0);

            // With Ctrl held a drag 10 pixels down moves the eye 80 away from the target.
            settleRenders();
            const Qt::KeyboardModifiers held = Qt::ControlModifier;
            Window::WindowMouseService::get()->lastPressPoint = -1;
            pictureMouse(QEvent::MouseMove, v.width / 2.0f, v.height / 2.0f, Qt::NoButton, Qt::NoButton, held);
            pictureMouse(QEvent::MouseButtonPress, v.width / 2.0f, v.height / 2.0f, Qt::RightButton, Qt::RightButton, held);
            pictureMouse(QEvent::MouseMove, v.width / 2.0f, v.height / 2.0f + 10, Qt::RightButton, Qt::NoButton, held);
            pictureMouse(QEvent::MouseButtonRelease, v.width / 2.0f, v.height / 2.0f + 10, Qt::NoButton, Qt::RightButton);
            settle();
            EXPECT_NEAR(value(u"Z"), -1104.0, 0.02);
            EXPECT_NEAR(value(u"X"), 0.0, 0.02);
            ctrlZ();
            EXPECT_EQ(value(u"Z"), -1024.0);

            // The view-mode button at the picture's top right switches the free view.
            ASSERT_TRUE(waitFor([&] {
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.sectionCode == Anchor::Code::kCameraViewMode && item.screenPoints.size() == 2)
                        return true;
                return false;
            }));
            settleRenders();
            Anchor::Point2 corner[2];
            for (const Anchor::AnchorItem& item : handles().anchorList().items)
                if (item.sectionCode == Anchor::Code::kCameraViewMode)
                    corner[0] = item.screenPoints[0], corner[1] = item.screenPoints[1];
            // The button shows its picture: light strokes on the dark frame.
            preview().drawPicture();
            int lit = 0;
            for (int y = int(corner[0].y); y < int(corner[1].y); ++y)
                for (int x = int(corner[0].x); x < int(corner[1].x); ++x) {
                    const auto c = backBuffer().pixel(video().fullRect.x + x, video().fullRect.y + y);
                    lit += c.r + c.g + c.b > 1.0f;
                }
            EXPECT_GT(lit, 20);
            const auto freeView = [] {
                return System::Config::userDocument().getSection("Render.video").findValue("CameraFreeView").toInt(0);
            };
            const int before = freeView();
            EXPECT_EQ(before, 0) << "the program starts in the camera's own view";
            const float bx = (corner[0].x + corner[1].x) / 2, by = (corner[0].y + corner[1].y) / 2;
            Window::WindowMouseService::get()->lastPressPoint = -1;
            pictureMouse(QEvent::MouseMove, bx, by, Qt::NoButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonPress, bx, by, Qt::LeftButton, Qt::LeftButton);
            pictureMouse(QEvent::MouseButtonRelease, bx, by, Qt::NoButton, Qt::LeftButton);
            ASSERT_NE(freeView(), before);
            EXPECT_TRUE(waitFor([&] {
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.sectionCode == Anchor::Code::kCameraViewMode)
                        return item.image == 0;
                return false;
            })) << "the next preview frame is seen through the free camera";

            // In free view the same drag turns the scene's free camera and leaves the items alone.
            if (freeView() != 0) {
                settleRenders();
                Window::WindowMouseService::get()->lastPressPoint = -1;
                pictureMouse(QEvent::MouseMove, v.width / 2.0f, v.height / 2.0f, Qt::NoButton, Qt::NoButton);
                pictureMouse(QEvent::MouseButtonPress, v.width / 2.0f, v.height / 2.0f, Qt::RightButton, Qt::RightButton);
                pictureMouse(QEvent::MouseMove, v.width / 2.0f + 100, v.height / 2.0f, Qt::RightButton, Qt::NoButton);
                pictureMouse(
                    QEvent::MouseButtonRelease, v.width / 2.0f + 100, v.height / 2.0f, Qt::NoButton, Qt::RightButton);
                settle();
                EXPECT_EQ(value(u"X"), 0.0);
                EXPECT_NEAR(scene().displayCamera[0], -1024 * std::sin(turn), 0.02);
                EXPECT_NEAR(scene().displayCamera[2], -1024 * std::cos(turn), 0.02);
                scene().displayCamera = Edit::Scene::kDefaultCamera;
            }
            Edit::EditCommand::setCameraFreeView(before != 0);

            // The particle output's emitter is a handle of its own: dragging it moves X.
            edit.setFocusObject(particles);
            ASSERT_TRUE(waitFor([&] { return handleOf(particles, 1, Anchor::Code::kWholeObject) != nullptr; }));
            settleRenders();
            const Anchor::Point2 p = handleOf(particles, 1, Anchor::Code::kWholeObject)->centre;
            // The picture is drawn many times over: the handle is a point, not the picture's outline.
            EXPECT_EQ(handleOf(particles, 1, Anchor::Code::kWholeObject)->kind, Anchor::kPoint36);
            dragOnPicture(p.x, p.y, 20, 0);
            EXPECT_NEAR(std::stod(particles->effects.at(1)->findItem(u"X")->toString()), -100 + 20 * frameScale(), 0.6);
            EXPECT_EQ(std::stod(particles->effects.at(1)->findItem(u"Y")->toString()), 40.0);
        });
}

} // namespace

namespace {

TEST_F(PreviewHandles, AClickOnAKeyPointShowsItsSectionInTheSettings)
{
    // One object of two sections (a middle point at frame 30) moving right through both.
    runProject(TestSupport::sceneHeader(640, 360)
            + "[0]\nlayer=0\nframe=0,30,59\n[0.0]\neffect.name=図形\nサイズ=40\n"
              "[0.1]\neffect.name=標準描画\nX=-200,0,200,直線移動,0\n",
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(0);
            edit.setFocusObject(a);
            auto* settings = System::Singleton<Component::SettingComponent>::get();
            ASSERT_TRUE(settings && settings->target() == a) << "the settings window follows the focus";
            ASSERT_TRUE(waitFor([&] { return handleOf(a, 1, 1) != nullptr; })) << "the middle point has a handle";
            settleRenders();
            EXPECT_EQ(settings->sectionState().shownIndex, 0);
            int shown = -1;
            const int owner = 0;
            Event::EventService::get()->addListener<Event::kSectionChanged>(&owner, [&](int index) { shown = index; });
            const Anchor::Point2 p = handleOf(a, 1, 1)->centre;
            Window::WindowMouseService::get()->lastPressPoint = -1;
            pictureMouse(QEvent::MouseMove, p.x, p.y, Qt::NoButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonPress, p.x, p.y, Qt::LeftButton, Qt::LeftButton);
            pictureMouse(QEvent::MouseButtonRelease, p.x, p.y, Qt::NoButton, Qt::LeftButton);
            EXPECT_EQ(settings->sectionState().shownIndex, 1);
            EXPECT_EQ(shown, 1);
            Event::EventService::get()->removeListeners(&owner);
        });
}

// The tooltip of a handle names its layer as the timeline does: in the language file's words
// when one is loaded, and by the layer's own name when it has one.
TEST_F(PreviewHandles, TheHandleTooltipNamesItsLayerInTheLanguageFilesWords)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360) + "[layer.0]\nlayer=2\nname=Front\n"
            + object(0, 1, 0, 29, {"図形\nサイズ=40", "標準描画\nX=-100"})
            + object(1, 2, 0, 29, {"図形\nサイズ=40", "標準描画\nX=100"}),
        [&] {
            const LanguageFileInUse handles(u"Handles", "[Name]\nLayer=Couche\n");
            ASSERT_TRUE(Translate::TranslateService::isActive());
            // The pointer rests on the object's handle: the hover the window's timer sends.
            const auto tooltip = [&](const Edit::ObjectRef& o) {
                Edit::EditService::get()->setFocusObject(o);
                EXPECT_TRUE(waitFor([&] { return handleOf(o, 1, Anchor::Code::kWholeObject) != nullptr; }));
                settleRenders();
                const Anchor::AnchorItem* h = handleOf(o, 1, Anchor::Code::kWholeObject);
                if (!h)
                    return std::string();
                const Anchor::Point2 p = h->centre;
                Window::ToolTips::hide();
                pictureMouse(QEvent::MouseMove, p.x, p.y, Qt::NoButton, Qt::NoButton);
                Platform::InputMessage hover;
                hover.kind = Platform::InputKind::MouseHover;
                Window::WindowMouseService::get()->dispatchMessage(video().window, hover);
                const std::u16string text = Window::ToolTips::isVisible() ? Window::ToolTips::shownText() : u"";
                Window::ToolTips::hide();
                return System::WideToUtf8(text);
            };
            // An output's handle names the object's input effect.
            const std::string figure = System::WideToUtf8(at(1)->effects.at(0)->getDisplayName());
            EXPECT_EQ(tooltip(at(1)), "Couche2 : " + figure);
            EXPECT_EQ(tooltip(at(2)), "Front : " + figure);
        });
}

} // namespace

namespace {

TEST_F(PreviewHandles, AfterOffscreenDrawingTheObjectsHandleIsAPointAtThePicturesOrigin)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=100", "オフスクリーン描画"})
            + object(1, 1, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=-100"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const auto& r = video().pictureRect;
            // The frame-sized picture is no outline of the object: its handle is a point at the
            // picture's origin, the frame's centre. Without the filter the outline stands at X.
            for (const auto& [layer, x, point] : {std::tuple{0, 0.0f, true}, std::tuple{1, -100.0f, false}}) {
                const Edit::ObjectRef a = at(layer);
                edit.setFocusObject(a);
                ASSERT_TRUE(waitFor([&] { return handleOf(a, 1, Anchor::Code::kWholeObject) != nullptr; }));
                settleRenders();
                const Anchor::AnchorItem* handle = handleOf(a, 1, Anchor::Code::kWholeObject);
                ASSERT_NE(handle, nullptr);
                EXPECT_EQ(handle->kind == Anchor::kPoint36, point) << "layer " << layer;
                EXPECT_NEAR(handle->centre.x, (r.left + r.right) / 2 + x / frameScale(), 1.0f) << "layer " << layer;
            }
        });
}

TEST_F(PreviewHandles, ObjectsInAFlatGroupGetFlatHandlesThatSnap)
{
    using TestSupport::object;
    // Frames 0 to 9: a group that only moves in the screen plane; frames 10 to 19: the same
    // group one unit deep. A square in it, another outside it at X -150.
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 9, {"グループ制御\nX=100\n対象レイヤー数=1"})
            + object(1, 0, 10, 19, {"グループ制御\nX=100\nZ=1\n対象レイヤー数=1"})
            + object(2, 1, 0, 19, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
            + object(3, 2, 0, 19, {"図形\n図形の種類=円\nサイズ=40", "標準描画\nX=-150"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(1);
            edit.setFocusObject(a);
            ASSERT_TRUE(waitFor([&] { return handleOf(a, 1, Anchor::Code::kWholeObject) != nullptr; }));
            settleRenders();
            const Anchor::AnchorItem* handle = handleOf(a, 1, Anchor::Code::kWholeObject);
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(handle->flags & Anchor::Flag::kFlat, Anchor::Flag::kFlat) << "a flat group keeps flat handles";

            // Dragged to 4 picture pixels short of the other square's right edge (at -130 in
            // the frame), its position snaps onto that edge: its place in the frame is the
            // group's 100 plus its own X.
            ASSERT_NE(edit.anchorObjectMoveSnap, 0);
            const float scale = frameScale();
            const Anchor::Point2 p = handle->centre;
            dragOnPicture(p.x, p.y, -230 / scale + 4, 0);
            const auto* x = a->effects.at(1)->findItem(u"X");
            EXPECT_NEAR(std::stod(x->toString()), -230.0, 1.0) << "snapped";
            EXPECT_EQ(std::stod(a->effects.at(1)->findItem(u"Y")->toString()), 0.0);
            ctrlZ();

            // One unit deep, the group is three-dimensional and so are the handles inside it.
            edit.setCurrentFrame(10);
            ASSERT_TRUE(waitFor([&] {
                const Anchor::AnchorItem* h = handleOf(a, 1, Anchor::Code::kWholeObject);
                return h && !(h->flags & Anchor::Flag::kFlat);
            }));
        });
}

TEST_F(PreviewHandles, TheMotionPathOfAShortObjectIsSampledBetweenItsFrames)
{
    using TestSupport::object;
    // Three frames, 32 samples: most samples lie between whole frames.
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 2, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=-200,200,直線移動,0"}),
        [&] {
            const Edit::ObjectRef a = at(0);
            Edit::EditService::get()->setFocusObject(a);
            const auto path = [] {
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.kind == Anchor::kPathLine)
                        return item.points;
                return std::vector<Anchor::Point2>();
            };
            ASSERT_TRUE(waitFor([&] { return !path().empty(); }));
            settleRenders();
            const std::vector<Anchor::Point2> points = path();
            ASSERT_EQ(points.size(), 33u);
            // Evenly spaced from -200 to 200 of the 640-wide frame: no two samples share a frame.
            for (size_t j = 0; j < points.size(); ++j)
                EXPECT_NEAR(points[j].x, (-200.0f + 400.0f * float(j) / 32.0f) / 320.0f, 1e-4f) << "sample " << j;
        });
}

TEST_F(PreviewHandles, ASelectionSnapsWhenAnyOfItsObjectsComesNearATarget)
{
    using TestSupport::object;
    // A (pressed) and B are selected; C stands apart with its left edge at X 180.
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=-200"})
            + object(1, 1, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
            + object(2, 2, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=200\nY=100"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(0), b = at(1);
            edit.setFocusObject(a);
            edit.selectObject(nullptr, b, false);
            ASSERT_TRUE(waitFor([&] { return handleOf(a, 1, Anchor::Code::kWholeObject) != nullptr; }));
            settleRenders();
            const Anchor::AnchorItem* handle = handleOf(a, 1, Anchor::Code::kWholeObject);
            ASSERT_NE(handle, nullptr);
            ASSERT_NE(edit.anchorObjectMoveSnap, 0);

            // Dragged so that B ends 4 picture pixels short of C's left edge while A stays far
            // from everything: B's origin snaps onto the edge and A moves the same way.
            const float scale = frameScale();
            const Anchor::Point2 p = handle->centre;
            dragOnPicture(p.x, p.y, std::round(180 / scale) - 4, 0);
            const auto xOf = [](const Edit::ObjectRef& o) { return std::stod(o->effects.at(1)->findItem(u"X")->toString()); };
            const double tolerance = std::max(1.0, double(scale));
            EXPECT_NEAR(xOf(b), 180.0, tolerance) << "snapped";
            EXPECT_NEAR(xOf(a), -20.0, tolerance) << "moved with B";
            EXPECT_EQ(std::stod(b->effects.at(1)->findItem(u"Y")->toString()), 0.0);
        });
}

TEST_F(PreviewHandles, TheCameraDrawsItsAxesThroughTheFocusedObject)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 29, {"カメラ制御"})
            + object(1, 1, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=200"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(1);
            const auto& v = video();
            const auto& r = v.pictureRect;
            settleRenders();
            preview().drawPicture();
            const int row = v.fullRect.y + int(r.top + (r.bottom - r.top) * 0.15f);
            const int axis = v.fullRect.x + int((r.left + r.right) / 2 + 200 / frameScale());
            // The brightest green of the three columns around x on the row, and whether it is
            // the axis line's green.
            const auto green = [&](int x) {
                float best = 0;
                bool greenest = true;
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto c = backBuffer().pixel(x + dx, row);
                    if (c.g > best) {
                        best = c.g;
                        greenest = c.g > c.r && c.g > c.b;
                    }
                }
                return greenest ? best : 0.0f;
            };
            EXPECT_LT(green(axis), 0.05f) << "no axes without a focused object";

            edit.setFocusObject(a);
            ASSERT_TRUE(waitFor([&] { return handleOf(a, 1, Anchor::Code::kWholeObject) != nullptr; }));
            settleRenders();
            preview().drawPicture();
            // The Y axis through the square's origin runs up the whole picture, in (0.1, 0.2, 0.1) at 0.4.
            EXPECT_NEAR(green(axis), 0.2f, 0.05f);
            EXPECT_LT(green(axis - 60), 0.05f);
        });
}

TEST_F(PreviewHandles, ACameraDragThatMayNotEditEndsAtOnce)
{
    using TestSupport::object;
    // The eye moves over the object's one section; at frame 10 the handle addresses the whole
    // object, whose X keeps two values: the drag may change nothing.
    runProject(TestSupport::sceneHeader(640, 360) + object(0, 0, 0, 29, {"カメラ制御\nX=0,100,直線移動,0"})
            + object(1, 1, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef camera = at(0);
            edit.setCurrentFrame(10);
            edit.setFocusObject(camera);
            ASSERT_TRUE(waitFor([&] {
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.kind == Anchor::kCamera && item.object == camera)
                        return item.sectionCode == Anchor::Code::kWholeObject;
                return false;
            }));
            settleRenders();
            const std::string before = savedProject();
            const auto& f = video().fullRect;
            const float x = f.width / 2.0f, y = f.height / 2.0f;
            Window::WindowMouseService::get()->lastPressPoint = -1;
            pictureMouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton);
            EXPECT_EQ(handles().dragMode(), 2);
            pictureMouse(QEvent::MouseMove, x + 50, y, Qt::RightButton, Qt::NoButton);
            EXPECT_EQ(handles().dragMode(), 0) << "the drag is over before the button is up";
            pictureMouse(QEvent::MouseMove, x + 100, y + 30, Qt::RightButton, Qt::NoButton);
            pictureMouse(QEvent::MouseButtonRelease, x + 100, y + 30, Qt::NoButton, Qt::RightButton);
            settle();
            EXPECT_EQ(savedProject(), before);
        });
}

} // namespace

namespace {

// An object whose position moves gets its size box on the key point the settings window
// shows, not on the current frame: a corner dragged there resizes about that key point and
// the motion stays, where a box of the current frame would set every position alike.
TEST_F(PreviewHandles, TheSizeBoxOfAMovingObjectStandsOnTheKeyPointTheSettingsShow)
{
    using TestSupport::object;
    runProject(TestSupport::sceneHeader(640, 360)
            + object(0, 0, 0, 90, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画\nX=-100,100,直線移動,0"}),
        [&] {
            auto& edit = *Edit::EditService::get();
            const Edit::ObjectRef a = at(0);
            edit.setCurrentFrame(30);
            edit.setFocusObject(a);
            const auto corners = [&] {
                std::vector<const Anchor::AnchorItem*> found;
                for (const Anchor::AnchorItem& item : handles().anchorList().items)
                    if (item.kind == Anchor::kBoxCorner && item.object == a && !item.screenPoints.empty())
                        found.push_back(&item);
                return found;
            };
            ASSERT_TRUE(waitFor([&] { return !corners().empty(); })) << "the focused object's size box";
            settleRenders();
            // Frame 30 of 0-90 lies nearer the first key point, which the settings window shows.
            auto* settings = System::Singleton<Component::SettingComponent>::get();
            ASSERT_TRUE(settings && settings->target() == a);
            EXPECT_EQ(settings->sectionState().shownIndex, 0);
            const auto box = corners();
            ASSERT_EQ(box.size(), 4u);
            // A corner handle's first point is the corner itself.
            Anchor::Point2 middle;
            for (const Anchor::AnchorItem* corner : box) {
                EXPECT_EQ(corner->sectionCode, 0) << "the box edits the first key point";
                middle.x += corner->screenPoints[0].x / 4;
                middle.y += corner->screenPoints[0].y / 4;
            }
            // The box stands where the object is at the key point: X -100 of the 640-wide frame.
            const auto& r = video().pictureRect;
            EXPECT_NEAR((middle.x - (r.left + r.right) / 2) * frameScale(), -100.0f, 2.0f);

            // A corner dragged 20 picture pixels away from the box's middle.
            const Anchor::Point2 p = box[0]->screenPoints[0];
            dragOnPicture(p.x, p.y, p.x < middle.x ? -20 : 20, p.y < middle.y ? -20 : 20);
            // The box resizes the figure's own size, which does not move.
            const Effect::EffectItem* x = a->effects.at(1)->findItem(u"X");
            const Effect::EffectItem* size = a->effects.at(0)->findItem(u"サイズ");
            ASSERT_TRUE(x && size);
            const std::string moved = x->toString();
            EXPECT_NE(moved.find(",100.00,"), std::string::npos) << "the last key point keeps its place: " << moved;
            EXPECT_EQ(moved.rfind("-100.00,", 0), std::string::npos) << "the first key point moves: " << moved;
            EXPECT_GT(std::stod(size->toString()), 40.0);
        });
}

} // namespace
