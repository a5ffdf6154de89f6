// Texts that fit their objects' length are laid out again when an edge drag ends, outside
// any frame: every script block of that edit shares one time limit, so endless blocks in
// many texts cost the edit one limit, not one per block.
#include "component/TimelineFixture.h"

#include <QtGlobal>

using namespace TimelineTest;

namespace {

size_t linesWith(const std::string& a, const std::string& b)
{
    size_t count = 0;
    for (const auto& line : System::Logger::get()->copyViewLines())
        count += line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos;
    return count;
}

TEST_F(TimelineFixture, EndlessScriptBlocksOfTextsFittedInOneEditShareOneTimeLimit)
{
    qputenv("TARVOK2_SCRIPT_TIME_LIMIT_MS", "300");
    // After frame 0, so the preview's first frame runs none of their blocks.
    const std::string text = "テキスト\nテキスト=<?local a = 0 while true do end?>A<?local b = 0 while true do end?>B\n"
                             "オブジェクトの長さを自動調節=1";
    runProject(TestSupport::sceneHeader(640, 360) + TestSupport::object(0, 0, 200, 299, {text, "標準描画"})
            + TestSupport::object(1, 1, 200, 299, {text, "標準描画"}),
        [&] {
            select({at(0), at(1)});
            const size_t exceededBefore = linesWith("script exception", "script time limit exceeded");
            // Both ends dragged ten frames on by A's end edge.
            Window::WindowMouseService::get()->lastPressPoint = -1;
            mouseOnRows(QEvent::MouseMove, 298, 15, Qt::NoButton, Qt::NoButton);
            ASSERT_EQ(rows().hover.part, Component::kPartEndEdge);
            mouseOnRows(QEvent::MouseButtonPress, 298, 15, Qt::LeftButton, Qt::LeftButton);
            mouseOnRows(QEvent::MouseMove, 308, 15, Qt::LeftButton, Qt::NoButton);
            mouseOnRows(QEvent::MouseButtonRelease, 308, 15, Qt::NoButton, Qt::LeftButton);
            settle();
            EXPECT_EQ(frames(0), std::pair(200, 309));
            EXPECT_EQ(frames(1), std::pair(200, 309));
            // The first block runs out of the edit's time; the other three are refused.
            EXPECT_EQ(linesWith("script exception", "script time limit exceeded") - exceededBefore, 1u);
            EXPECT_EQ(linesWith("script exception", "script time of this edit used up"), 3u);
        });
    qunsetenv("TARVOK2_SCRIPT_TIME_LIMIT_MS");
}

} // namespace
