/*
 * Checks how FileName expands %Name% variables, builds the table behind them, splits paths and
 * reads file dialog filters. The fixture points the process-wide table into a fresh folder before
 * each of its tests, and expected paths are put together from that folder. buildVariableList
 * returns a table and makes its folders without installing it; setVariableList installs one, and
 * an empty one makes the next lookup work out the real folders again. Path splitting and filters
 * depend on no folder, so those tests do without the fixture.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "FilesTestSupport.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

using namespace System;
using FilesTest::wide;

namespace {

// Each token between its percent signs is also the name of the folder below the data folder. These
// nine with %AppInstall% and %AppData% make the eleven entries of the table.
const char16_t* const kSubFolders[] = {u"%Plugin%", u"%Script%", u"%Default%", u"%Alias%", u"%Figure%",
    u"%Transition%", u"%Language%", u"%Backup%", u"%Log%"};

class FileNameTest : public FilesTest::FolderTest {};

// The leading token picks the variable, and a second occurrence of that same token is replaced as
// well, as in the %Log% case. Backslashes become slashes only when something was expanded:
// C:\a\%AppData%\x comes back exactly as it went in.
TEST_F(FileNameTest, ExpandsOnlyALeadingKnownVariable)
{
    const std::u16string appData = wide(data);
    const std::u16string log = wide(data + "/Log");
    struct Case {
        std::u16string path;
        std::u16string expected;
    } cases[] = {
        {u"%AppData%\\style.conf", appData + u"/style.conf"},
        {u"%AppData%", appData},
        {u"%AppInstall%/system.conf", wide(install) + u"/system.conf"},
        {u"%Log%\\x_%Log%.txt", log + u"/x_" + log + u".txt"},
        // Only the leading token is expanded; another token stays as it is.
        {u"%AppData%\\%Log%\\a", appData + u"/%Log%/a"},
        {u"%Unknown%\\x.txt", u"%Unknown%\\x.txt"},
        {u"C:\\a\\%AppData%\\x", u"C:\\a\\%AppData%\\x"},
        {u"%%AppData%", u"%%AppData%"},
        {u"%AppData", u"%AppData"},
        {u"plain\\path.txt", u"plain\\path.txt"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(FileName::expand(c.path)), WideToUtf8(c.expected)) << WideToUtf8(c.path);
}

TEST_F(FileNameTest, BuildsTheElevenVariablesUnderThePerUserFolder)
{
    // Neither "home" nor "share" exists yet, so building the table has to make the whole chain of
    // parents.
    const std::string fallback = root + "/home/share/tarvok2";
    auto list = FileName::buildVariableList(wide(install), wide(fallback));
    EXPECT_EQ(list.size(), 11u);
    EXPECT_EQ(list[u"%AppInstall%"], wide(install));
    EXPECT_EQ(list[u"%AppData%"], wide(fallback));
    struct stat st;
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits, and 0700 gives access
    // to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the per-user data folder is private";
    for (const char16_t* token : kSubFolders) {
        const std::u16string folder = list[token];
        // Drops both percent signs: "%Plugin%" has 8 characters, so 6 are taken from index 1,
        // which gives "Plugin".
        const std::u16string name(token + 1, std::char_traits<char16_t>::length(token) - 2);
        EXPECT_EQ(folder, wide(fallback) + u"/" + name);
        EXPECT_TRUE(File::isDirectory(folder)) << WideToUtf8(folder);
    }
}

TEST_F(FileNameTest, ADataFolderBesideTheExecutableWins)
{
    const std::string portable = install + "/data";
    ASSERT_EQ(::mkdir(portable.c_str(), 0755), 0);
    const std::string fallback = root + "/never";
    // The install path is passed with a trailing slash, which must not show up in %AppInstall% or
    // double the slash in the folders below.
    auto list = FileName::buildVariableList(wide(install + "/"), wide(fallback));
    EXPECT_EQ(list[u"%AppInstall%"], wide(install));
    EXPECT_EQ(list[u"%AppData%"], wide(portable));
    EXPECT_EQ(list[u"%Backup%"], wide(portable + "/Backup"));
    // The fallback is not even created when the portable folder is used.
    EXPECT_FALSE(File::exists(wide(fallback)));
}

TEST_F(FileNameTest, AFolderThatCannotBeMadeFailsTheTable)
{
    // A plain file stands where a parent folder is needed. Unlike a folder without write
    // permission, this also fails for root.
    FilesTest::writeBytes(root + "/file", "x");
    EXPECT_THROW(FileName::buildVariableList(wide(install), wide(root + "/file/tarvok2")), std::runtime_error);
}

TEST_F(FileNameTest, TheProcessTableUsesTheExecutableFolderAndTheDataHome)
{
    char exe[4096];
    // readlink does not write a terminating NUL, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string exeFolder = std::string(exe, size_t(n)).substr(0, std::string(exe, size_t(n)).rfind('/'));
    // A data folder beside the executable, where one was made, is the data folder.
    const bool beside = File::isDirectory(wide(exeFolder + "/data"));
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    // Clears the fixture's table so that the next lookup builds the real one. This has to follow
    // setenv, because XDG_DATA_HOME decides where the data folder goes.
    FileName::setVariableList({});
    EXPECT_EQ(FileName::expand(u"%AppInstall%\\system.conf"), wide(exeFolder + "/system.conf"));
    EXPECT_EQ(FileName::getVariable(u"%Log%"), wide(beside ? exeFolder + "/data/Log" : root + "/xdg/tarvok2/Log"));
    // An unset variable is removed again rather than set to an empty string, which would be a
    // different state for later tests.
    if (saved)
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// The last separator of either kind ends the directory, and the last dot of the file name starts
// the extension, so the dot in "dir.d/file" does not count. The extension comes back in lower case
// without its dot, while the other parts keep their case: mixed\dir/x.Tvp2 gives "mixed\dir",
// "x.Tvp2", "x" and "tvp2".
TEST(FileNamePathTest, SplitsPaths)
{
    struct Case {
        std::u16string path, directory, fileName, baseName, extension;
    } cases[] = {
        {u"a/b/c.txt", u"a/b", u"c.txt", u"c", u"txt"},
        {u"a\\b\\C.PNG", u"a\\b", u"C.PNG", u"C", u"png"},
        {u"dir.d/file", u"dir.d", u"file", u"file", u""},
        {u"dir.d\\file", u"dir.d", u"file", u"file", u""},
        {u"file.tar.gz", u"", u"file.tar.gz", u"file.tar", u"gz"},
        {u"mixed\\dir/x.Tvp2", u"mixed\\dir", u"x.Tvp2", u"x", u"tvp2"},
        {u"folder/", u"folder", u"", u"", u""},
        {u"name.", u"", u"name.", u"name", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        EXPECT_EQ(FileName::getDirectory(c.path), c.directory);
        EXPECT_EQ(FileName::getFileName(c.path), c.fileName);
        EXPECT_EQ(FileName::getBaseName(c.path), c.baseName);
        EXPECT_EQ(FileName::getExtension(c.path), c.extension);
    }
}

TEST_F(FileNameTest, TimeStampedNamesAreExpanded)
{
    const std::u16string name = FileName::makeTimeStampedName(u"%Backup%\\", u"project", u"tvp2");
    const std::string text = WideToUtf8(name);
    const std::string prefix = data + "/Backup/project_";
    // Stops the test on a mismatch; a text shorter than the prefix would make the substr below
    // throw.
    ASSERT_EQ(text.substr(0, prefix.size()), prefix);
    // The current time is not known here, so just the shape of the stamp is checked: fixed-width
    // groups of digits, then the extension.
    EXPECT_TRUE(std::regex_match(text.substr(prefix.size()),
        std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}-\d{3}\.tvp2)")))
        << text;
}

TEST(FileNameFilterTest, MatchesExtensionsOfFilters)
{
    // The literal has NULs between its labels and patterns, so its length must come from the array
    // and not from the first NUL.
    const std::u16string bitmap = FileName::makeFilterString(u"BmpFile (*.bmp)\0*.bmp\0TgaFile (*.tga)\0*.tga\0");
    const std::u16string writer = FileName::makeFilterString(
        u"PngFile (*.png)\0*.png\0JpegFile (*.jpg)\0*.JPG\0BmpFile (*.bmp)\0*.bmp\0GifFile (*.gif)\0*.gif\0");
    // The index counts from 1, and 0 means that no filter matches. Case is ignored on both sides:
    // "x.jpg" finds "*.JPG", the second pair of the writer filter.
    EXPECT_EQ(FileName::findFilterIndex(FileName::svgFilter(), u"a/B.SVG"), 1);
    EXPECT_EQ(FileName::findFilterIndex(FileName::svgFilter(), u"a/b.txt"), 0);
    EXPECT_EQ(FileName::findFilterIndex(FileName::svgFilter(), u"noextension"), 0);
    EXPECT_EQ(FileName::findFilterIndex(bitmap, u"x\\image.tga"), 2);
    EXPECT_EQ(FileName::findFilterIndex(writer, u"x.jpg"), 2);
    // Unlike the index above, this one counts from 0. An index outside the list gives an empty
    // string, and "*.*" gives "*".
    EXPECT_EQ(FileName::getFilterExtension(FileName::projectFilter(), 0), u"tvp2");
    EXPECT_EQ(FileName::getFilterExtension(FileName::projectFilter(), 1), u"*");
    EXPECT_EQ(FileName::getFilterExtension(FileName::projectFilter(), 2), u"");
    EXPECT_EQ(FileName::getFilterExtension(FileName::projectFilter(), -1), u"");
    EXPECT_EQ(FileName::getFilterExtensions(writer), (std::vector<std::u16string>{u"png", u"jpg", u"bmp", u"gif"}));
    // Patterns that are not "*.ext" and the "*.*" pattern name no extension.
    EXPECT_EQ(FileName::getFilterExtensions(FileName::makeFilterString(u"Images\0*.png;*.Jpeg;x.txt;*.*\0")),
        (std::vector<std::u16string>{u"png", u"jpeg"}));
}

TEST(FileNameFilterTest, FilterStringsKeepTheirPairs)
{
    // Stored as label, NUL, pattern, NUL for each pair. With the string's own terminator, c_str()
    // ends in two NULs, which closes the list.
    const std::u16string& project = FileName::projectFilter();
    // The text ends with the NUL of the last pair; the string's terminator is the extra one.
    EXPECT_EQ(project.back(), u'\0');
    EXPECT_NE(project[project.size() - 2], u'\0');
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    EXPECT_EQ(FileName::getFilterPairs(project),
        (Pairs{{u"ProjectFile (*.tvp2)", u"*.tvp2"}, {u"AllFile (*.*)", u"*.*"}}));
    EXPECT_EQ(FileName::getFilterPairs(FileName::modelFilter()), (Pairs{{u"ObjFile (*.obj)", u"*.obj"}}));
    EXPECT_EQ(FileName::getFilterPairs(FileName::pngFilter()),
        (Pairs{{u"PngFile (*.png)", u"*.png"}, {u"AllFile (*.*)", u"*.*"}}));
    EXPECT_EQ(FileName::getFilterPairs(FileName::anyFileFilter()), (Pairs{{u"AllFile (*.*)", u"*.*"}}));
}

} // namespace
