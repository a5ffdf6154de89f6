// Values typed into the object settings as a person types them, and what Ctrl+Z and
// Ctrl+Shift+Z then give back: the real program on an X server with a window manager, driven
// with xdotool, the settings docked in the main window, the project read back after Ctrl+S.
// A typed value holds its undo step open until the field closes; what else happens while it is
// open must neither drop that step nor fold itself into it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

// A ten-letter text that fits its length to its speed: ten letters a second make one second.
std::string fittingText()
{
    std::string text = object(0, 0, 0, 299,
        {"テキスト\n表示速度=10.00\nオブジェクトの長さを自動調節=1\nテキスト=abcdefghij", "標準描画"});
    text.insert(text.find("[0.0]"), "focus=1\n");
    return sceneHeader(640, 360) + text;
}

// Opens the field of a number row by a click on its value.
void openField(PaintedRun& program, const std::string& name)
{
    const std::optional<Row> row = rowOf(program.painted(), name, 0);
    ASSERT_TRUE(row && row->value) << "no row " << name;
    program.clickAt(row->value->x + row->value->width / 2, row->value->centreY());
}

// Clicks the last drawing of a text drawn after `from`, once it shows (a menu's entry, the
// bar's title).
void clickPainted(PaintedRun& program, const std::string& text, size_t from)
{
    std::optional<Painted> shown;
    if (!waitUntil([&] { return (shown = lastPainted(program.painted(), text, from)).has_value(); })) {
        std::string drawn;
        const std::vector<Painted> all = program.painted();
        for (size_t i = from; i < all.size(); ++i)
            drawn += all[i].text + " | ";
        FAIL() << "not drawn: " << text << "; drawn since: " << drawn;
    }
    program.clickAt(shown->x + shown->width / 2, shown->centreY());
}

} // namespace

// A speed typed key by key refits the text at each key (2 gives five seconds, 20 half a
// second); one Ctrl+Z gives back the speed with the length it had before the typing, and
// Ctrl+Shift+Z both again. A size being typed when the Edit menu is opened is finished by the
// opening: the menu's command (hiding the object) is a step of its own after the size's, and
// two Ctrl+Z take back first the hiding, then the size.
TEST(TypedValueUndoScreen, ATypedValueIsOneStepWithWhatItRefitsAndAMenuCommandMeanwhileIsAnother)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PaintedRun program(server.display, fittingText());
    ASSERT_TRUE(program.started) << program.run.standardError();
    auto saved = [&] {
        program.settle();
        return program.save();
    };

    ASSERT_NO_FATAL_FAILURE(openField(program, "表示速度"));
    for (const char* key : {"2", "0", "Return"})
        program.input({"key", key});
    std::string project = saved();
    EXPECT_EQ(ScreenSession::value(project, "0.0", "表示速度"), "20.00") << project;
    EXPECT_EQ(ScreenSession::value(project, "0", "frame"), "0,14") << project;
    program.input({"key", "ctrl+z"});
    project = saved();
    EXPECT_EQ(ScreenSession::value(project, "0.0", "表示速度"), "10.00") << "one Ctrl+Z gives the speed back";
    EXPECT_EQ(ScreenSession::value(project, "0", "frame"), "0,299") << "with the length before the typing";
    program.input({"key", "ctrl+shift+z"});
    project = saved();
    EXPECT_EQ(ScreenSession::value(project, "0.0", "表示速度"), "20.00") << project;
    EXPECT_EQ(ScreenSession::value(project, "0", "frame"), "0,14") << project;

    const std::string sizeBefore = ScreenSession::value(project, "0.0", "サイズ");
    ASSERT_NO_FATAL_FAILURE(openField(program, "サイズ"));
    for (const char* key : {"5", "5"})
        program.input({"key", key});
    const size_t from = program.painted().size();
    ASSERT_NO_FATAL_FAILURE(clickPainted(program, "編集", 0));
    ASSERT_NO_FATAL_FAILURE(clickPainted(program, "オブジェクトの表示・非表示", from));
    project = saved();
    EXPECT_EQ(ScreenSession::value(project, "0.0", "サイズ"), "55.00") << project;
    EXPECT_EQ(ScreenSession::value(project, "0.0", "effect.disable"), "1") << project;
    program.input({"key", "ctrl+z"});
    project = saved();
    EXPECT_EQ(ScreenSession::value(project, "0.0", "effect.disable"), "") << "the first Ctrl+Z shows the object again";
    EXPECT_EQ(ScreenSession::value(project, "0.0", "サイズ"), "55.00") << "and leaves the typed size";
    program.input({"key", "ctrl+z"});
    project = saved();
    EXPECT_EQ(ScreenSession::value(project, "0.0", "サイズ"), sizeBefore) << "the second takes the size back";
    EXPECT_EQ(ScreenSession::value(project, "0.0", "表示速度"), "20.00") << "and nothing before it";
    program.finish();
}
