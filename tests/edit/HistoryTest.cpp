/*
 * Checks the recent-project list and the backup list against real files, and the edit service's
 * command-line parsing. The history tests write their starting files, let the class load, change
 * and trim its list, and then look at the list and the disk.
 */
#include "EditTestSupport.h"

#include "edit/FileHistory.h"

namespace {

using namespace EditTest;

class HistoryTest : public ModelTest {};

TEST_F(HistoryTest, RecentProjectsReadInOrderAndMoveToTheFront)
{
    // Entries are read by key and not by their place in the file, so 1, 2 and 5 give a, b and c,
    // and the key x is skipped.
    FilesTest::writeBytes(data + "/history.ini", "[project]\r\n5=/c.tvp2\r\n1=/a.tvp2\r\n2=/b.tvp2\r\nx=/no.tvp2\r\n");
    Edit::ProjectHistory history;
    history.load();
    EXPECT_EQ(history.getList(), (std::vector<std::u16string>{u"/a.tvp2", u"/b.tvp2", u"/c.tvp2"}));
    history.add(u"/b.tvp2");
    // Case counts, so this is a new entry beside /b.tvp2. The path ending in a slash is not taken.
    history.add(u"/B.tvp2");
    history.add(u"/folder/");
    EXPECT_EQ(history.getList(), (std::vector<std::u16string>{u"/B.tvp2", u"/b.tvp2", u"/a.tvp2", u"/c.tvp2"}));
    history.add(u"/line\nbreak.tvp2");
    // Five paths are listed now, the one with the line break first. Trimming keeps that one,
    // /B.tvp2 and /b.tvp2; saving leaves it out, so two lines remain, numbered from 1.
    history.setMaximum(3);
    history.trim();
    history.save();
    EXPECT_EQ(readText(FilesTest::wide(data + "/history.ini")), "[project]\r\n1=/B.tvp2\r\n2=/b.tvp2\r\n");
}

TEST_F(HistoryTest, BackupsSortByTheirStampAndTheOldestGo)
{
    std::filesystem::create_directories(data + "/Backup");
    const char* names[] = {"AutoBackup_2025-01-03_00-00-00-000.tvp2", "ExceptionBackup_2025-01-05_00-00-00-000.tvp2",
        "AutoBackup_2025-01-01_00-00-00-000.tvp2", "AutoBackup_2025-01-04_00-00-00-000.tvp2",
        "AutoBackup_2025-01-02_00-00-00-000.tvp2", "mine.tvp2"};
    for (const char* name : names)
        FilesTest::writeBytes(data + "/Backup/" + name, "x");
    int saved = 0;
    Edit::BackupHistory backups([&](const std::u16string& path) {
        ++saved;
        FilesTest::writeBytes(System::WideToUtf8(System::FileName::expand(path)), "y");
        return true;
    });
    backups.load();
    ASSERT_EQ(backups.getList().size(), 5u);
    EXPECT_NE(backups.getList().front().find(u"ExceptionBackup"), std::u16string::npos);
    backups.setMaximum(3);
    // Five entries against a maximum of 3 delete the two oldest files. mine.tvp2 was never listed,
    // so it stays.
    backups.trim();
    EXPECT_FALSE(std::filesystem::exists(data + "/Backup/AutoBackup_2025-01-01_00-00-00-000.tvp2"));
    EXPECT_FALSE(std::filesystem::exists(data + "/Backup/AutoBackup_2025-01-02_00-00-00-000.tvp2"));
    EXPECT_TRUE(std::filesystem::exists(data + "/Backup/AutoBackup_2025-01-03_00-00-00-000.tvp2"));
    EXPECT_TRUE(std::filesystem::exists(data + "/Backup/mine.tvp2"));
    // A new backup is written first and only then pushes the oldest out.
    backups.autoBackupProject();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(backups.getList().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(data + "/Backup/AutoBackup_2025-01-03_00-00-00-000.tvp2"));
}

TEST_F(HistoryTest, CommandLineTakesTheLastProjectAndExactOptions)
{
    Edit::EditService::acquire();
    auto* service = Edit::EditService::get();
    // The later project replaces /a.tvp2 and its extension matches in capitals, but -RESTART is
    // not accepted for -restart.
    const auto options = service->parseCommandLine({u"tarvok2", u"/a.tvp2", u"-RESTART", u"-x", u"/b.TVP2", u"/c.txt"});
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0], std::make_pair(1, std::u16string(u"/b.TVP2")));
    const auto restart = service->parseCommandLine({u"tarvok2", u"-restart"});
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(restart[0].first, 2);
    // Released here because ModelTest::TearDown() does not stop the edit service.
    Edit::EditService::release();
}

} // namespace
