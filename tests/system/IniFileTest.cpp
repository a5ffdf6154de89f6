/*
 * Checks how System::IniFile reads, converts, edits and writes ini documents. Most cases load text
 * from memory or from files in a test folder and compare the document, through dump(), with one
 * expected string; failing conversions go through messageOf(), which turns the exception into text
 * to search. Log lines count as results too, so a LogCatcher is set up before the call whose
 * warnings matter. Grammar comes first, then files, value conversions, document edits, key lookup
 * and saving, where the bytes on disk are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FilesTestSupport.h"
#include "system/IniFile.h"
#include "system/Text.h"

using namespace System;
using FilesTest::readBytes;
using FilesTest::wide;
using FilesTest::writeBytes;

namespace {

// Sections and keys in document order: "[name]key=value|key=value|[name]..."
std::string dump(const IniFile& ini)
{
    // Only names, keys and value text go into the result. Line numbers, owners and paths are left
    // out, so tests that care about those check them separately.
    std::string out;
    // The cast gives access to getSection() from a const document. This function only reads
    // through it, and callers can pass temporaries or const documents alike.
    auto& document = const_cast<IniFile&>(ini);
    for (const auto& name : ini.sectionNames()) {
        out += "[" + name + "]";
        for (const auto& [key, value] : document.getSection(name).keyMap())
            out += key + "=" + value.text + "|";
    }
    return out;
}

// Only std::runtime_error is turned into text; another exception type escapes and fails the test.
// When nothing is thrown, the returned "(no exception)" holds none of the messages searched for,
// so a missing throw fails as well.
std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each row gives the input, the expected dump() and the number of WARN lines. Rejected lines are
// dropped and reading goes on: in "[s]\njunk\nx=1\n" the middle line costs one warning and x=1
// still arrives. An empty header name opens a section of its own that takes no keys, so "k=v"
// under "[]" is the line that warns.
TEST(IniFileGrammarTest, ReadsLinesAsWritten)
{
    struct Case {
        const char* name;
        std::string text;
        std::string document;
        size_t warnings;
    } cases[] = {
        {"spaces belong to keys and values", "[s]\nkey = value\n", "[s]key = value|", 0},
        {"first equals splits", "[s]\na=b=c\n", "[s]a=b=c|", 0},
        {"empty key", "[s]\n=x\n", "[s]=x|", 0},
        {"line ends go, tabs stay", "[s]\r\n\tk\t=v\t\r\r\n", "[s]\tk\t=v\t|", 0},
        {"comment only at the first byte", "[s]\n;a=1\n  ;b=2\n", "[s]  ;b=2|", 0},
        {"header may hold brackets and equals", "[a=[b]]\nk=v\n", "[a=[b]]k=v|", 0},
        {"key before any header", "k=v\n[s]\nx=1\n", "[s]x=1|", 1},
        {"line without equals", "[s]\njunk\nx=1\n", "[s]x=1|", 1},
        {"empty header name", "[]\nk=v\n[s]\nx=1\n", "[][s]x=1|", 1},
        {"headers merge", "[a]\nk=1\n[b]\nk=2\n[a]\nl=3\n", "[a]k=1|l=3|[b]k=2|", 0},
        {"first duplicate wins", "[s]\nwidth=1920\nwidth=1280\n", "[s]width=1920|", 1},
        {"byte-order mark is skipped", "\xEF\xBB\xBF[s]\nk=v\n[t]\nx=1\n", "[s]k=v|[t]x=1|", 0},
        {"byte-order mark only at the start", "[s]\n\xEF\xBB\xBFk=v\n", "[s]\xEF\xBB\xBFk=v|", 0},
        {"last line without line end", "[s]\nk=v", "[s]k=v|", 0},
        {"lone bracket is no header", "[\n", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Catcher and document are new for each row, so warnings and sections from one row can't
        // add to the next.
        FilesTest::LogCatcher log;
        IniFile ini;
        ini.loadMemory(c.text);
        EXPECT_EQ(dump(ini), c.document);
        EXPECT_EQ(log.of("WARN").size(), c.warnings);
    }
}

TEST(IniFileGrammarTest, MemoryWarningsNameTheLine)
{
    FilesTest::LogCatcher log;
    IniFile ini;
    ini.loadMemory("[s]\nk=1\n\nbad\nk=2\n");
    auto warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].source, "System::IniFile::loadMemory");
    EXPECT_EQ(warnings[0].text, "illegal format. line=4");
    EXPECT_EQ(warnings[1].text, "parameter duplicate key? line=5");
    // Memory always adds to what is there.
    ini.loadMemory("[t]\nx=1\n");
    EXPECT_EQ(dump(ini), "[s]k=1|[t]x=1|");
    EXPECT_TRUE(ini.path().empty());
}

// The fixture supplies the folders root, data and install. The tests show that %AppData% resolves
// to data and %AppInstall% to install, so files are prepared through the real folder and loaded
// through the placeholder.
class IniFileTest : public FilesTest::FolderTest {};

TEST_F(IniFileTest, FileWarningsAndTheLoadLine)
{
    writeBytes(data + "/style.conf", "[Layout]\r\nwidth=1920\r\nno equals\r\nwidth=1280\r\n");
    FilesTest::LogCatcher log;
    IniFile ini;
    ini.loadFile(u"%AppData%\\style.conf");
    EXPECT_EQ(ini.path(), wide(data + "/style.conf"));
    EXPECT_EQ(ini.getSection("Layout").getValue("width").toInt(), 1920);
    auto warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].source, "System::IniFile::loadFile");
    // This message repeats the path as the caller gave it, placeholder included, while the
    // duplicate warning below shows the resolved path. Both forms are fixed here.
    EXPECT_EQ(warnings[0].text, "ini file line illegal format. file=%AppData%\\style.conf(line 3)");
    EXPECT_EQ(warnings[1].text,
        "ini file parameter duplicate key? file=" + data + "/style.conf(line 4) section=Layout key=width");
    auto verbose = log.of("VERBOSE");
    ASSERT_EQ(verbose.size(), 1u);
    EXPECT_EQ(verbose[0].text, "load ini file : " + data + "/style.conf (section=1)");
}

// Large files are read in pieces of 64 KiB: lines cut by a piece's end, a CR LF split
// between two pieces and a last line without a break read as they do from memory.
TEST_F(IniFileTest, LinesAcrossReadPiecesReadAsOne)
{
    constexpr size_t kPiece = 65536;
    std::string text = "[big]\r\n";
    // A line here is at most 57 bytes (a four-digit number and 49 x's), and the loop stops at
    // 65472 bytes or just above. The text therefore ends at 65528 at the latest, which leaves room
    // for "cut=" and a value of at least 3 bytes; the unsigned subtraction for cut can't wrap.
    for (int i = 0; text.size() < kPiece - 64; ++i)
        text += "f" + std::to_string(i) + "=" + std::string(size_t(i % 50), 'x') + "\r\n";
    const size_t cut = kPiece - 1 - (text.size() + 4); // puts the CR last in the first piece
    text += "cut=" + std::string(cut, 'v') + "\r\n";
    // Guards the set-up itself: if the CR weren't the last byte of the first piece, the test would
    // pass without trying a split CR LF.
    ASSERT_EQ(text[kPiece - 1], '\r');
    text += "[next]\n";
    // The loop stops 20 bytes or less before the second boundary at 131072. "across=" takes 7 more
    // bytes and the 100 w's then run over the boundary, so this time a value is cut in the middle.
    for (int i = 0; text.size() < 2 * kPiece - 20; ++i)
        text += "g" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "across=" + std::string(100, 'w') + "\n;comment\nlast=1";

    writeBytes(data + "/big.ini", text);
    IniFile fromFile;
    fromFile.loadFile(u"%AppData%/big.ini");
    IniFile fromMemory;
    fromMemory.loadMemory(text);
    // The memory reader serves as the reference for the whole document. The checks after it look
    // at the lines on the boundaries by value, so an error shared by both readers would still show
    // there.
    EXPECT_EQ(dump(fromFile), dump(fromMemory));
    EXPECT_EQ(fromFile.getSection("big").getValue("cut").text, std::string(cut, 'v'));
    EXPECT_EQ(fromFile.getSection("next").getValue("across").text, std::string(100, 'w'));
    const auto& last = fromFile.getSection("next").getValue("last");
    EXPECT_EQ(last.text, "1");
    // dump() doesn't show line numbers. A CR LF counted twice at the boundary would leave the dump
    // equal and show only here.
    EXPECT_EQ(last.line, fromMemory.getSection("next").getValue("last").line);
}

TEST_F(IniFileTest, AppendFillsOnlyMissingKeysQuietly)
{
    writeBytes(data + "/system.conf", "[Config]\nwidth=1920\n");
    writeBytes(install + "/system.conf", "[Config]\nwidth=1280\nheight=720\n[Other]\nx=1\n");
    IniFile ini;
    ini.loadFile(u"%AppData%/system.conf");
    // The catcher starts after the first load, so only the appending load is judged. The second
    // width=1280 is skipped without the duplicate warning that a repeat inside one file gives.
    FilesTest::LogCatcher log;
    ini.loadFile(u"%AppInstall%/system.conf", true);
    EXPECT_EQ(dump(ini), "[Config]width=1920|height=720|[Other]x=1|");
    EXPECT_TRUE(log.of("WARN").empty());
    EXPECT_EQ(ini.path(), wide(data + "/system.conf")) << "appending keeps the document's path";
}

TEST_F(IniFileTest, AMissingFileIsAnEmptyDocumentWithoutNoise)
{
    IniFile ini;
    ini.loadMemory("[old]\nk=v\n");
    FilesTest::LogCatcher log;
    // The same missing file is loaded twice: with append set the old content stays, without it the
    // document is emptied and takes the new path. Neither counts as an error, so a first start
    // without settings stays quiet.
    ini.loadFile(u"%AppData%\\missing.ini", true);
    EXPECT_EQ(dump(ini), "[old]k=v|") << "appending nothing";
    ini.loadFile(u"%AppData%\\missing.ini");
    EXPECT_EQ(ini.sectionCount(), 0u);
    EXPECT_EQ(ini.path(), wide(data + "/missing.ini"));
    EXPECT_TRUE(log.of("ERROR").empty());
    EXPECT_TRUE(log.of("VERBOSE").empty());
}

TEST_F(IniFileTest, LegacyFilesAreConvertedLineByLine)
{
    // "[名前]" and "k=日本" in CP932.
    writeBytes(root + "/old.plo", "[\x96\xbc\x91\x4f]\r\nk=\x93\xfa\x96\x7b\r\n");
    IniFile ini;
    // The second argument is the append flag, off here; the third asks for the conversion from
    // CP932. Section name and value are both looked up as converted text.
    ini.loadFile(wide(root + "/old.plo"), false, true);
    EXPECT_EQ(ini.getSection("名前").getValue("k").toString(), u"日本");
}

TEST(IniValueTest, IntConversions)
{
    // Leading blanks and one sign are accepted and text after the digits is ignored, so "12abc"
    // gives 12. At least one digit must follow the sign, and the number must fit int: 2147483648
    // is one too large and fails instead of wrapping. The minimum is written as -2147483647 - 1
    // because 2147483648 alone is no int literal.
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"128", true, 128},
        {"12abc", true, 12},
        {"  -7", true, -7},
        {"\t+5x", true, 5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"abc", false, 0},
        {"+-1", false, 0},
        {"-", false, 0},
        {" ", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile::VALUE value(c.text, nullptr, 0);
        if (c.ok) {
            EXPECT_EQ(value.toInt(), c.value);
            EXPECT_EQ(value.toInt(5), c.value);
        } else {
            // A default doesn't rescue bad text. It stands in only for an empty value, so " "
            // throws even with toInt(5), while the empty value below returns 5.
            EXPECT_TRUE(contains(messageOf([&] { value.toInt(5); }), "ini file parameter invalid format(int)."));
            EXPECT_TRUE(contains(
                messageOf([&] { value.toInt(); }), "ini file parameter invalid format(int) or undefined."));
        }
    }
    IniFile::VALUE empty;
    EXPECT_EQ(empty.toInt(5), 5);
    EXPECT_TRUE(contains(messageOf([&] { empty.toInt(); }), "ini file parameter invalid format(int) or undefined."));
}

TEST(IniValueTest, RealConversions)
{
    // As with integers, the longest readable start counts: "1,5" gives 1.0, and "0xg" gives 0.0
    // because the leading 0 is a number by itself. "0x10" is read as hexadecimal 16. "1e999" is
    // beyond the range of double and fails rather than becoming infinity.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},
        {" -2.5e3x", true, -2500.0},
        {"+.25", true, 0.25},
        {"10", true, 10.0},
        {"0x10", true, 16.0},
        {"0xg", true, 0.0},
        {"1,5", true, 1.0},
        {"abc", false, 0},
        {"1e999", false, 0},
        {"+-1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile::VALUE value(c.text, nullptr, 0);
        if (c.ok) {
            EXPECT_FLOAT_EQ(value.toFloat(), float(c.value));
            EXPECT_FLOAT_EQ(value.toFloat(9.0f), float(c.value));
            EXPECT_DOUBLE_EQ(value.toDouble(), c.value);
        } else {
            EXPECT_TRUE(contains(messageOf([&] { value.toFloat(9.0f); }), "ini file parameter invalid format(float)."));
            EXPECT_TRUE(contains(
                messageOf([&] { value.toDouble(); }), "ini file parameter invalid format(double) or undefined."));
        }
    }
    IniFile::VALUE empty;
    EXPECT_EQ(empty.toFloat(9.0f), 9.0f);
    EXPECT_TRUE(
        contains(messageOf([&] { empty.toFloat(); }), "ini file parameter invalid format(float) or undefined."));
}

TEST(IniValueTest, NumbersIgnoreACommaDecimalLocale)
{
    // Under such a locale, C functions like strtod expect "1,5" and would stop at the dot, giving
    // 1.0. The assertion that the locale is active matters, since without it the test would pass
    // for the wrong reason.
    FilesTest::CommaDecimalLocale comma;
    ASSERT_TRUE(comma.active()) << "the de_DE.UTF-8 locale is missing and none could be built (tools/setup generates it)";
    IniFile::VALUE value("1.5", nullptr, 0);
    EXPECT_FLOAT_EQ(value.toFloat(), 1.5f);
    EXPECT_DOUBLE_EQ(value.toDouble(), 1.5);
}

TEST(IniValueTest, TextConversions)
{
    IniFile::VALUE japanese("日本語", nullptr, 0);
    EXPECT_EQ(japanese.toString(), u"日本語");
    IniFile::VALUE empty;
    EXPECT_EQ(empty.toString(u"default"), u"default");
    EXPECT_TRUE(contains(messageOf([&] { empty.toString(); }), "ini file parameter invalid format(UTF8) or undefined."));
    IniFile::VALUE set;
    // setWide() takes UTF-16 and stores UTF-8: the single unit for ß becomes the two bytes C3 9F.
    set.setWide(u"ß");
    EXPECT_EQ(set.text, "\xC3\x9F");
}

TEST(IniValueTest, ColourConversions)
{
    using RGBA = std::array<float, 4>;
    // Outer spaces are ignored, then exactly six or eight characters are needed; with six, alpha
    // is 1. Each pair needs a digit at its start: "8g" reads as 8, while "gg" fails. "-10000" has
    // six characters and is still refused, since a sign is no hex digit.
    struct Case {
        const char* text;
        bool ok;
        RGBA rgba;
    } cases[] = {
        {"ff8000", true, {1.0f, 128 / 255.0f, 0.0f, 1.0f}},
        {"  ff8000  ", true, {1.0f, 128 / 255.0f, 0.0f, 1.0f}},
        {"FF800080", true, {1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f}},
        {"8g0000", true, {8 / 255.0f, 0.0f, 0.0f, 1.0f}},
        {"ff80", false, {}},
        {"ff80000", false, {}},
        {"gg0000", false, {}},
        {"-10000", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile::VALUE value(c.text, nullptr, 0);
        if (c.ok) {
            // The floats are compared exactly, which works because the table computes them as the
            // byte divided by 255.0f. A conversion that rounds differently would fail here.
            EXPECT_EQ(value.toRGBA(), c.rgba);
        } else {
            EXPECT_TRUE(
                contains(messageOf([&] { value.toRGBA(); }), "ini file parameter invalid format(RGB) or undefined."));
        }
    }
}

TEST(IniValueTest, SplitPiecesReportTheirKey)
{
    IniFile ini;
    ini.loadMemory("[Color]\n\nlist=1,,2,\n");
    const auto& value = ini.getSection("Color").getValue("list");
    auto pieces = value.split(",");
    // Empty pieces are kept, at the end too: "1,,2," gives "1", "", "2" and "". Callers that read
    // pieces by position depend on this.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].text, "1");
    EXPECT_EQ(pieces[1].text, "");
    EXPECT_EQ(pieces[2].text, "2");
    EXPECT_EQ(pieces[3].text, "");
    EXPECT_EQ(pieces[1].line, 3);
    // The text was loaded from memory and has no path, so the context begins with the section and
    // names no file.
    EXPECT_EQ(pieces[1].getErrorContext(), u" section=Color key=list");
    // Splitting empty text still gives one piece, so a first piece is there to read. In the next
    // line ",;" is a set of single separators and not one two-character separator: "a;b,c" gives
    // three pieces.
    EXPECT_EQ(IniFile::VALUE("", nullptr, 0).split(",").size(), 1u);
    EXPECT_EQ(IniFile::VALUE("a;b,c", nullptr, 0).split(",;").size(), 3u);
}

TEST_F(IniFileTest, ErrorsNameFileLineSectionAndKey)
{
    writeBytes(data + "/style.conf", "; sizes\n[Layout]\nFooterHeight=big\n");
    IniFile ini;
    ini.loadFile(u"%AppData%/style.conf");
    // This section reference is taken before the second load and used again after it, so it must
    // go on finding keys that appending adds.
    auto layout = ini.getSection("Layout");
    const std::string bad = messageOf([&] { layout.getValue("FooterHeight").toInt(1); });
    EXPECT_TRUE(contains(bad, "ini file parameter invalid format(int)."));
    EXPECT_TRUE(contains(bad, "file=" + data + "/style.conf(line 3) section=Layout key=FooterHeight")) << bad;
    EXPECT_TRUE(contains(bad, "System::IniFile::VALUE::toInt")) << bad;

    // A value that the installation's file filled in names that file, not the user's.
    writeBytes(install + "/style.conf", "[Layout]\nFooterHeight=1\n\nListItemHeight=tall\n");
    ini.loadFile(u"%AppInstall%/style.conf", true);
    const std::string filled = messageOf([&] { layout.getValue("ListItemHeight").toInt(1); });
    EXPECT_TRUE(contains(filled, "file=" + install + "/style.conf(line 4) section=Layout key=ListItemHeight"))
        << filled;

    // getValue() itself throws for an absent key, before a conversion is tried. findValue(), used
    // below, returns the shared empty value instead and is the one for optional keys.
    const std::string missing = messageOf([&] { layout.getValue("ItemHeight"); });
    EXPECT_TRUE(contains(missing, "ini file parameter undefined.")) << missing;
    EXPECT_TRUE(contains(missing, "section=Layout key=ItemHeight")) << missing;
    EXPECT_TRUE(contains(missing, "System::IniFile::SectionRef::getValue")) << missing;

    // Absent sections and keys look up as the shared empty value.
    auto absent = ini.getSection("Nothing");
    EXPECT_FALSE(absent.exists());
    EXPECT_TRUE(absent.keyMap().empty());
    EXPECT_EQ(&absent.findValue("x"), &IniFile::emptyValue());
    EXPECT_EQ(&layout.findValue("x"), &IniFile::emptyValue());
    EXPECT_EQ(IniFile::emptyValue().getErrorContext(), u"");
}

TEST(IniFileDocumentTest, SectionsAndValues)
{
    IniFile ini;
    ini.loadMemory("[shortcut.3]\nk=v\n");
    // The index is joined to the name with a dot, so "shortcut" and 3 look up "[shortcut.3]".
    EXPECT_EQ(ini.getIndexedSection("shortcut", 3).getValue("k").text, "v");
    EXPECT_FALSE(ini.getIndexedSection("shortcut", 4).exists());

    IniFile::VALUE& created = ini.getOrCreateValue("New", "Key");
    EXPECT_EQ(created.text, "");
    EXPECT_EQ(created.line, 0);
    EXPECT_EQ(created.owner, &ini);
    created.text = "1";
    // A second call finds the existing value and returns the same object, with the "1" just
    // stored.
    EXPECT_EQ(&ini.getOrCreateValue("New", "Key"), &created);
    EXPECT_EQ(dump(ini), "[shortcut.3]k=v|[New]Key=1|");
    EXPECT_TRUE(ini.removeSection("shortcut.3"));
    EXPECT_FALSE(ini.hasSection("shortcut.3"));
    EXPECT_EQ(&ini.getSection("New").getValue("Key"), &created) << "values stay where they are";
    EXPECT_TRUE(ini.getSection("New").keyMap().erase("Key"));
    // Erasing the last key leaves the section in place; only removeSection() takes away the
    // header.
    EXPECT_EQ(dump(ini), "[New]");
}

// Documents as large as projects: sections past several growths of the name table, keys
// past the size where a section starts hashing them, and removals in between. The
// document must read back as a plain ordered model says, and values must stay put.
TEST(IniFileDocumentTest, LargeDocumentsKeepOrderAndAddressesThroughRemovals)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> model; // "key=value" in order
    std::string text;
    for (int s = 0; s < 300; ++s) {
        const std::string name = "s" + std::to_string(s);
        text += "[" + name + "]\n";
        model.push_back({name, {}});
        // Section s gets s % 40 keys, so sizes run from 0 to 39. Values are s * 100 + k, which
        // makes k5 in s39 equal to 3905.
        for (int k = 0; k < s % 40; ++k) {
            const std::string line = "k" + std::to_string(k) + "=" + std::to_string(s * 100 + k);
            text += line + "\n";
            model.back().second.push_back(line);
        }
    }
    text += "[s39]\nk5=second\n"; // a repeated header and key: the first value stays
    IniFile ini;
    ini.loadMemory(text);
    // s37 isn't a multiple of 3 and survives the removals, so this address can be compared again
    // at the end. k36 is the last of its 37 keys.
    const IniFile::VALUE* kept = &ini.getSection("s37").getValue("k36");
    EXPECT_EQ(ini.getSection("s39").getValue("k5").text, "3905");

    // Takes out 100 of the 300 sections, spread over the whole document. With s3 created again
    // afterwards, 201 remain.
    for (int s = 0; s < 300; s += 3)
        EXPECT_TRUE(ini.removeSection("s" + std::to_string(s)));
    std::erase_if(model, [](const auto& entry) { return std::stoi(entry.first.substr(1)) % 3 == 0; });
    EXPECT_FALSE(ini.removeSection("s3"));
    ini.getOrCreateValue("s3", "again").text = "1"; // a removed name comes back at the end
    model.push_back({"s3", {"again=1"}});

    // The reference to the key map is held across getOrCreateValue() on the same section and used
    // again for the final size: 38 keys, less two, plus k0 again, makes 37.
    auto& keys = ini.getSection("s38").keyMap();
    EXPECT_TRUE(keys.erase("k0"));
    EXPECT_TRUE(keys.erase("k20"));
    EXPECT_FALSE(keys.erase("k20"));
    // An erased key that is created again goes to the end of its section and doesn't return to its
    // old place; the model does the same with push_back.
    ini.getOrCreateValue("s38", "k0").text = "back";
    auto& s38 = std::find_if(model.begin(), model.end(), [](const auto& e) { return e.first == "s38"; })->second;
    std::erase_if(s38, [](const std::string& line) { return line.starts_with("k0=") || line.starts_with("k20="); });
    s38.push_back("k0=back");

    std::string expected;
    for (const auto& [name, lines] : model) {
        expected += "[" + name + "]";
        for (const auto& line : lines)
            expected += line + "|";
    }
    EXPECT_EQ(dump(ini), expected);
    EXPECT_EQ(ini.sectionCount(), model.size());
    EXPECT_EQ(keys.size(), s38.size());
    EXPECT_EQ(&ini.getSection("s37").getValue("k36"), kept);
    for (int s = 1; s < 300; s += 3)
        EXPECT_TRUE(ini.hasSection("s" + std::to_string(s))) << s;
}

TEST_F(IniFileTest, SavesTheDocumentInOrder)
{
    IniFile ini;
    // Spaces around the value, the section without keys and the empty key must all survive saving.
    // The added m goes to the end of [b], not to the end of the document, and LF input is written
    // as CR LF.
    ini.loadMemory("[b]\nz=1\na= 2 \n[a]\n[c]\n=empty key\n");
    ini.getOrCreateValue("b", "m").text = "3";
    const std::u16string path = u"%AppData%\\out.ini";
    FilesTest::LogCatcher log;
    ini.save(path);
    EXPECT_EQ(readBytes(data + "/out.ini"), "[b]\r\nz=1\r\na= 2 \r\nm=3\r\n[a]\r\n[c]\r\n=empty key\r\n");
    auto verbose = log.of("VERBOSE");
    ASSERT_EQ(verbose.size(), 1u);
    EXPECT_EQ(verbose[0].source, "System::IniFile::Save::Save");
    EXPECT_EQ(verbose[0].text, "saveFile : " + data + "/out.ini");

    IniFile back;
    back.loadFile(path);
    EXPECT_EQ(dump(back), dump(ini));
}

// Readers look keys up mostly in the order they were written; any other order, absent keys
// and keys given as UTF-16 must find the same values.
TEST(IniFileKeyMapTest, KeysAreFoundInAnyOrderAndByTheirWideNames)
{
    // A short and a longer section, so that a lookup whose method depends on the number of keys is
    // checked both ways. Three keys outside ASCII are added to each.
    for (int size : {5, 40}) {
        SCOPED_TRACE(size);
        std::string text = "[s]\n";
        for (int k = 0; k < size; ++k)
            text += "k" + std::to_string(k) + "=" + std::to_string(k) + "\n";
        text += "日本=ja\n\xF0\xA0\xAE\xB7=kichi\n\xEF\xBF\xBD=replaced\n";
        IniFile ini;
        ini.loadMemory(text);
        const auto& keys = ini.getSection("s").keyMap();
        for (int k = 0; k < size; ++k)
            EXPECT_EQ(keys.find("k" + std::to_string(k))->text, std::to_string(k));
        // Going backwards in steps of three means the wanted key is never the one after the last
        // hit, so a lookup that only tries the next key would fail.
        for (int k = size - 1; k >= 0; k -= 3)
            EXPECT_EQ(keys.find("k" + std::to_string(k))->text, std::to_string(k));
        for (int k = 0; k < size; ++k) {
            // The string is kept in a variable because the view passed to find() only points at
            // its characters.
            const std::u16string wide = Utf8ToWide("k" + std::to_string(k));
            ASSERT_TRUE(keys.find(std::u16string_view(wide)));
            EXPECT_EQ(keys.find(std::u16string_view(wide))->text, std::to_string(k));
        }
        EXPECT_FALSE(keys.find("k99"));
        // "k" is the start of many keys and "日" the start of one; a prefix must not count as a
        // match.
        EXPECT_FALSE(keys.find("k"));
        EXPECT_FALSE(keys.find(std::u16string_view(u"k")));
        EXPECT_FALSE(keys.find(std::u16string_view(u"日")));
        EXPECT_EQ(keys.find(std::u16string_view(u"日本"))->text, "ja");
        // This character takes two UTF-16 units and four UTF-8 bytes, so the units must be joined
        // into one code point before comparing.
        EXPECT_EQ(keys.find(std::u16string_view(u"\U00020BB7"))->text, "kichi");
        // An unpaired surrogate has no UTF-8 form and is treated as U+FFFD, whose bytes EF BF BD
        // are the key written above.
        EXPECT_EQ(keys.find(std::u16string_view(u"\xD800"))->text, "replaced"); // a lone surrogate
        EXPECT_EQ(keys.find(std::u16string_view(u"k0"))->text, "0");
    }
}

TEST_F(IniFileTest, ALineBreakIsWrittenAsASpaceAndNeverCostsTheFile)
{
    const std::string path = data + "/keep.ini";
    // CR LF becomes one space, not two, and a break at the end becomes a trailing space. Section
    // names need the same care: with the break kept, "s\n[injected]" would open a second section
    // when read back.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* written;
    } cases[] = {
        {"s", "CustomMoveFrameA", "5f\rX", "[s]\r\nCustomMoveFrameA=5f X\r\n"},
        {"s", "k", "line\r\nbreak", "[s]\r\nk=line break\r\n"},
        {"s", "k", "line\nbreak\n", "[s]\r\nk=line break \r\n"},
        {"s", "k\r", "v", "[s]\r\nk =v\r\n"},
        {"s\n[injected]", "k", "v", "[s [injected]]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeBytes(path, "[old]\r\nk=v\r\n");
        IniFile ini;
        ini.getOrCreateValue("first", "fine").text = "1";
        // Assigning to text directly goes past the replacement done by setText() and setWide(), so
        // the break is still there when save() runs and has to be handled there.
        ini.getOrCreateValue(c.section, c.key).text = c.value;
        ini.getOrCreateValue("last", "fine").text = "2";
        FilesTest::LogCatcher log;
        ini.save(wide(path));
        EXPECT_EQ(readBytes(path), std::string("[first]\r\nfine=1\r\n") + c.written + "[last]\r\nfine=2\r\n");
        // One warning per affected entry, not per break: "line\nbreak\n" has two breaks and still
        // gives one.
        EXPECT_EQ(log.of("WARN").size(), 1u);
        EXPECT_TRUE(log.of("ERROR").empty());
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), std::filesystem::directory_iterator()),
        10) << "no temporary file is left beside it";
}

TEST_F(IniFileTest, ValuesSetInCodeAreKeptOnOneLine)
{
    IniFile ini;
    FilesTest::LogCatcher log;
    // The setters replace breaks at once, so dump() shows one line before anything is saved. The
    // third value has no break and gives no warning.
    ini.getOrCreateValue("Edit", "CustomMoveFrameB").setText("1\r\n2");
    ini.getOrCreateValue("Edit", "CustomMoveFrameC").setWide(u"3\n4");
    ini.getOrCreateValue("Edit", "CustomMoveFrameD").setWide(u"5f");
    EXPECT_EQ(dump(ini), "[Edit]CustomMoveFrameB=1 2|CustomMoveFrameC=3 4|CustomMoveFrameD=5f|");
    const auto warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(contains(warnings[1].text, "key=CustomMoveFrameC")) << warnings[1].text;
}

TEST_F(IniFileTest, TheStreamingWriterIsAtomic)
{
    const std::string path = data + "/stream.ini";
    writeBytes(path, "old");
    {
        // The block ends the writer's life without finish(), and the check after it runs once the
        // destructor is done.
        IniFile::Save writer(wide(path));
        writer.writeSection("Scene");
        writer.writeValue("name", std::u16string_view(u"日本"));
        // Given up without finish(): the old file stays.
    }
    EXPECT_EQ(readBytes(path), "old");

    IniFile::Save writer(wide(path));
    writer.writeSection("Scene");
    writer.writeValue("name", std::u16string_view(u"日本"));
    writer.writeValue("bad", std::string_view("a\nb"));
    writer.writeSection("a\rb");
    // Only finish() puts the new content in place of the old, so it has to be the last call.
    // Breaks in values and section names are replaced here just as in save().
    writer.finish();
    EXPECT_EQ(readBytes(path), "[Scene]\r\nname=\xE6\x97\xA5\xE6\x9C\xAC\r\nbad=a b\r\n[a b]\r\n");
}

TEST_F(IniFileTest, SavesAtDestructionOnlyWhenAsked)
{
    const std::string path = data + "/tarvok2.ini";
    writeBytes(path, "[Edit]\r\nGridX=16\r\n");
    {
        // Each block ends the document's life before the file is read, since the destructor is
        // what would write.
        IniFile ini;
        ini.loadFile(u"%AppData%/tarvok2.ini");
        ini.getOrCreateValue("Edit", "GridY").text = "8";
    }
    EXPECT_EQ(readBytes(path), "[Edit]\r\nGridX=16\r\n") << "a clear flag never writes";
    {
        IniFile ini;
        ini.loadFile(u"%AppData%/tarvok2.ini");
        ini.setSaveAtDestruction(true);
        ini.getOrCreateValue("Edit", "GridY").text = "8";
    }
    EXPECT_EQ(readBytes(path), "[Edit]\r\nGridX=16\r\nGridY=8\r\n");
    {
        FilesTest::LogCatcher log;
        testing::internal::CaptureStderr();
        {
            IniFile ini;
            // The missing file loads as an empty document, but its path is kept. The folder
            // doesn't exist either, so the save at destruction must fail.
            ini.loadFile(wide(root + "/missing-folder/x.ini"));
            ini.setSaveAtDestruction(true);
            ini.getOrCreateValue("a", "b").text = "1";
        } // must not throw
        // The settings document saves itself after the logger has gone: stderr still hears.
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contains(stderrText, "ini file not saved")) << stderrText;
        EXPECT_FALSE(log.of("ERROR").empty());
    }
}

} // namespace
