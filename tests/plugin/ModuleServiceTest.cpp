// The trust list and the install of dropped files, with the question answered by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/os/FileTrust.h"
#include "plugin/ModuleService.h"
#include "system/FilesTestSupport.h"
#include "system/Log.h"
#include "system/ProcessState.h"
#include "system/Text.h"

namespace fs = std::filesystem;
using Plugin::ModuleService;

namespace {

// Fixture around one ModuleService whose question is answered by `answer`, which starts as false,
// so a test declines unless it says otherwise. What was asked, the warnings logged and the quits
// requested pile up in the fields below; a test that counts from a later point clears them itself.
class TrustTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        // The base goes first because the helpers build their paths from its folders. The log sink
        // comes before the service, so warnings from the service's construction are collected too.
        FolderTest::SetUp();
        System::Log::setSink([this](const System::Log::Type& type, const char*, const char* text) {
            if (std::string(type.name) == "WARN")
                warnings.push_back(text);
        });
        service = std::make_unique<ModuleService>();
        service->question = [this](const std::u16string& key, const std::u16string& path, bool install) {
            asked.push_back(System::WideToUtf8(key));
            askedPaths.push_back(System::WideToUtf8(path));
            askedInstall = install;
            return answer;
        };
        service->quitForInstall = [this] { ++quits; };
    }
    void TearDown() override
    {
        // The service goes while the sink and the vectors it fills still exist. The restart flag
        // belongs to the process and is set by an accepted install, so leaving it set would leak
        // into the next test.
        service.reset();
        System::restartRequested = false;
        System::Log::setSink({});
        FolderTest::TearDown();
    }

    // Writes a file into the plugin folder and returns its full path. Calling it again with the
    // same name swaps the content.
    std::string plugin(const std::string& name, const std::string& bytes = "plugin bytes")
    {
        const std::string path = data + "/Plugin/" + name;
        FilesTest::writeBytes(path, bytes);
        // Replaces the whole permission set, so the umask of the machine does not matter. Without
        // this a umask that leaves group write on would get the file refused before its hash
        // counts.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        return path;
    }

    void writeList(const std::string& text) { FilesTest::writeBytes(data + "/module.ini", text); }
    std::string list() const { return FilesTest::readBytes(data + "/module.ini"); }

    bool confirm(const std::string& path) { return bool(service->confirmTrust(FilesTest::wide(path))); }

    std::unique_ptr<ModuleService> service;
    std::vector<std::string> asked, askedPaths, warnings;
    bool askedInstall = false;
    bool answer = false;
    int quits = 0;
};

// One section of the list in the exact form saveTrustList writes. The hash is taken from the file
// at the moment of the call, so calling it after a swap gives the new content's entry.
std::string entry(const std::string& key, const std::string& path)
{
    return "[" + key + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(path) + "\r\n";
}

TEST_F(TrustTest, TrustFollowsTheFilesContent)
{
    const std::string path = plugin("foo.tvx2");
    writeList(entry("foo.tvx2", path));
    service->loadTrustList();
    EXPECT_TRUE(confirm(path));
    EXPECT_TRUE(asked.empty());

    // Swapped after it was trusted: asked again, with its full path.
    plugin("foo.tvx2", "other bytes");
    // The stored hash belongs to the old bytes, so the question comes up, and `answer` is still
    // false.
    EXPECT_FALSE(confirm(path));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "foo.tvx2");
    EXPECT_EQ(askedPaths[0], path);
    EXPECT_FALSE(askedInstall);

    answer = true;
    EXPECT_TRUE(confirm(path));
    service->saveTrustList();
    // The entry is built here from the swapped file, so this holds only if accepting replaced the
    // old hash.
    EXPECT_EQ(list(), entry("foo.tvx2", path));
}

TEST_F(TrustTest, AFaultySectionCostsOnlyItsOwnEntry)
{
    const std::string a = plugin("a.tvx2"), b = plugin("b.tvx2"), c = plugin("c.tvx2"), d = plugin("d.tvx2");
    // Section b has a hash but no trust key and is dropped with a warning; d has the key with
    // nothing after it and is kept. The sound c behind b shows that reading goes on after the bad
    // section.
    writeList(entry("a.tvx2", a) + "[b.tvx2]\r\nsha256=00\r\n" + entry("c.tvx2", c) + "[d.tvx2]\r\ntrust=\r\n");
    service->loadTrustList();
    const auto& entries = service->entries();
    EXPECT_EQ(entries.count(u"a.tvx2"), 1u);
    EXPECT_EQ(entries.count(u"b.tvx2"), 0u);
    EXPECT_EQ(entries.count(u"c.tvx2"), 1u);
    ASSERT_EQ(entries.count(u"d.tvx2"), 1u);
    EXPECT_EQ(entries.at(u"d.tvx2").trust, 0);
    EXPECT_FALSE(warnings.empty());

    EXPECT_TRUE(confirm(a));
    EXPECT_TRUE(confirm(c));
    // An empty value reads as 0: asked again, and written back with 0 when declined.
    EXPECT_FALSE(confirm(d));
    EXPECT_FALSE(confirm(b));
    // Files a and c match their hashes and raise no question. The order is that of the confirm
    // calls, not of the list.
    EXPECT_EQ(asked, (std::vector<std::string>{"d.tvx2", "b.tvx2"}));
    service->saveTrustList();
    // Both b and d were declined, but only d had an entry to keep. A declined file without an
    // entry leaves no section behind, and an untrusted entry is written without a hash.
    EXPECT_EQ(list(), entry("a.tvx2", a) + entry("c.tvx2", c) + "[d.tvx2]\r\ntrust=0\r\n");
}

