/*
 * Checks File against real files: reading text, replacing, streaming, listing, copying and
 * removing, and how failures come out. Results are mostly compared through the plain stream
 * helpers of FilesTest, so File is not left to confirm its own writes. The rule behind many of the
 * tests is that a file opened with kWrite takes its bytes beside the target, and commit puts them
 * under the real name; closing without it leaves the old file. Streamed files keep to the same
 * rule while a thread writes their blocks, so an error there surfaces in a later call.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FilesTestSupport.h"
#include "system/File.h"
#include "system/Text.h"

using namespace System;
using FilesTest::readBytes;
using FilesTest::wide;
using FilesTest::writeBytes;

namespace {

class FileTest : public FilesTest::FolderTest {
protected:
    // Directory iteration has no fixed order, so the names are sorted to compare as a list. Hidden
    // files are included, which is how leftover temporaries show up; "install" and "user" come
    // from the fixture.
    std::vector<std::string> folderNames(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileTest, ReadsTextAsUtf8OrLegacy)
{
    // Bytes that are valid UTF-8 are read as such and others as CP932, so the two Japanese cases
    // give the same text. A byte order mark stays in the text as U+FEFF, and a NUL ends it: five
    // bytes "ab\0cd" give "ab".
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"ascii", "[a]\r\nb=1\r\n", u"[a]\r\nb=1\r\n"},
        {"utf8", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", u"日本語"},
        {"cp932", "\x93\xfa\x96\x7b\x8c\xea", u"日本語"},
        {"bom", "\xEF\xBB\xBFx", u"\uFEFFx"},
        {"nul", std::string("ab\0cd", 5), u"ab"},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/" + c.name + ".txt";
        writeBytes(path, c.bytes);
        // The old content shows that read replaces the text, even with nothing for an empty file.
        std::u16string text = u"old";
        ASSERT_TRUE(File::read(wide(path), text));
        EXPECT_EQ(text, c.text);
    }
    std::u16string text;
    EXPECT_FALSE(File::read(wide(root + "/missing.txt"), text));
    EXPECT_FALSE(File::read(wide(root), text)) << "a folder is not a text file";
}

TEST_F(FileTest, OpenFailureNamesThePath)
{
    FilesTest::LogCatcher log;
    File file;
    try {
        file.open(u"%AppData%\\missing.bin", File::kRead);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("failed to open file."), std::string::npos) << what;
        // The message holds the expanded path with slashes, not the %AppData% form that was passed
        // in.
        EXPECT_NE(what.find(data + "/missing.bin"), std::string::npos) << what;
        EXPECT_NE(what.find("System::File::open"), std::string::npos) << what;
    }
    EXPECT_FALSE(file.isOpen());
    // The system call's own failure is logged before the exception.
    EXPECT_EQ(log.of("ERROR").size(), 2u);
}

TEST_F(FileTest, ReadsBlocksAndReportsShortReads)
{
    const std::string path = root + "/data.bin";
    writeBytes(path, "0123456789");
    File file;
    file.open(wide(path), File::kRead);
    EXPECT_EQ(file.size(), 10u);
    char block[4] = {};
    // Reading 4 bytes from offset 6 ends exactly at the size of 10 and succeeds.
    file.seek(6);
    file.readBlock(block, 4);
    EXPECT_EQ(std::string(block, 4), "6789");
    // From offset 8 just 2 bytes are left for a request of 4; the short read throws instead of
    // returning part of the block.
    file.seek(8);
    try {
        file.readBlock(block, 4);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("System::File::readBlock"), std::string::npos);
    }
    EXPECT_THROW(file.write("x"), std::runtime_error) << "a file opened for reading takes no bytes";
}

TEST_F(FileTest, ARewriteReplacesTheFileOnlyAtCommit)
{
    const std::string path = root + "/settings.ini";
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0600);

    {
        // The inner scope lets the destructor close the file without a commit.
        File file;
        file.open(wide(path), File::kWrite);
        file.write("new text");
        EXPECT_EQ(readBytes(path), "old") << "the target is untouched while it is written";
        // Closed without commit: the old file stays, and nothing is left behind.
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(folderNames(root), (std::vector<std::string>{"install", "settings.ini", "user"}));

    File file;
    file.open(wide(path), File::kWrite);
    file.write("new text");
    file.commit();
    // commit also closes the file, so no further write can follow it on this object.
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readBytes(path), "new text");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 0600 differs from the mode a new file gets under the usual umask, so the check can tell a
    // kept mode from a default one.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replacement keeps the permissions";
    EXPECT_EQ(folderNames(root), (std::vector<std::string>{"install", "settings.ini", "user"}));
}

// A file streamed past the cache holds every byte written, in order, with the patches made
// into what went to the device before, into what is still held, and after a seek past the end.
TEST_F(FileTest, AStreamedFileHoldsEveryByteWrittenAndPatched)
{
    const std::string path = root + "/movie.avi";
    std::string expected;
    File file;
    file.open(wide(path), File::kWrite);
    // Switched on between open and the first write, so that every byte goes through the stream.
    file.streamPastCache();
    // Makes each write twice, in the file and in a string that serves as the model. Growing the
    // string with zeros matches what a file reads back for a gap left by a seek past its end.
    auto put = [&](uint64_t at, const std::string& bytes) {
        file.seek(int64_t(at));
        file.write(bytes);
        if (expected.size() < at + bytes.size())
            expected.resize(at + bytes.size(), '\0');
        expected.replace(at, bytes.size(), bytes);
    };
    auto append = [&](const std::string& bytes) { put(expected.size(), bytes); };
    // The 100-byte start puts the frames at odd offsets, so they line up with neither sectors nor
    // blocks.
    append(std::string(100, 'h'));
    // Frames of an odd size, over several of the stream's blocks.
    for (int frame = 0; frame < 7; ++frame)
        append("00db" + std::string(3'000'001, char('a' + frame)));
    // That is 100 + 7 * 3,000,005 = 21,000,135 bytes: two whole blocks of 8 MiB and a part. size()
    // has to count the part that is still held in memory.
    EXPECT_EQ(file.size(), expected.size());
    put(4, "SIZE");                       // long on the device
    put(expected.size() - 3, "END");      // still held
    put(8u << 20, "XY");                  // across where a block began, before or after it
    put(expected.size() + 5000, "after"); // past the end: a gap of zeros
    // Goes on after the gap, to show that plain appending still works once a seek has left the
    // end.
    append(std::string(4096 * 3, 'z'));
    file.commit();
    EXPECT_EQ(readBytes(path), expected);
}

// A long stream is flushed to the disk behind its writes (once past 32 MiB written, whether
// the flusher got to it before the end or at it), and the bytes stay whole: frames of an odd
// size across more blocks than the stream holds at once, and a patch into what was long
// written and flushed.
TEST_F(FileTest, ALongStreamIsFlushedBehindItsWritesAndKeepsEveryByte)
{
    FilesTest::LogCatcher log;
    const std::string path = root + "/movie.avi";
    std::string expected;
    File file;
    file.open(wide(path), File::kWrite);
    file.streamPastCache();
    for (int frame = 0; frame < 15; ++frame) { // 45 MB: five blocks of 8 MiB and a part
        const std::string bytes = "00db" + std::string(3'000'001, char('a' + frame));
        file.write(bytes);
        expected += bytes;
    }
    // Offset 4 lies just behind the first "00db", in the first block, which was handed on long
    // before.
    file.seek(4);
    file.write(std::string_view("SIZE"));
    expected.replace(4, 4, "SIZE");
    file.seek(int64_t(expected.size()));
    file.commit();
    EXPECT_EQ(readBytes(path), expected);
    std::vector<std::string> streamed;
    // Other INFO lines may be logged too, so the stream's summary is picked out by its source.
    for (const auto& line : log.of("INFO"))
        if (line.source == "System::File::finishStream")
            streamed.push_back(line.text);
    ASSERT_EQ(streamed.size(), 1u);
    // 15 * 3,000,005 is 45,000,075 bytes, shown as 45.0 in decimal megabytes. That passes 32 MiB
    // (33,554,432 bytes) once and stays below twice that, hence one flush.
    EXPECT_NE(streamed[0].find("45.0 MB streamed past the cache, flushes behind the writes: 1"), std::string::npos)
        << streamed[0];
}

// A block that fails on the stream's thread (here: past the largest file allowed) fails the
// write or the commit after it, and no file is left under the name.
TEST_F(FileTest, AStreamedBlockThatFailsFailsTheFile)
{
    const std::string path = root + "/movie.avi";
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    // Writing past the limit raises SIGXFSZ, which would end the process. Ignored, it leaves the
    // write to fail with an error that File can report.
    auto* const keptSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    // 12 MiB lets the first block of 8 MiB through and stops the second, which would end at 16
    // MiB. Just the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 12u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        // Declared inside the try block, so the file is closed and its temporary removed before
        // the folder is checked.
        File file;
        file.open(wide(path), File::kWrite);
        file.streamPastCache();
        const std::string frame(1u << 20, 'f');
        for (int k = 0; k < 16; ++k) // two whole blocks: no tail written at the commit
            file.write(frame);
        file.commit();
    } catch (const std::exception&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &kept);
    // The limit and the signal handler belong to the whole process, so both are put back before
    // the checks; later tests would inherit them otherwise.
    std::signal(SIGXFSZ, keptSignal);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(folderNames(root), (std::vector<std::string>{"install", "user"}));
}

TEST_F(FileTest, ARewriteRemovesTheTemporariesKilledWritesLeftButNotALiveOne)
{
    const std::string path = root + "/scene.tvp2";
    writeBytes(path, "old");
    // Two left by killed saves, one of a save still running (it holds its lock), and files
    // that only look alike.
    const std::vector<std::string> stale{".scene.tvp2.0123456789abcdef.tmp", ".scene.tvp2.fedcba9876543210.tmp"};
    for (const auto& name : stale)
        writeBytes(root + "/" + name, "half");
    const std::string live = root + "/.scene.tvp2.00000000000000aa.tmp";
    writeBytes(live, "running");
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so this lock also shuts out another open of the
    // same file within this process. That lets one test play both the running save and the new
    // one.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each misses the pattern in one way: another target's name, no hex digits at all, and a last
    // digit "g" that is not hex.
    for (const char* other : {".other.tvp2.0123456789abcdef.tmp", ".scene.tvp2.tmp", ".scene.tvp2.0123456789abcdeg.tmp"})
        writeBytes(root + "/" + other, "other");

    File file;
    file.open(wide(path), File::kWrite);
    file.write("new");
    file.commit();
    ::close(held);
    EXPECT_EQ(readBytes(path), "new");
    // Just the two stale names are gone. The lock was held through open and commit, so the live
    // file had to survive whichever of them cleans up.
    EXPECT_EQ(folderNames(root),
        (std::vector<std::string>{".other.tvp2.0123456789abcdef.tmp", ".scene.tvp2.00000000000000aa.tmp",
            ".scene.tvp2.0123456789abcdeg.tmp", ".scene.tvp2.tmp", "install", "scene.tvp2", "user"}));
}

TEST_F(FileTest, ARewriteThroughALinkKeepsTheLink)
{
    const std::string real = root + "/real.ini";
    const std::string link = root + "/link.ini";
    writeBytes(real, "old");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // The replacement has to land on the file the link points to; renaming over the link's own
    // name would turn it into a plain file.
    File::writeAtomically(wide(link), "new");
    EXPECT_EQ(readBytes(real), "new");
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report the real file.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FileTest, WritingIntoAMissingFolderFails)
{
    // Missing parent folders are an error here and are not created on the way.
    EXPECT_THROW(File::writeAtomically(wide(root + "/no/such/file.txt"), "x"), std::runtime_error);
}

TEST_F(FileTest, OtherWriteModes)
{
    const std::string path = root + "/log.txt";
    writeBytes(path, "previous");
    File shared;
    // This mode empties the existing file: "previous" is longer than "abc", and none of it is
    // left.
    shared.open(wide(path), File::kWriteShared);
    shared.write("abc");
    // Read back while the file is still open, so the bytes must reach the file without waiting for
    // close or commit.
    EXPECT_EQ(readBytes(path), "abc") << "written in place, readable meanwhile";
    shared.close();

    File opened;
    opened.open(wide(path), File::kWriteOpen);
    // The position starts at 0, so "X" replaces the "a" of "abc" and the rest stays.
    opened.write("X");
    opened.close();
    EXPECT_EQ(readBytes(path), "Xbc") << "opened without truncation";

    const std::string temporary = root + "/alias.tmp";
    File scratch;
    // One object writes and then reads the same bytes back, so this mode needs both kinds of
    // access.
    scratch.open(wide(temporary), File::kTemporary);
    scratch.write("data");
    scratch.seek(0);
    char back[4];
    scratch.readBlock(back, 4);
    EXPECT_EQ(std::string(back, 4), "data");
    EXPECT_TRUE(File::exists(wide(temporary)));
    scratch.close();
    EXPECT_FALSE(File::exists(wide(temporary))) << "a temporary file goes when closed";
}

TEST_F(FileTest, ListsFilesOfTheSameExtensionSorted)
{
    const std::string backup = data + "/Backup";
    // Just the first two match "*.tvp2", as case is ignored. The others have a longer, different
    // or shorter last extension: "a.tvp2.bak" counts as "bak".
    for (const char* name : {"b.tvp2", "A.TVP2", "c.tvp2x", "d.txt", "a.tvp2.bak", "e.tvp"})
        writeBytes(backup + "/" + name, "12345");
    // The name matches the pattern, but a folder is not a file and must stay out of the list.
    std::filesystem::create_directory(backup + "/folder.tvp2");

    auto files = File::findFiles(u"%Backup%\\*.tvp2");
    std::vector<std::u16string> names;
    // Without a folder argument, path is the bare name.
    for (const auto& f : files)
        names.push_back(f.path);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.TVP2", u"b.tvp2"}));
    EXPECT_EQ(files[0].size, 5u);
    EXPECT_GT(files[0].lastWriteTime, 0);

    const std::u16string folder = u"%Backup%";
    // With a folder given, path is the full path, and the variable in that folder is expanded as
    // well.
    files = File::findFiles(u"%Backup%/*.tvp2", &folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, wide(backup + "/b.tvp2"));

    EXPECT_TRUE(File::findFiles(u"%Backup%/*.*").empty()) << "a pattern without a real extension selects nothing";
    EXPECT_TRUE(File::findFiles(u"%Backup%/*").empty());
    EXPECT_TRUE(File::findFiles(wide(root + "/missing/*.tvp2")).empty());
}

TEST_F(FileTest, ListsVisibleFoldersSorted)
{
    // Already there and empty: the fixture made it when it built the variable table.
    const std::string plugin = data + "/Plugin";
    for (const char* name : {"zeta", "Alpha", ".hidden", "beta"})
        std::filesystem::create_directory(plugin + "/" + name);
    writeBytes(plugin + "/file", "x");
    std::vector<std::u16string> names;
    for (const auto& f : File::findDirectories(u"%Plugin%\\*"))
        names.push_back(f.path);
    // The hidden folder and the plain file are left out, and the variable before "\*" is expanded
    // as for files.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"zeta"}));
}

TEST_F(FileTest, FolderAndFileHelpers)
{
    const std::u16string nested = wide(root + "/a/b/c");
    File::createDirectory(nested);
    EXPECT_TRUE(File::isDirectory(nested));
    File::createDirectory(nested); // an existing folder is fine
    writeBytes(root + "/plain", "x");
    // A plain file in the middle of the chain cannot become a folder, so this throws.
    EXPECT_THROW(File::createDirectory(wide(root + "/plain/sub")), std::runtime_error);

    // 3 MiB, so a copy that stopped after a first small buffer would be noticed.
    writeBytes(root + "/from", std::string(3 << 20, 'q'));
    writeBytes(root + "/to", "old");
    File::copy(wide(root + "/from"), wide(root + "/to"));
    EXPECT_EQ(readBytes(root + "/to"), std::string(3 << 20, 'q'));
    // A missing source throws before the target is touched, so the 3 MiB from the copy above are
    // still there.
    EXPECT_THROW(File::copy(wide(root + "/none"), wide(root + "/to")), std::runtime_error);
    EXPECT_EQ(readBytes(root + "/to").size(), size_t(3 << 20)) << "a failed copy keeps the target";

    EXPECT_TRUE(File::remove(wide(root + "/to")));
    EXPECT_FALSE(File::exists(wide(root + "/to")));
    // Removing a file that is not there returns false and does not throw; readBytes below treats a
    // missing file the same way.
    EXPECT_FALSE(File::remove(wide(root + "/to")));

    std::string bytes;
    EXPECT_TRUE(File::readBytes(wide(root + "/plain"), bytes));
    EXPECT_EQ(bytes, "x");
    EXPECT_FALSE(File::readBytes(wide(root + "/none"), bytes));
}

TEST_F(FileTest, DeleteGuardRemovesAHalfWrittenFile)
{
    const std::u16string armed = wide(root + "/armed.png");
    const std::u16string kept = wide(root + "/kept.png");
    writeBytes(root + "/armed.png", "half");
    writeBytes(root + "/kept.png", "whole");
    {
        // The guard gets the address of the path, and the string outlives it here. Its destructor
        // removes the file unless it was disarmed.
        File::DeleteGuard guard(&armed);
    }
    {
        File::DeleteGuard guard(&kept);
        // Called once the file is complete; from then on leaving the scope keeps it.
        guard.disarm();
    }
    EXPECT_FALSE(File::exists(armed));
    EXPECT_TRUE(File::exists(kept));
}

TEST(DataBufferTest, GrowsWithoutKeepingAndNeverShrinks)
{
    DataBuffer buffer;
    // No memory is held before the first request.
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.allocMemory(16);
    EXPECT_EQ(buffer.size(), 16u);
    EXPECT_EQ(buffer.capacity(), 16u);
    uint8_t* first = buffer.data();
    // A smaller request changes size alone: 8 fits into the capacity of 16, so the same memory is
    // used again and the pointer stays valid.
    buffer.allocMemory(8);
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_EQ(buffer.capacity(), 16u);
    EXPECT_EQ(buffer.data(), first);
    // 64 is more than the 16 held, so the buffer grows to exactly the size asked for. The old
    // pointer is not compared again, since growing may move the memory.
    buffer.allocMemory(64);
    EXPECT_EQ(buffer.size(), 64u);
    EXPECT_EQ(buffer.capacity(), 64u);
}

} // namespace
