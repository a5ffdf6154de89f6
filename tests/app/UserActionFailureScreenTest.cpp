// A user's action that fails, in the real program on an X server (Xvfb, managed by openbox):
// the timeline's right-click menu adds a text object, and a picture is dropped on a layer from
// another program, and both creations fail half-way (the automation's
// TARVOK2_AUTOMATION_THROW_IN_OBJECT_CREATION stands in for an input that refuses its file).
// Each time the exception box says why and the program goes on: the next right click adds a
// figure, Ctrl+S saves what was made before and after, nothing of the failed objects stays,
// and Ctrl+Z takes off the figure added last. Menu entries are found where the program painted
// them.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class UserActionFailureScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<XServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override
    {
        if (!ScreenSession::usable(*server))
            return; // the failure says why
    }
    static std::unique_ptr<XServer> server;
};
std::unique_ptr<XServer> UserActionFailureScreen::server;

// The program with the timeline floating at (200, 560), 700 x 300, in front of the main window.
class FailureRun {
public:
    explicit FailureRun(const QString& display)
        : program(display, sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形", "標準描画"}),
              "[Window.edit]\r\nfloating=1\r\nx=200\r\ny=560\r\nw=700\r\nh=300\r\n",
              [](ProgramRun& run) {
                  run.environment.insert("TARVOK2_AUTOMATION_THROW_IN_OBJECT_CREATION", "テキスト|画像ファイル");
              })
    {
        started = program.started && !(pane = mainWindowShown(display, program.run, "^レイヤー編集$")).isNull();
    }

    // The last drawing of a text since `from` that also passes `also`, once there is one.
    std::optional<Painted> waitPainted(const std::string& text, size_t from,
        const std::function<bool(const Painted&)>& also = {})
    {
        std::optional<Painted> found;
        waitUntil([&] {
            const std::vector<Painted> all = program.painted();
            for (size_t i = from; i < all.size(); ++i)
                if (all[i].text == text && (!also || also(all[i])))
                    found = all[i];
            return found.has_value();
        });
        return found;
    }
    void clickOn(const Painted& p)
    {
        program.input({"mousemove", QString::number(p.x + std::min(p.width / 2, 40)), QString::number(p.centreY())});
        program.input({"click", "1"});
    }

    // A right click on an empty place of a layer, "オブジェクトを追加", then the entry.
    void add(int layer, const std::string& entry)
    {
        const size_t from = program.painted().size();
        program.input({"mousemove", QString::number(pane.x() + kHeaders + 300),
            QString::number(pane.y() + kRuler + layer * kLayer + kLayer / 2)});
        program.input({"click", "3"});
        const std::optional<Painted> submenu = waitPainted("オブジェクトを追加", from);
        ASSERT_TRUE(submenu) << "no menu";
        clickOn(*submenu);
        const std::optional<Painted> item
            = waitPainted(entry, from, [&](const Painted& p) { return p.x > submenu->x + submenu->width / 2; });
        ASSERT_TRUE(item) << entry << " not painted";
        clickOn(*item);
    }
    // A picture dragged from another program's window at (1000, 200) and dropped on a layer
    // (pane x 300); the drop has been handled once its object's creation is logged.
    void drop(int layer)
    {
        const std::filesystem::path picture = program.run.root / "picture.png";
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
        QProcess source;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", program.display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        source.setProcessEnvironment(env);
        source.start(TARVOK2_DRAG_SOURCE, {"1000", "200", QString::fromStdString(picture.string())});
        ASSERT_TRUE(source.waitForReadyRead(kScreenWaitMs));
        QRect from;
        ASSERT_TRUE(waitUntil([&] { return !(from = clientArea(program.display, "^drag source$")).isNull(); }));
        const size_t made = logged("create object [画像ファイル]");
        program.input({"mousemove", QString::number(from.center().x()), QString::number(from.center().y())});
        program.input({"mousedown", "1"});
        const int x = pane.x() + 300, y = pane.y() + kRuler + layer * kLayer + kLayer / 2;
        for (int step = 1; step <= 8; ++step)
            program.input({"mousemove", QString::number(from.center().x() + (x - from.center().x()) * step / 8),
                QString::number(from.center().y() + (y - from.center().y()) * step / 8)});
        program.input({"mousemove", QString::number(x), QString::number(y + 2)});
        program.input({"mouseup", "1"});
        EXPECT_TRUE(source.waitForFinished(kScreenWaitMs));
        EXPECT_TRUE(waitUntil([&] { return logged("create object [画像ファイル]") > made; })) << "nothing dropped";
    }
    size_t logged(const std::string& text) const { return logCount(program.run, text); }

    PaintedRun program;
    QRect pane;
    bool started = false;
};

TEST_F(UserActionFailureScreen, AFailedMenuCommandAndAFailedDropAreShownAndTheProgramGoesOn)
{
    FailureRun run(server->display);
    ASSERT_TRUE(run.started) << run.program.run.standardError();

    // Unsaved work before the failure: a figure on layer 1.
    run.add(1, "図形");
    ASSERT_TRUE(waitUntil([&] { return run.logged("create object [図形]") == 1; }));

    run.add(2, "テキスト");
    EXPECT_TRUE(waitUntil([&] { return run.logged("object creation failed.") >= 2; }))
        << "the failure was not shown";
    EXPECT_GE(run.logged("show exception dialog."), 1u);
    ASSERT_EQ(run.logged("プロジェクトをバックアップしてアプリケーションを終了します"), 0u) << "the program ended";

    // A drop is input to the pane: its failure is shown the same way.
    const size_t failures = run.logged("show exception dialog.");
    run.drop(4);
    EXPECT_TRUE(waitUntil([&] { return run.logged("show exception dialog.") > failures; })) << "the drop's failure was not shown";
    ASSERT_EQ(run.logged("プロジェクトをバックアップしてアプリケーションを終了します"), 0u) << "the program ended";

    // The program answers the next click.
    run.add(3, "図形");
    ASSERT_TRUE(waitUntil([&] { return run.logged("create object [図形]") == 2; })) << "the program did not go on";

    std::string saved = run.program.save();
    std::erase(saved, '\r');
    EXPECT_EQ(occurrences(saved, "effect.name=図形"), 3u) << saved;
    EXPECT_EQ(occurrences(saved, "effect.name=テキスト"), 0u) << saved;
    EXPECT_EQ(occurrences(saved, "effect.name=画像ファイル"), 0u) << saved;
    for (int layer : {0, 1, 3})
        EXPECT_NE(saved.find("\nlayer=" + std::to_string(layer) + "\n"), std::string::npos) << saved;
    for (int layer : {2, 4})
        EXPECT_EQ(saved.find("\nlayer=" + std::to_string(layer) + "\n"), std::string::npos) << saved;

    // Ctrl+Z takes off what was added last, the figure on layer 3.
    const size_t undone = run.logged("[Undo::UndoService::undo]");
    run.program.input({"key", "ctrl+z"});
    EXPECT_TRUE(waitUntil([&] { return run.logged("[Undo::UndoService::undo]") > undone; }));
    std::string resumed = run.program.finish();
    std::erase(resumed, '\r');
    EXPECT_EQ(occurrences(resumed, "effect.name=図形"), 2u) << resumed;
    EXPECT_NE(resumed.find("\nlayer=1\n"), std::string::npos) << resumed;
    EXPECT_EQ(resumed.find("\nlayer=3\n"), std::string::npos) << resumed;
}

} // namespace
