// What a script sees of its object and run, and what it changes: the obj fields, the
// script variables, the queries and the drawing options.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptTestSupport.h"
#include "anchor/AnchorList.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemString.h"
#include "effect/EffectItemText.h"
#include "effect/ScriptMovement.h"

using namespace ScriptTest;

namespace {

// Each test drives the stage through run() and compares what the script printed, or the state it
// left in the stage's section and object.
class ScriptObjectTest : public ::testing::Test {
protected:
    // Runs the script text at one frame and returns its SCRIPT and WARN lines, each closed by "|".
    // A comparison with "a|" therefore also proves that nothing else was printed or warned. Other
    // log types are skipped, so they can't disturb an exact match.
    std::string run(const std::string& text, int32_t frame = 0, bool trusted = true)
    {
        stage.run(text, frame, std::nullopt, trusted);
        std::string out;
        for (const LogLine& line : log.take())
            if (line.type == std::string("SCRIPT") || line.type == std::string("WARN"))
                out += line.text + "|";
        return out;
    }

    // The order of these members matters: the log is capturing before the engines and the stage
    // are built, and, as members are destroyed in reverse, it outlives both.
    LogCapture log;
    Engines engines;
    Stage stage{100};
};

} // namespace

TEST_F(ScriptObjectTest, FieldsDescribeTheObjectAndItsTime)
{
    // 30000 / 1001 is about 29.97 frames a second, so the 30 frames from 100 to 130 last 30 * 1001
    // / 30000 = 1.0010 seconds, which a plain 30 would give as 1.0000.
    stage.scene.videoRate = 30000;
    stage.scene.videoScale = 1001;
    stage.object->start = 100;
    // The end frame belongs to the object: 199 - 100 + 1 gives the totalframe of 100.
    stage.object->end = 199;
    // Layers count from 0 here and from 1 in scripts, so this 2 is printed as 3.
    stage.object->layer = 2;
    EXPECT_EQ(run("debug_print(obj.w..' '..obj.h..' '..obj.frame..' '..obj.totalframe..' '..string.format('%.4f', obj.time)"
                  "..' '..obj.layer..' '..obj.index..' '..obj.num..' '..obj.zoom..' '..obj.alpha)",
                  130),
        "0 0 30 100 1.0010 3 0 1 1 1|");
}

TEST_F(ScriptObjectTest, ZoomAndAspectReadBackAroundTheLargerFactor)
{
    stage.section.state = {};
    // Goes round run() because the scale has to be in the section's state before the script
    // starts. Each call builds a new section, sets the three factors after setObject, runs without
    // a picture and returns the factors the script left behind.
    auto runAt = [&](const std::string& text, float x, float y, float z) {
        stage.script->setText(text, std::nullopt, true);
        stage.section = Render::RenderSection(&stage.scene, 0);
        stage.section.setObject(stage.object);
        stage.section.state.scaleX = x;
        stage.section.state.scaleY = y;
        stage.section.state.scaleZ = z;
        std::unique_ptr<Media::ResourceBuffer> none;
        stage.script->runScript(stage.section, none);
        const auto& s = stage.section.state;
        return std::to_string(s.scaleX) + " " + std::to_string(s.scaleY) + " " + std::to_string(s.scaleZ);
    };
    // Zoom is the larger of x and y, here 2, and aspect is how far the smaller falls short of it:
    // 1 - 1 / 2 = 0.5, positive when x is the smaller. Reading the fields leaves the factors
    // alone.
    EXPECT_EQ(runAt("debug_print(obj.zoom..' '..obj.aspect)", 1, 2, 1), "1.000000 2.000000 1.000000");
    EXPECT_EQ(log.scriptLines(), std::vector<std::string>{"2 0.5"});
    EXPECT_EQ(runAt("obj.zoom = 0", 1, 1, 1), "0.000000 0.000000 0.000000");
    // From a scale of 0 the zoom brings x and y back to 1, but z, which followed the zoom down to
    // 0 in the case before, stays there.
    EXPECT_EQ(runAt("obj.zoom = 1", 0, 0, 0), "1.000000 1.000000 0.000000");
    // A negative aspect shrinks y instead of x: 1 - 1 = 0, with x and z untouched.
    EXPECT_EQ(runAt("obj.aspect = -1", 1, 1, 1), "1.000000 0.000000 1.000000");
}

