// The real program opens a project holding every effect kind, each item moved away from
// its default with choices from the program's own lists (and a few names this machine
// does not list), and writes it back as the resume copy: every value comes back, and a
// second run changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/ProgramListsSupport.h"
#include "app/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

using namespace ProgramListsTest;
using Values = std::vector<std::pair<std::string, std::string>>;

// Sections and their values in order, the stored project path aside.
std::vector<std::pair<std::string, Values>> contents(const std::string& text)
{
    System::IniFile document;
    document.loadMemory(text);
    std::vector<std::pair<std::string, Values>> out;
    // The entry is added before "file" is filtered out, so a section with no other value still
    // counts when two projects are compared.
    for (const auto& name : document.sectionNames()) {
        auto& entry = out.emplace_back(name, Values{});
        for (const auto& [key, value] : document.getSection(name).keyMap())
            if (key != "file")
                entry.second.emplace_back(key, value.text);
    }
    return out;
}

// Writes a project one object at a time through writer and keeps in placed what each object should
// read back as. The test sets writer before the first place() and resets it once the project is
// finished.
class ProgramRoundTrip : public BoundLists {
protected:
    struct Placed {
        std::string frame; // identifies the object in the written project
        std::u16string effect;
        Values items;
    };

    // One object per effect: an input or control alone, an output or filter behind the
    // input of its media.
    void place(const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectDefine& define)
    {
        Effect::EffectService& registry = *Effect::EffectService::get();
        // The count of objects so far gives both the section name and the position: object 3
        // covers frames 300,329. They share layer 0, so the spacing keeps them from overlapping
        // and makes the frame text a unique key.
        const int32_t start = int32_t(placed.size()) * 100;
        const std::string name = std::to_string(placed.size());
        const std::string frame = std::to_string(start) + "," + std::to_string(start + 29);
        writer->writeSection(name);
        writer->writeValue("layer", std::string_view("0"));
        writer->writeValue("frame", std::string_view(frame));
        // Effect sections are numbered from 0 inside their object: an input placed alone as object
        // 3 is "3.0", a filter there comes after its input as "3.1".
        size_t k = 0;
        const uint8_t type = define.getType();
        if (type == Effect::EffectBase::kOutput || type == Effect::EffectBase::kFilter) {
            // The input has to suit the media; what is neither audio nor camera goes behind a
            // figure.
            const uint8_t media = define.getMedia();
            auto input = registry.createEffect(media == Effect::EffectBase::kAudio ? u"音声ファイル"
                    : media == Effect::EffectBase::kCamera                       ? u"カメラ制御"
                                                                                 : u"図形");
            writer->writeSection(name + "." + std::to_string(k++));
            // This input keeps the values it was created with and is not entered in placed, so its
            // own values are not compared later.
            input->writeIniSection(*writer);
        }
        writer->writeSection(name + "." + std::to_string(k));
        effect->writeIniSection(*writer);
        // The expected text is taken from the items by toString(), not from what was assigned to
        // them, so it is in the form the item itself gives.
        Placed entry{frame, define.getName(), {}};
        for (const Effect::EffectItem* item : effect->items)
            entry.items.emplace_back(item->nameUtf8(), item->toString());
        placed.push_back(std::move(entry));
    }

    std::unique_ptr<System::IniFile::Save> writer;
    std::vector<Placed> placed;
};