TEST_F(TrustTest, TheListIsRewrittenOnlyWhenSomethingChanged)
{
    const std::string a = plugin("a.tvx2"), b = plugin("b.tvx2");
    const std::string original = entry("a.tvx2", a) + entry("b.tvx2", b);
    writeList(original);
    service->loadTrustList();
    EXPECT_TRUE(confirm(a));
    EXPECT_TRUE(confirm(b));
    // Deleting the list makes a write visible: had saveTrustList written anything, the file would
    // be back.
    fs::remove(data + "/module.ini");
    service->saveTrustList();
    EXPECT_FALSE(fs::exists(data + "/module.ini"));

    // b.tvx2 removed: the next start writes the list without it.
    writeList(original);
    service->loadTrustList();
    // The file of b is still on disk; its entry goes because nothing confirmed it between this
    // load and the save. That b was confirmed before the reload does not count, so loading starts
    // the bookkeeping afresh.
    EXPECT_TRUE(confirm(a));
    service->saveTrustList();
    EXPECT_EQ(list(), entry("a.tvx2", a));
}

TEST_F(TrustTest, UnwritableListIsAWarning)
{
    const std::string a = plugin("a.tvx2");
    // Accepting a new file changes the entries, so the save below really tries to write.
    answer = true;
    EXPECT_TRUE(confirm(a));
    fs::create_directories(data + "/module.ini"); // a folder where the file should be
    service->saveTrustList();
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("trust list not written"), std::string::npos);
}

