// The effect blocks of the settings window as a person meets them: the real program on an X
// server with a window manager, driven with xdotool. A filter block dragged by its header
// among the filters moves where the drag takes it, in what is painted and in the saved
// project, as one undo step; a folded block shows its header alone, and stays folded when the
// object is chosen again and when the saved project is opened again.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

// The settings float beside the main window, tall enough for every block.
const char* const kSettingPane = "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1200\r\ny=40\r\nw=600\r\nh=1000\r\n";
const std::vector<std::string> kTitles{"図形 [標準描画]", "ぼかし", "境界ぼかし", "色調補正"};

std::string filterProject()
{
    std::string focused = object(0, 0, 0, 299, {"図形", "標準描画", "ぼかし", "境界ぼかし", "色調補正"});
    focused.insert(focused.find("[0.0]"), "focus=1\n");
    return sceneHeader(640, 360) + focused + object(1, 1, 0, 299, {"図形\n図形の種類=四角形", "標準描画"});
}

// The header titles as last painted inside the settings window, by name.
std::map<std::string, Painted> headers(const PaintedRun& program, const QRect& pane)
{
    std::map<std::string, Painted> found;
    for (const Painted& p : program.painted())
        if (pane.contains(p.x, p.centreY()) && std::find(kTitles.begin(), kTitles.end(), p.text) != kTitles.end())
            found[p.text] = p;
    return found;
}

// The blocks from top to bottom as painted.
std::vector<std::string> paintedOrder(const PaintedRun& program, const QRect& pane)
{
    auto found = headers(program, pane);
    std::vector<std::string> order;
    for (const auto& [name, p] : found)
        order.push_back(name);
    std::sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) { return found[a].y < found[b].y; });
    return order;
}

// The effect names of the first object in its chain's order, as saved.
std::vector<std::string> savedOrder(const std::string& project)
{
    std::vector<std::string> names;
    for (int k = 0;; ++k) {
        const std::string name = ScreenSession::value(project, "0." + std::to_string(k), "effect.name");
        if (name.empty())
            return names;
        names.push_back(name);
    }
}

} // namespace