TEST_F(ProgramRoundTrip, EveryItemKindComesBackFromTheRealProgram)
{
    ASSERT_TRUE(fs::exists(TARVOK2_BINARY)) << "the program is not built";
    TestSupport::ProgramRun run;
    // The result is read from resume.tvp2 and progress from the log, so both are set up before the
    // first start.
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n[Edit]\r\nEditResume=1\r\n");
    // The program's figure folder holds the SVG the lists here were made with.
    fs::create_directories(run.dataFolder() / "Figure");
    fs::copy_file(data + "/Figure/雫.svg", run.dataFolder() / "Figure" / "雫.svg");

    const fs::path first = run.root / "every-kind.tvp2";
    writer = std::make_unique<System::IniFile::Save>(FilesTest::wide(first.string()));
    writer->writeSection("project");
    writer->writeValue("version", std::string_view("2001900"));
    writer->writeValue("file", std::string_view(""));
    writer->writeValue("display.scene", std::string_view("0"));
    const char* const scenes[][2] = {{"scene.0", "0"}, {"scene.1", "1"}};
    for (const auto& [section, id] : scenes) {
        writer->writeSection(section);
        writer->writeValue("scene", std::string_view(id));
        if (std::string_view(id) == "1")
            writer->writeValue("name", std::u16string_view(kMaskScene));
        writer->writeValue("video.width", std::string_view("640"));
        writer->writeValue("video.height", std::string_view("480"));
        writer->writeValue("video.rate", std::string_view("30"));
        writer->writeValue("video.scale", std::string_view("1"));
    }

    Effect::EffectService& registry = *Effect::EffectService::get();
    auto defines = registry.getEffectDefines();
    // Sorting by name gives an effect the same object number and frames whatever order the
    // registry returns.
    std::sort(defines.begin(), defines.end(),
        [](const Effect::EffectDefine* a, const Effect::EffectDefine* b) { return a->getName() < b->getName(); });
    for (Effect::EffectDefine* define : defines) {
        auto effect = define->createInstance();
        for (Effect::EffectItem* item : effect->items)
            changeFromDefault(*item);
        place(effect, *define);
    }
    // Names valid elsewhere that this machine does not list.
    const std::pair<uint8_t, const char*> unlisted[] = {
        {Effect::kItemFont, "Not Installed Sans"},
        {Effect::kItemFigure, "雫2"},
        {Effect::kItemMask, "消えた図形"},
        {Effect::kItemYUV, "BT.2100,1"},
    };
    // Each name goes to the first effect, in sorted order, that has an item of its kind. That
    // effect is placed a second time, as a new object with its other items left as created.
    for (const auto& [kind, text] : unlisted) {
        bool found = false;
        for (Effect::EffectDefine* define : defines) {
            auto effect = define->createInstance();
            for (Effect::EffectItem* item : effect->items)
                if (item->kind == kind && !found) {
                    item->fromString(text);
                    found = true;
                }
            if (found) {
                place(effect, *define);
                break;
            }
        }
        EXPECT_TRUE(found) << text;
    }
    // The project must be complete and the writer released before the program opens the same file.
    writer->finish();
    writer.reset();
    // One object per define would only equal the effect count; being greater shows that objects
    // with unlisted names were placed too.
    ASSERT_GT(placed.size(), registry.effectCount());

    run.start({QString::fromStdString(first.string())});
    // SIGTERM has to wait for this line: sent earlier, it could end the program before the project
    // is loaded, and the resume copy would not hold it.
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "load project file : " + first.string()))
        << run.standardError() << run.allLogText(run.dataFolder() / "Log");
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();
    const std::string canonical = run.readFile(run.dataFolder() / "resume.tvp2");
    ASSERT_FALSE(canonical.empty());
    // This covers the unlisted names as well: they must load without being reported as invalid.
    EXPECT_EQ(run.allLogText(run.dataFolder() / "Log").find("effect parameter invalid"), std::string::npos);

    // Every value as it was written, in the object that starts at the same frame.
    System::IniFile document;
    document.loadMemory(canonical);
    // Objects are found by their frames, so the program may number them differently. Only names
    // made of digits are objects: "12" is taken, "12.0" and "scene.0" are not.
    std::map<std::string, std::string> objectByFrame;
    for (const auto& name : document.sectionNames())
        if (name.find_first_not_of("0123456789") == std::string::npos)
            objectByFrame[document.getSection(name).findValue("frame").text] = name;
    for (const Placed& entry : placed) {
        SCOPED_TRACE(System::WideToUtf8(entry.effect));
        ASSERT_TRUE(objectByFrame.count(entry.frame));
        const std::string& object = objectByFrame[entry.frame];
        bool seen = false;
        // Walks the object's effect sections 0, 1, 2 and so on, and ends at the first index that
        // does not exist.
        for (int k = 0;; ++k) {
            const auto section = document.getIndexedSection(object, k);
            if (!section.exists())
                break;
            // Passes over the input that place() put in front of an output or filter.
            if (section.findValue("effect.name").text != System::WideToUtf8(entry.effect))
                continue;
            seen = true;
            for (const auto& [key, value] : entry.items)
                EXPECT_EQ(section.findValue(key).text, value) << key;
        }
        // Without this, an object that lost its effect would pass, since no value would have been
        // compared.
        EXPECT_TRUE(seen);
    }

    // The program's own form reads back to itself.
    const fs::path second = run.root / "canonical.tvp2";
    run.writeFile(second, canonical);
    // The first run's copy must go, or the last comparison could read it again and pass although
    // the second run wrote nothing.
    fs::remove(run.dataFolder() / "resume.tvp2");
    run.start({QString::fromStdString(second.string())});
    // The log folder still holds the first run's text, so the message is matched with the second
    // file's path.
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "load project file : " + second.string()));
    ASSERT_TRUE(run.terminate());
    // Compared as sections and values, not bytes, because the stored project path may differ
    // between the two runs.
    EXPECT_EQ(contents(run.readFile(run.dataFolder() / "resume.tvp2")), contents(canonical));
}

} // namespace
