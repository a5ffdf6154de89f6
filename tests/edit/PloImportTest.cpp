#include "EditTestSupport.h"

#include "platform/os/CodePage.h"

namespace {

using namespace EditTest;

class PloImportTest : public EditServiceTest {
protected:
    // Writes the text in the legacy code page, as old files are.
    std::u16string write(const char* name, const std::string& utf8)
    {
        FilesTest::writeBytes(data + "/" + name, Platform::utf8ToCp932(utf8));
        return FilesTest::wide(data + "/" + name);
    }
};

std::string objectSection(int n, int layer, int start, int end, const std::string& extra = "",
    const std::string& effect = "画像ファイル")
{
    const std::string id = std::to_string(n);
    return "[" + id + "]\nlayer=" + std::to_string(layer) + "\nstart=" + std::to_string(start) + "\nend="
        + std::to_string(end) + "\n" + extra + "[" + id + ".0]\n_name=" + effect + "\n";
}

TEST_F(PloImportTest, ImportsAsANewSceneWithChainsAndTheOverlayRule)
{
    const std::string text = "[plenar]\nwidth=640\nheight=480\nrate=30\nscale=1\n"
        + objectSection(0, 1, 1, 30, "chain=1\n")            // a chain with nothing before it stands alone
        + objectSection(1, 1, 31, 60, "chain=1\n")           // continues object 0
        + objectSection(2, 1, 70, 80, "chain=1\n")           // a gap: stands alone
        + objectSection(3, 2, 1, 10, "", "ぼかし")            // a filter first: refused
        + objectSection(4, 3, 1, 10, "overlay=1\ncamera=0\n", "ぼかし")
        + objectSection(5, 4, 10, 5);                        // end before start
    ASSERT_TRUE(service->loadPloScene(write("intro.plo", text)));
    auto& scene = *service->getCurrentScene();
    EXPECT_EQ(scene.name, u"intro");
    EXPECT_EQ(scene.id, 1);
    EXPECT_EQ(scene.audioRate, 48000);
    auto& first = scene.getLayerEntry(0).objects;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->start, 0);
    EXPECT_EQ(first[0]->end, 59);
    EXPECT_EQ(first[0]->sections, std::vector<int32_t>{30});
    EXPECT_EQ(first[1]->start, 69);
    EXPECT_TRUE(scene.getLayerEntry(1).objects.empty());
    ASSERT_EQ(scene.getLayerEntry(2).objects.size(), 1u);
    EXPECT_FALSE(scene.getLayerEntry(2).objects[0]->camera);
    EXPECT_TRUE(scene.getLayerEntry(3).objects.empty());
}

TEST_F(PloImportTest, BrokenFilesLeaveNoScene)
{
    EXPECT_FALSE(service->loadPloScene(write("bad.plo", "[other]\nx=1\n")));
    EXPECT_FALSE(service->loadPloScene(write("bad2.plo", "[plenar]\nwidth=640\n")));
    EXPECT_EQ(service->getProject().scenes.size(), 1u);
    EXPECT_EQ(service->getCurrentScene()->id, 0);
    ASSERT_TRUE(service->loadPloScene(write(".plo", "[plenar]\nwidth=64\nheight=48\nrate=30\nscale=1\n")));
    EXPECT_EQ(service->getCurrentScene()->name, u"Scene1");
}

} // namespace