// Files others could change, and names that could forge lines of the list, are refused
// without a question.
TEST_F(TrustTest, UnsafeFilesAndNamesAreNeverAskedAbout)
{
    // With a yes ready, a question that slipped through would turn into trust and fail the checks
    // below.
    answer = true;
    const std::string writable = plugin("w.tvx2");
    fs::permissions(writable, fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(confirm(writable));
    const std::string groupWritable = plugin("g.tvx2");
    fs::permissions(groupWritable, fs::perms::group_write, fs::perm_options::add);
    EXPECT_FALSE(confirm(groupWritable));
    fs::create_directories(data + "/Open");
    // The file in this folder is closed to others, so the refusal can only come from the folder:
    // whoever may write there could replace the file.
    fs::permissions(data + "/Open", fs::perms::all);
    FilesTest::writeBytes(data + "/Open/o.tvx2", "x");
    fs::permissions(data + "/Open/o.tvx2", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(confirm(data + "/Open/o.tvx2"));
    // Brackets, line breaks and control characters would break the section header that holds the
    // key.
    for (const char16_t* name : {u"a]b.tvx2", u"[a.tvx2", u"a\nb.tvx2", u"a\rb.tvx2", u"a\x01.tvx2"})
        EXPECT_FALSE(service->confirmTrustModule(name, u"", false));
    // The subfolder becomes part of the key, so it is held to the same rule as the name.
    EXPECT_FALSE(service->confirmTrustModule(u"x.anm2", u"bad]sub", false));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(service->entries().empty());
    // Three files, five names and one subfolder were refused, each owing at least one warning.
    EXPECT_GE(warnings.size(), 9u);
}

TEST_F(TrustTest, InstallFileLists)
{
    // The extension is compared whole and without regard to case, and one unsuitable file spoils
    // the list. An empty list passes, so a caller has to handle having nothing to install.
    const struct {
        std::vector<std::u16string> paths;
        bool installable;
    } cases[] = {
        {{}, true},
        {{u"/x/A.TVX2"}, true},
        {{u"/x/a.anm2", u"/x/b.mod2", u"/x/c.tvi2"}, true},
        {{u"/x/a.tvx"}, false},
        {{u"/x/a.tvx2x"}, false},
        {{u"/x/a.tvx2", u"/x/b.tvl2"}, false},
        {{u"/x/a.tvp2"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleService::isInstallFileList(c.paths), c.installable) << c.paths.size();
    // An extension or type number that is not known throws instead of falling back to some folder.
    EXPECT_THROW(ModuleService::getInstallFileType(u"a.txt"), std::runtime_error);
    EXPECT_THROW(ModuleService::getInstallPluginScriptPath(3, u""), std::runtime_error);
}

TEST_F(TrustTest, InstallTakesAPrivateCopyAndPlacesItAtShutdown)
{
    fs::create_directories(data + "/Script/Effects");
    // This copy decides where the dropped x.anm2 goes: a script already present in a subfolder is
    // replaced there, while the new y.anm2 lands in the script folder itself.
    FilesTest::writeBytes(data + "/Script/Effects/x.anm2", "old");
    const std::string drop = root + "/drop";
    fs::create_directories(drop);
    for (const char* name : {"x.anm2", "y.anm2", "z.tvx2"})
        FilesTest::writeBytes(drop + "/" + name, std::string("new ") + name);

    // Declining every file changes nothing.
    answer = false;
    service->installFiles({FilesTest::wide(drop + "/x.anm2"), FilesTest::wide(drop + "/z.tvx2")});
    EXPECT_FALSE(service->installRequested());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(System::restartRequested);
    EXPECT_FALSE(fs::exists(data + "/module.ini"));

    answer = true;
    asked.clear();
    service->installFiles({FilesTest::wide(drop + "/x.anm2"), FilesTest::wide(drop + "/y.anm2"),
        FilesTest::wide(drop + "/z.tvx2")});
    // The subfolder is joined to the name with a backslash in the key, whatever separator the
    // paths on disk use.
    EXPECT_EQ(asked, (std::vector<std::string>{"Effects\\x.anm2", "y.anm2", "z.tvx2"}));
    EXPECT_EQ(askedPaths.back(), drop + "/z.tvx2");
    EXPECT_TRUE(askedInstall);
    // Three accepted files lead to a single quit request.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(System::restartRequested);
    // Accepted keys are recorded before the copies exist at their places.
    const std::string recorded = list();
    EXPECT_NE(recorded.find("[Effects\\x.anm2]\r\ntrust=1\r\nsha256="), std::string::npos) << recorded;

    // What was accepted is what is installed, whatever happens to the dropped file.
    FilesTest::writeBytes(drop + "/z.tvx2", "swapped");
    service->executeInstallPluginScriptFile();
    EXPECT_EQ(FilesTest::readBytes(data + "/Script/Effects/x.anm2"), "new x.anm2");
    EXPECT_EQ(FilesTest::readBytes(data + "/Script/y.anm2"), "new y.anm2");
    EXPECT_EQ(FilesTest::readBytes(data + "/Plugin/z.tvx2"), "new z.tvx2");
    // An installed file that group or others could write would be refused by the trust check that
    // follows.
    const auto perms = fs::status(data + "/Plugin/z.tvx2").permissions();
    EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
    // The installed file is trusted as it is.
    EXPECT_TRUE(service->confirmTrustModule(u"z.tvx2", u"", false));
    // Still the three questions of the install: the hash recorded then matches the placed copy, so
    // loading it asks nothing.
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(TrustTest, DroppedNamesCannotLeaveTheTargetFolder)
{
    answer = true;
    const std::string drop = root + "/drop";
    fs::create_directories(drop);
    // On a POSIX system the backslashes are ordinary characters and this is one file name. Read as
    // a key, where they separate folders, it would climb out of the plugin folder.
    FilesTest::writeBytes(drop + "/a\\..\\..\\evil.tvx2", "x");
    service->installFiles({FilesTest::wide(drop + "/a\\..\\..\\evil.tvx2")});
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(service->installRequested());
    // The install form asks even about a key already trusted.
    FilesTest::writeBytes(drop + "/k.tvx2", "x");
    // Same name, same bytes and a valid entry, so a load would pass silently; replacing an
    // installed file still needs a yes.
    const std::string installed = plugin("k.tvx2", "x");
    writeList(entry("k.tvx2", installed));
    service->loadTrustList();
    service->installFiles({FilesTest::wide(drop + "/k.tvx2")});
    EXPECT_EQ(asked, std::vector<std::string>{"k.tvx2"});
}

} // namespace

// Legacy script files lie in the script folder beside the new ones: trusted by their
// content like them, though a drop never installs them.
TEST_F(TrustTest, LegacyScriptFilesAreTrustedInTheScriptFolder)
{
    for (const char* name : {"old.anm", "old.obj", "old.cam", "old.scn", "old.tra", "new.anm2"}) {
        SCOPED_TRACE(name);
        const std::string path = data + "/Script/" + name;
        FilesTest::writeBytes(path, "debug_print('x')");
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        writeList(entry(name, path));
        // A fresh service per name keeps entries of the previous round out. It has none of the
        // fixture's hooks, so trust has to come from the list just written.
        service = std::make_unique<ModuleService>();
        service->loadTrustList();
        EXPECT_TRUE(service->confirmTrustModule(FilesTest::wide(name), u"", false));
    }
    // The streamed text is evaluated only when the check fails, and then there is a first warning
    // to show.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_FALSE(ModuleService::isInstallFileList({u"/tmp/old.anm"}));
    // installFiles checks the list itself, so a caller that skipped isInstallFileList gets an
    // exception.
    EXPECT_THROW(service->installFiles({u"/tmp/old.anm"}), std::exception);
}