TEST(EffectBlockScreen, AFilterBlockDraggedByItsHeaderMovesAndAFoldedBlockStaysFolded)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const QString display = server.display;
    std::string saved;
    {
        PaintedRun program(display, filterProject(), kSettingPane);
        ASSERT_TRUE(program.started) << program.run.standardError();
        const QRect pane = mainWindowShown(display, program.run, "^オブジェクト設定$");
        ASSERT_FALSE(pane.isNull());
        program.settle();
        ASSERT_EQ(paintedOrder(program, pane), kTitles);
        auto found = headers(program, pane);
        const int blurHeight = found["境界ぼかし"].y - found["ぼかし"].y;
        const int edgeHeight = found["色調補正"].y - found["境界ぼかし"].y;

        // Pressed on the header's empty part and dragged down past the edge blur, with a little
        // more that is not enough to pass the colour correction too.
        const Painted blur = found["ぼかし"];
        const int x = blur.x + blur.width + 40, y = blur.centreY();
        program.input({"mousemove", QString::number(x), QString::number(y)});
        program.input({"mousedown", "1"});
        for (int dy = 4; dy <= edgeHeight + 12; dy += 4)
            program.input({"mousemove", QString::number(x), QString::number(y + dy)});
        program.input({"mouseup", "1"});
        program.settle();
        const std::vector<std::string> moved{"図形 [標準描画]", "境界ぼかし", "ぼかし", "色調補正"};
        EXPECT_EQ(paintedOrder(program, pane), moved);
        EXPECT_EQ(headers(program, pane)["ぼかし"].y - headers(program, pane)["境界ぼかし"].y, edgeHeight);
        EXPECT_EQ(savedOrder(program.save()), (std::vector<std::string>{"図形", "標準描画", "境界ぼかし", "ぼかし", "色調補正"}));

        // One undo step puts the drag back.
        program.input({"key", "ctrl+z"});
        program.settle();
        EXPECT_EQ(paintedOrder(program, pane), kTitles);
        EXPECT_EQ(savedOrder(program.save()), (std::vector<std::string>{"図形", "標準描画", "ぼかし", "境界ぼかし", "色調補正"}));

        // The tall colour correction dragged up passes the edge blur as soon as the mouse is
        // above its top, and no further for as long again.
        {
            const Painted colour = headers(program, pane)["色調補正"];
            const int cx = colour.x + colour.width + 40, cy = colour.centreY();
            program.input({"mousemove", QString::number(cx), QString::number(cy)});
            program.input({"mousedown", "1"});
            for (int dy = 3; dy <= 30; dy += 3)
                program.input({"mousemove", QString::number(cx), QString::number(cy - dy)});
            program.input({"mouseup", "1"});
            program.settle();
            EXPECT_EQ(paintedOrder(program, pane), (std::vector<std::string>{"図形 [標準描画]", "ぼかし", "色調補正", "境界ぼかし"}));
            program.input({"key", "ctrl+z"});
            program.settle();
            EXPECT_EQ(paintedOrder(program, pane), kTitles);
        }

        // 全ての項目を折りたたみ/展開 from a block's menu folds every block while one is open, and
        // opens every block once all are folded.
        auto foldAll = [&] {
            const Painted edge = headers(program, pane)["境界ぼかし"];
            const size_t mark = program.painted().size();
            program.input({"mousemove", QString::number(edge.x + edge.width + 40), QString::number(edge.centreY())});
            program.input({"click", "3"});
            std::optional<Painted> entry;
            ASSERT_TRUE(waitUntil([&] {
                entry = lastPainted(program.painted(), "全ての項目を折りたたみ/展開", mark);
                return entry.has_value();
            }, kScreenWaitMs)) << "no block menu";
            program.clickAt(entry->x + entry->width / 2, entry->centreY());
        };
        auto gaps = [&] {
            auto h = headers(program, pane);
            return std::vector<int>{h["ぼかし"].y - h["図形 [標準描画]"].y, h["境界ぼかし"].y - h["ぼかし"].y,
                h["色調補正"].y - h["境界ぼかし"].y};
        };
        const std::vector<int> open = gaps();
        foldAll();
        EXPECT_EQ(gaps(), (std::vector<int>{22 + 4, 22 + 4, 22 + 4}));
        foldAll();
        EXPECT_EQ(gaps(), open);

        // The fold button at the header's left folds the blur to its header; its rows go.
        found = headers(program, pane);
        program.clickAt(found["ぼかし"].x - 10, found["ぼかし"].centreY());
        const int headerHeight = headers(program, pane)["境界ぼかし"].y - headers(program, pane)["ぼかし"].y;
        EXPECT_LT(headerHeight, blurHeight);
        EXPECT_EQ(headerHeight, 22 + 4);

        // Another object chosen in the timeline and this one again: the blur is still folded.
        // The timeline draws no texts of its objects: they are found by their layers' names and
        // the ruler's first time, where both objects begin.
        const auto layer1 = lastPainted(program.painted(), "Layer1"), layer2 = lastPainted(program.painted(), "Layer2");
        ASSERT_TRUE(layer1 && layer2);
        std::optional<Painted> start;
        for (const Painted& p : program.painted())
            if (p.text == "00:00:00.00" && p.y < layer1->y && p.y > layer1->y - 60)
                start = p;
        ASSERT_TRUE(start);
        const int objectX = start->x + 30;
        size_t mark = program.painted().size();
        program.clickAt(objectX, layer2->centreY());
        EXPECT_FALSE(lastPainted(program.painted(), "ぼかし", mark)) << "the square has no blur";
        mark = program.painted().size();
        program.clickAt(objectX, layer1->centreY());
        {
            const auto blurAgain = lastPainted(program.painted(), "ぼかし", mark);
            const auto edgeAgain = lastPainted(program.painted(), "境界ぼかし", mark);
            ASSERT_TRUE(blurAgain && edgeAgain);
            EXPECT_EQ(edgeAgain->y - blurAgain->y, headerHeight);
        }
        saved = program.save();
        EXPECT_EQ(ScreenSession::value(saved, "0.2", "display.hide"), "1") << saved;
        program.finish();
    }

    // Opened again, the saved project shows the blur folded.
    PaintedRun program(display, saved, kSettingPane);
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect pane = mainWindowShown(display, program.run, "^オブジェクト設定$");
    ASSERT_FALSE(pane.isNull());
    program.settle();
    ASSERT_EQ(paintedOrder(program, pane), kTitles);
    auto found = headers(program, pane);
    EXPECT_EQ(found["境界ぼかし"].y - found["ぼかし"].y, 22 + 4);
    EXPECT_GT(found["色調補正"].y - found["境界ぼかし"].y, 22 + 4);
    program.finish();
}