TEST_F(ScriptObjectTest, VariablesReachTheScriptAsValuesNeverAsSource)
{
    // One item of each kind with its default. The check's 2 reaches the script as 1, the colour's
    // nil stays nil, and the params are evaluated: e becomes 2 and t a table of two.
    stage.declare("--track0:T,0,10,4\n--track@size:大きさ,0,500,100\n--check@flag:旗,2\n--color@col:色,nil\n"
                  "--text@msg:文,x;\n--param:e=1+1;t={1,2};\n");
    auto* text = dynamic_cast<Effect::EffectItemText*>(stage.script->findScriptItem("@local msg"));
    ASSERT_TRUE(text);
    // A quote, a line break, a backslash and a closing long bracket would each end or alter a Lua
    // string literal if the text were pasted into the source. It has to come out unchanged, with
    // the call behind the bracket still plain text.
    text->text = u"a\"b\r\nc\\d]]..os.exit()--";
    EXPECT_EQ(run("debug_print(obj.track0..' '..size..' '..tostring(flag)..' '..tostring(col)..' '..e..' '..#t..' '..msg)"),
        "4 100 1 nil 2 2 a\"b\r\nc\\d]]..os.exit()--|");

    // Expression values from a project are evaluated where the script's libraries are not.
    auto* value = dynamic_cast<Effect::EffectItemString*>(stage.script->findScriptItem("e"));
    ASSERT_TRUE(value);
    // Each type name shows what an expression can reach: io and os.exit are nil, while os.clock
    // and the obj fields are there.
    value->text = u"type(io)..type(os.exit)..type(os.clock)..type(obj.w)";
    EXPECT_EQ(run("debug_print(e)"), "nilnilfunctionnumber|");
    value->text = u"os.exit(3)";
    // The failing expression stops the run before the body starts, so the log holds the error and
    // no "ran".
    const std::string failed = run("debug_print('ran')");
    EXPECT_NE(failed.find("attempt to call field 'exit'"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("ran"), std::string::npos);
}

TEST_F(ScriptObjectTest, QueriesAndOptions)
{
    // Frame 15 gives a time of 0.50, so the stage's own rate is 30 frames a second.
    EXPECT_EQ(run("local w, h = obj.getinfo('image_max')\n"
                  "debug_print(w..' '..h..' '..obj.getinfo('version')..' '..tostring(obj.getinfo('saving'))"
                  "..' '..obj.getoption('section_num')..' '..tostring(obj.getoption('gui'))"
                  "..' '..string.format('%.2f', obj.getvalue('time')))",
                  15),
        "16384 16384 2001900 false 1 false 0.50|");
    EXPECT_NE(run("obj.getinfo('Clock')").find("invalid get info name"), std::string::npos);
    // A number past the last blend mode isn't an error: 99 ends up as 23. An unknown name, further
    // down, is refused with a message.
    run("obj.setoption('blend', 99)");
    EXPECT_EQ(stage.section.state.blendMode, 23);
    run("obj.setoption('blend', 'overlay')");
    EXPECT_EQ(stage.section.state.blendMode, 5);
    EXPECT_NE(run("obj.setoption('blend', 'nope')").find("invalid blend type"), std::string::npos);
    // Compared whole, so the unknown option yields this one line and no further error.
    EXPECT_EQ(run("obj.setoption('sparkle', 1)"), "invalid set option name=sparkle|");
    EXPECT_NE(run("obj.getpoint(0)").find("not movement script."), std::string::npos);
    EXPECT_NE(run("obj.filter()").find("unsupported"), std::string::npos);
}

TEST_F(ScriptObjectTest, MovementScriptsReturnTheirFirstValue)
{
    Effect::ScriptMovement movement(u"move");
    movement.script.engine = Plugin::ScriptService::get()->findScriptPlugin(std::nullopt);
    Effect::EffectItemNumber item(nullptr, u"X", 0, -100, 100, 1);
    // Two points, so getpoint(1) is 7, getpoint('num') is 2, and their sum below is 9.
    item.values = {3, 7};
    Effect::ObjectFrame frame;
    frame.end = 9;
    auto value = [&](const std::string& text) {
        movement.script.text = text;
        return movement.getValue(item, frame.sectionTime(0), frame);
    };
    // A string that reads as a number is converted, and a script that returns nothing counts as 0.
    EXPECT_EQ(value("return '3'"), 3);
    EXPECT_EQ(value("local x = 1"), 0);
    EXPECT_EQ(value("return obj.getpoint(1) + obj.getpoint('num')"), 9);
    EXPECT_EQ(value("return obj.getinfo('script_path') == '/' and 1 or 2"), 1);
    // Drawing calls are refused in a movement script. The value falls back to 0 and the reason
    // goes to the log, which is searched below.
    EXPECT_EQ(value("obj.load('plane', 1, 1)"), 0);
    bool refused = false;
    for (const LogLine& line : log.take())
        refused = refused || line.text.find("not effect script.") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(ScriptObjectTest, PointsOfALinkedGroupGoRoundBothWays)
{
    Effect::ScriptMovement movement(u"move");
    movement.script.engine = Plugin::ScriptService::get()->findScriptPlugin(std::nullopt);
    Effect::EffectItemNumber x(nullptr, u"X", 0, -100, 100, 1), y(nullptr, u"Y", 0, -100, 100, 1),
        z(nullptr, u"Z", 0, -100, 100, 1);
    x.values = {1, 10};
    y.values = {2, 20};
    z.values = {3, 30};
    // Not used by name again: building the group is what links the three items, and it has to stay
    // alive while the scripts ask for points.
    Effect::EffectItemNumberGroup group(nullptr, {&x, &y, &z});
    Effect::ObjectFrame frame;
    frame.end = 9;
    // The movement is evaluated for x, so the offsets in the cases count from x in the order x, y,
    // z.
    auto value = [&](const std::string& text) {
        movement.script.text = text;
        return movement.getValue(x, frame.sectionTime(0), frame);
    };
    // Each case packs the points it read into the digits of one number.
    const struct {
        const char* script;
        double expected;
    } cases[] = {
        {"local a, b = obj.getpoint(0, 1, 2) return a * 10 + b", 23},
        {"return obj.getpoint(1, -1)", 30},
        {"local a, b = obj.getpoint(0, -2, 2) return a * 10 + b", 23},
        {"local a, b, c = obj.getpoint(0, 5, 3) return a * 100 + b * 10 + c", 312},
        {"return select('#', obj.getpoint(0, 0, 0))", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.script), c.expected) << c.script;
}

TEST_F(ScriptObjectTest, AnchorsNeedTheTracksTheyStandFor)
{
    stage.declare("--track0:X,-100,100,0\n");
    // The target 'track' needs a Y track beside the X track; with track0 alone the call fails.
    EXPECT_NE(run("obj.setanchor('track', 2)").find("invalid track name"), std::string::npos);
    stage.declare("--track0:X,-100,100,0\n--track1:Y,-100,100,0\n");
    // Y now holds three values, and a count of 0 takes the number of points from the tracks, hence
    // the first 3. The second 3 is the count passed in, though the table holds a single pair.
    stage.script->getTrackItem(1)->values = {1, 2, 3};
    EXPECT_EQ(run("debug_print(obj.setanchor('track', 0, 'line')..' '..obj.setanchor({1, 2}, 3, 'color'))"), "3 3|");
    // Without a picture, obj.effect leaves everything as it is.
    EXPECT_EQ(run("obj.ox = 5; obj.effect('ぼかし'); debug_print(obj.ox..' '..select('#', obj.getaudio(nil, 'x', 'pcm', 0)))"),
        "5 0|");
}

TEST_F(ScriptObjectTest, DataItemsAreReadByName)
{
    stage.declare("--data@buf:16\n");
    // The script receives the block as userdata, not as a Lua string or table.
    EXPECT_EQ(run("debug_print(type(obj.data('buf')))"), "userdata|");
    EXPECT_NE(run("obj.data('other')").find("invalid data name"), std::string::npos);
}

TEST_F(ScriptObjectTest, DraggedHandlesWriteTheirPointsBack)
{
    stage.declare("--param:pts={0,0,0,0};\n--track0:X,-100,100,0\n--track1:Y,-100,100,0\n");
    Effect::ScriptEffect::AnchorDrag drag;
    drag.target = "pts";
    // Points count from 0 and take two values each, so index 1 moves the third and fourth: 0 + 3
    // and 0 - 2. The list is written back with two decimals and without its braces.
    drag.index = 1;
    drag.valueCount = 4;
    drag.twoDimensional = true;
    drag.dx = 3;
    drag.dy = -2;
    stage.script->dragAnchor(drag);
    auto* table = dynamic_cast<Effect::EffectItemString*>(stage.script->findScriptItem("pts"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->text, u"0.00,0.00,3.00,-2.00");
    drag.index = 2; // beyond the list: nothing is written
    stage.script->dragAnchor(drag);
    EXPECT_EQ(table->text, u"0.00,0.00,3.00,-2.00");
    drag.target = "track";
    // The drag still carries index 2, but with the whole item as its section it moves the tracks'
    // first values: track0 takes dx and track1 takes dy.
    drag.section.code = Effect::AnchorTarget::kWholeItem;
    stage.script->dragAnchor(drag);
    EXPECT_EQ(stage.script->getTrackItem(0)->value(0), 3);
    EXPECT_EQ(stage.script->getTrackItem(1)->value(0), -2);
}

TEST_F(ScriptObjectTest, OtherLayersAreAskedAboutByNumber)
{
    auto other = std::make_shared<Edit::Object>();
    other->start = 0;
    other->end = 99;
    // Layer 2 here is 'layer3' to a script, and the span from 0 to 99 covers frame 0, where the
    // scripts below run.
    other->layer = 2;
    other->effects.push_back(std::make_shared<Effect::ScriptInput>(u"input"));
    stage.scene.ensureLayer(3);
    stage.scene.getLayerEntry(2).objects.push_back(other);
    // The bare layer name tells whether an object is there. With a field behind it, an empty layer
    // returns no values at all, which select counts as 0, while layer3 answers with its x of 0.
    EXPECT_EQ(run("debug_print(tostring(obj.getvalue('layer3'))..' '..tostring(obj.getvalue('layer2'))..' '"
                  "..select('#', obj.getvalue('layer99.x'))..' '..obj.getvalue('layer3.x'))"),
        "true false 0 0|");
    EXPECT_EQ(run("obj.getvalue('layerx')"), "invalid layer parameter|");
    EXPECT_NE(run("obj.getvalue(5)").find("invalid get value target"), std::string::npos);
}

TEST(ScriptColorMixTest, SixArgumentColoursRunOverTheObjectsLife)
{
    LogCapture log;
    Engines engines;
    Stage stage(10);
    // The first three arguments hold at the start and the last three at the end. RGB with a single
    // colour splits it again, and r keeps the first part, red. HSV starts at pure red, 0xFF0000 =
    // 16711680, and at 108 degrees gives red 51 and green 255, 0x33FF00 = 3407616.
    const std::string script = "local r = RGB(RGB(0, 0, 0, 100, 200, 50)) debug_print(r..' '..HSV(0, 100, 100, 120, 100, 100))";
    stage.run(script, 0);
    stage.run(script, 9);
    // At the last frame the mix stands at 0.9: red 90, and the hue at 108 degrees.
    EXPECT_EQ(log.scriptLines(), (std::vector<std::string>{"0 16711680", "90 3407616"}));
}

TEST_F(ScriptObjectTest, SetanchorAddsHandlesAndGuidesForTheFocusedObjectOnly)
{
    stage.scene.width = 640;
    stage.scene.height = 360;
    stage.declare("--param:pts={10,20,30};\n");
    Anchor::AnchorList list;
    stage.anchors = &list;
    // Counts the list's entries of one kind, since handles and guide lines share the same list.
    const auto kinds = [&](uint32_t kind) {
        return std::count_if(list.items.begin(), list.items.end(), [&](const Anchor::AnchorItem& i) { return i.kind == kind; });
    };

    // Not the focused object: the count, and nothing in the list.
    EXPECT_EQ(run("debug_print(obj.setanchor('pts', 2, 'line'))"), "2|");
    EXPECT_TRUE(list.items.empty());

    // A variable of three numbers and a count of 2: handles at (10, 20) and (30, 0), the
    // variable extended to four values, one segment between the two.
    stage.scene.focusObject = stage.object;
    // Lua evaluates the operands from left to right, so #pts and pts[4] are read after setanchor
    // has extended the table.
    EXPECT_EQ(run("debug_print(obj.setanchor('pts', 2, 'line')..' '..#pts..' '..pts[4])"), "2 4 0|");
    ASSERT_EQ(kinds(Anchor::kPoint20), 2);
    EXPECT_EQ(list.items[0].position, (Anchor::Vector4{10, 20, 0, 1}));
    EXPECT_EQ(list.items[1].position, (Anchor::Vector4{30, 0, 0, 1}));
    EXPECT_EQ(list.items[1].name, "pts");
    // The tag is the handle's index from 0, and the payload holds the variable's length, 2 handles
    // * 2 values = 4.
    EXPECT_EQ(list.items[1].tag, 1u);
    EXPECT_EQ(list.items[1].payloadC.value, 4u);
    // The two low bits tell an in handle (1) from an out handle (2), as the 'inout' case below
    // shows. Without that option both are clear.
    EXPECT_EQ(list.items[0].flags & 0x800003u, 0x800000u);
    EXPECT_EQ(kinds(Anchor::kColourLine), 1);

    // A table draws a closed triangle and offers no handles; a last "color" has no value to take.
    list.clear();
    EXPECT_EQ(run("debug_print(obj.setanchor({0, 0, 50, 0, 0, 50}, 3, 'loop', 'color'))"), "3|");
    EXPECT_EQ(kinds(Anchor::kPoint20), 0);
    // Three points give two segments, and 'loop' adds the one from the last back to the first.
    EXPECT_EQ(kinds(Anchor::kColourLine), 3);
    EXPECT_EQ(list.items[0].colour, (Anchor::Vector4{1, 1, 1, 1}));

    // "inout": the first half in, the second out, the halves not joined.
    list.clear();
    stage.declare("--param:pts={0,0,10,0,20,0,30,0};\n");
    EXPECT_EQ(run("debug_print(obj.setanchor('pts', 4, 'inout', 'line'))"), "4|");
    ASSERT_EQ(kinds(Anchor::kPoint20), 4);
    EXPECT_EQ(list.items[0].flags & 3u, 1u);
    EXPECT_EQ(list.items[1].flags & 3u, 1u);
    EXPECT_EQ(list.items[2].flags & 3u, 2u);
    EXPECT_EQ(list.items[3].flags & 3u, 2u);
    // Four points in one run would give three segments; leaving out the one between the halves
    // makes two.
    EXPECT_EQ(kinds(Anchor::kColourLine), 2);

    // A table value that reads as no number is the argument's error.
    EXPECT_NE(run("obj.setanchor({1, 'x'}, 1)").find("bad argument #1"), std::string::npos);
}
