// The README against the tree: every path it names in `backticks`, every command of its code
// blocks and every picture it links exists; and the picture's script, run on the real
// program, makes a picture of the main window with the README's project in it.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// tests/data/../..
fs::path sourceRoot() { return fs::path(TARVOK2_TEST_DATA).parent_path().parent_path(); }
// The build folder the program was built in: <build>/bin/tarvok2.
fs::path buildRoot() { return fs::path(TARVOK2_BINARY).parent_path().parent_path(); }

std::string readme()
{
    std::ifstream in(sourceRoot() / "README.md", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where a path the README gives is in this tree: "build/..." is the build folder, whatever
// it is named here; a path whose first part is not in the tree (a data folder's "Plugin/",
// "$XDG_DATA_HOME/...") is not a path of the tree, and is empty.
fs::path inTree(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ','))
        text.pop_back();
    if (text.find('/') == std::string::npos || text.find_first_of("$~%*<>:") != std::string::npos
        || text.front() == '/' || text.front() == '.')
        return {};
    const std::string first = text.substr(0, text.find('/'));
    if (first == "build")
        return buildRoot() / text.substr(first.size() + 1);
    return fs::exists(sourceRoot() / first) ? sourceRoot() / text : fs::path();
}

bool near(QRgb c, int r, int g, int b) { return std::abs(qRed(c) - r) <= 24 && std::abs(qGreen(c) - g) <= 24 && std::abs(qBlue(c) - b) <= 24; }

// The picture of the main window: its size, many colours (not a blank or one-colour screen),
// the light menu bar over the window, and the project's orange circle and yellow star in the
// preview.
std::string judge(const QImage& image)
{
    if (image.isNull())
        return "no picture";
    if (image.size() != QSize(1280, 800))
        return "size " + std::to_string(image.width()) + "x" + std::to_string(image.height());
    QSet<QRgb> colours;
    int orange = 0, star = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c & 0xffffff);
            orange += near(c, 0xff, 0x8a, 0x3d);
            star += near(c, 0xff, 0xd2, 0x3f);
        }
    if (colours.size() < 64)
        return "only " + std::to_string(colours.size()) + " colours";
    if (orange < 2000 || star < 2000)
        return "the project is not in the preview (circle " + std::to_string(orange) + ", star " + std::to_string(star)
            + " pixels)";
    int light = 0;
    for (int x = 0; x < 600; ++x)
        light += qGray(image.pixel(x, 30)) > 200;
    if (light < 300)
        return "no menu bar";
    return {};
}

} // namespace

TEST(Readme, EveryPathCommandAndPictureItNamesExists)
{
    const std::string text = readme();
    ASSERT_FALSE(text.empty());
    int paths = 0;
    // `spans` in the text (inline code), each word of it that is a path of the tree.
    const std::regex span("`([^`\n]+)`"), word("[^ ]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), span); it != std::sregex_iterator(); ++it) {
        const std::string inside = (*it)[1];
        for (auto w = std::sregex_iterator(inside.begin(), inside.end(), word); w != std::sregex_iterator(); ++w) {
            const fs::path path = inTree(w->str());
            if (path.empty())
                continue;
            ++paths;
            EXPECT_TRUE(fs::exists(path)) << "`" << inside << "`: " << path;
        }
    }
    // Commands of the indented code blocks: the program each line starts, when it is one of the tree.
    const std::regex command("(^|\n)    ([^ \n#]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), command); it != std::sregex_iterator(); ++it) {
        const fs::path path = inTree((*it)[2]);
        if (path.empty())
            continue;
        ++paths;
        EXPECT_TRUE(fs::is_regular_file(path) && (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none)
            << "command " << (*it)[2] << " is not a program of the tree";
    }
    // Pictures and links to files of the tree.
    int pictures = 0;
    const std::regex link("\\]\\(([^)# ]+)\\)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        if (target.find("://") != std::string::npos)
            continue;
        EXPECT_TRUE(fs::exists(sourceRoot() / target)) << "link " << target;
        if (target.ends_with(".png")) {
            ++pictures;
            const QImage picture(QString::fromStdString((sourceRoot() / target).string()));
            EXPECT_EQ(judge(picture), "") << target;
            if (fs::exists(sourceRoot() / target)) {
                EXPECT_LT(fs::file_size(sourceRoot() / target), 500u * 1024) << target << " is too large for a repository";
            }
        }
    }
    // The README names its tools and shows its picture: a parse that finds nothing is broken.
    EXPECT_GE(paths, 5);
    EXPECT_GE(pictures, 1);
}

// The README's picture comes from tools/screenshot; that script still makes it from the
// program as built.
TEST(Readme, ScreenshotScriptShowsTheMainWindowWithItsProject)
{
    const fs::path out = fs::temp_directory_path() / ("tarvok2-readme-" + std::to_string(::getpid()) + ".png");
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVOK2_PROGRAM", TARVOK2_BINARY);
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", {QString::fromStdString((sourceRoot() / "tools" / "screenshot").string()),
                             QString::fromStdString(out.string())});
    ASSERT_TRUE(script.waitForFinished(280000)) << "tools/screenshot did not finish";
    const QString output = QString::fromUtf8(script.readAll());
    ASSERT_EQ(script.exitCode(), 0) << output.toStdString();
    const QImage image(QString::fromStdString(out.string()));
    fs::remove(out);
    EXPECT_EQ(judge(image), "");
}
