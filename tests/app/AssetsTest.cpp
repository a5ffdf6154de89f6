// The setting files shipped beside the executable: their text form, the keys without which
// the program does not start or cannot draw, and the YUV colour matrices.
// The files are read with a small reader of the same grammar, so these checks do not depend
// on the program's own INI code.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// tests/data/../../assets, resolved by name: tests/data itself need not exist.
std::filesystem::path assetPath(const char* name)
{
    return std::filesystem::path(TARVOK2_TEST_DATA).parent_path().parent_path() / "assets" / name;
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Structural UTF-8 check: lead bytes, continuation bytes, no overlong forms, no surrogates.
bool isUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) { i++; continue; }
        if ((c & 0xe0) == 0xc0) { n = 1; cp = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { n = 2; cp = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { n = 3; cp = c & 0x07; }
        else return false;
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; k++) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

// Every line ends with CR LF, and neither byte appears alone.
bool hasCrLfLines(std::string_view s)
{
    if (s.size() < 2 || s.substr(s.size() - 2) != "\r\n") return false;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    }
    return true;
}

struct Ini {
    // Section -> keys in file order.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;
    // Lines the program would skip with a warning (illegal or duplicate), as "line N: text".
    std::vector<std::string> problems;

    const std::string* find(const std::string& section, const std::string& key) const
    {
        const auto s = sections.find(section);
        if (s == sections.end()) return nullptr;
        for (const auto& [k, v] : s->second)
            if (k == key) return &v;
        return nullptr;
    }
};

// The program's grammar: ";" comments at the start of a line, "[name]" headers, "key=value"
// lines inside a named section; nothing is trimmed.
Ini parseIni(std::string_view text)
{
    Ini ini;
    std::string current;
    int lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        lineNo++;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            current = line.substr(1, line.size() - 2);
            ini.sections[current];
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || current.empty()) {
            ini.problems.push_back("line " + std::to_string(lineNo) + ": " + line);
            continue;
        }
        auto& keys = ini.sections[current];
        const std::string key = line.substr(0, eq);
        bool duplicate = false;
        for (const auto& kv : keys) duplicate = duplicate || kv.first == key;
        if (duplicate)
            ini.problems.push_back("line " + std::to_string(lineNo) + ": duplicate " + key);
        else
            keys.emplace_back(key, line.substr(eq + 1));
    }
    return ini;
}

Ini loadAsset(const char* name)
{
    return parseIni(readBytes(assetPath(name)));
}

std::vector<std::string> split(const std::string& s, char separator)
{
    std::vector<std::string> pieces(1);
    for (char c : s) {
        if (c == separator) pieces.emplace_back();
        else pieces.back() += c;
    }
    return pieces;
}

template <typename T>
bool parseWhole(const std::string& s, T& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool isColour(const std::string& s)
{
    if (s.size() != 6 && s.size() != 8) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

struct Required {
    const char* file;
    const char* section;
    const char* key;
};

// Keys the program reads without a built-in default: a missing one stops start-up or the first
// paint that needs it. PreviewZoom has no default either: without it the zoom menu is empty.
constexpr Required kRequired[] = {
    {"system.conf", "Config", "ShadowBufferSize"},
    {"system.conf", "Config", "TemporaryImageCacheSize"},
    {"system.conf", "Config", "PreviewZoom"},
    {"system.conf", "YUV2RGB", "0"},
    {"system.conf", "RGB2YUV", "0"},
    {"style.conf", "Layout", "SettingItemHeight"},
    {"style.conf", "Layout", "ExplorerHeaderHeight"},
    {"style.conf", "Layout", "ListItemHeight"},
    {"style.conf", "Layout", "LayerHeaderWidth"},
    {"style.conf", "Layout", "LayerHeight"},
    {"style.conf", "Layout", "TimeGaugeHeight"},
    {"style.conf", "Layout", "PlayerControlHeight"},
    {"style.conf", "Layout", "LevelMeterWidth"},
    {"style.conf", "Layout", "SettingHeaderHeight"},
    {"style.conf", "Layout", "SettingItemHeaderWidth"},
    {"style.conf", "Layout", "SettingItemMarginWidth"},
    {"style.conf", "Font", "DefaultFamily"},
    {"style.conf", "Font", "Control"},
    {"style.conf", "Font", "EditControl"},
    {"style.conf", "Font", "LayerObject"},
    {"style.conf", "Font", "PreviewTime"},
    {"style.conf", "Font", "TimeGauge"},
    {"style.conf", "Font", "LevelMeter"},
    {"style.conf", "Font", "Footer"},
    {"style.conf", "Font", "TextEdit"},
    {"style.conf", "Font", "Log"},
};

// Every colour the window system, the panes, the handles and the render engine name.
constexpr const char* kColours[] = {
    "Background", "WindowBorder", "WindowSeparator", "Grouping", "GroupingHover",
    "GroupingSelect", "Border", "BorderFocus", "BorderSelect", "Footer", "FooterProgress",
    "TitleHeader", "Text", "TextDisable", "TextSelect", "ButtonBody", "ButtonBodyHover",
    "ButtonBodyPress", "ButtonBodyDisable", "ButtonBodySelect", "SliderCursor", "TrackBarRange",
    "ZoomGauge", "ZoomGaugeHover", "ZoomGaugeOff", "ZoomGaugeOffHover", "Layer", "LayerHeader",
    "LayerHover", "LayerDisable", "LayerSelect", "LayerRange", "LayerRangeFrame", "ObjectVideo",
    "ObjectVideoSelect", "ObjectVideoFilter", "ObjectVideoFilterSelect", "ObjectAudio",
    "ObjectAudioSelect", "ObjectAudioFilter", "ObjectAudioFilterSelect", "ObjectControl",
    "ObjectControlSelect", "ClippingObject", "ClippingObjectMask", "ObjectHover",
    "ObjectSection", "ObjectWaveform", "FrameRangeSelect", "FrameRangeOutside", "FrameCursor",
    "FrameCursorWide", "PlayerCursor", "GuideLine", "GridLine", "Anchor", "AnchorLine",
    "AnchorIn", "AnchorOut", "AnchorSelect", "AnchorHover", "AnchorEdge", "HandleX", "HandleY",
    "HandleZ", "HandleXHover", "HandleYHover", "HandleZHover", "OutsideDisplay",
    "LevelMeterRed", "LevelMeterYellow", "LevelMeterGreen", "CenterGroup",
};

// Colours drawn as gradients, fades or two-state pairs: a single colour would work, but the
// look depends on two.
constexpr const char* kColourLists[] = {
    "FooterProgress", "ObjectVideo", "ObjectVideoFilter", "ObjectAudio", "ObjectAudioFilter",
    "ObjectControl", "ObjectWaveform", "LevelMeterRed", "LevelMeterYellow", "LevelMeterGreen",
};

TEST(AssetsTest, FilesAreUtf8TextWithCrLfLinesAndValidLines)
{
    for (const char* name : {"system.conf", "style.conf", "effect.conf"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readBytes(assetPath(name));
        ASSERT_FALSE(bytes.empty());
        EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "byte-order mark";
        EXPECT_TRUE(isUtf8(bytes));
        EXPECT_TRUE(hasCrLfLines(bytes));
        const Ini ini = parseIni(bytes);
        for (const auto& p : ini.problems) ADD_FAILURE() << p;
    }
}

TEST(AssetsTest, EveryKeyTheProgramNeedsIsPresent)
{
    const std::map<std::string, Ini> files = {
        {"system.conf", loadAsset("system.conf")},
        {"style.conf", loadAsset("style.conf")},
        {"effect.conf", loadAsset("effect.conf")},
    };
    for (const auto& r : kRequired) {
        const std::string* v = files.at(r.file).find(r.section, r.key);
        EXPECT_TRUE(v && !v->empty()) << r.file << " [" << r.section << "] " << r.key;
    }
    const Ini& style = files.at("style.conf");
    for (const char* key : kColours) {
        const std::string* v = style.find("Color", key);
        EXPECT_TRUE(v && !v->empty()) << "style.conf [Color] " << key;
    }
}

TEST(AssetsTest, ValuesHaveTheFormsTheirReadersParse)
{
    const Ini style = loadAsset("style.conf");
    for (const auto& [key, value] : style.sections.at("Color")) {
        for (const auto& c : split(value, ','))
            EXPECT_TRUE(isColour(c)) << "[Color] " << key << "=" << value;
    }
    for (const char* key : kColourLists)
        EXPECT_EQ(split(*style.find("Color", key), ',').size(), 2u) << key;
    for (const auto& [key, value] : style.sections.at("Layout")) {
        int n = 0;
        EXPECT_TRUE(parseWhole(value, n) && n > 0) << "[Layout] " << key << "=" << value;
    }
    for (const auto& [key, value] : style.sections.at("Font")) {
        if (key == "DefaultFamily") continue;
        int size = 0; // whole numbers keep their meaning when scaled for high-dpi screens
        EXPECT_TRUE(parseWhole(split(value, ',')[0], size) && size > 0) << "[Font] " << key;
    }

    const Ini system = loadAsset("system.conf");
    for (const auto& z : split(*system.find("Config", "PreviewZoom"), ',')) {
        int n = -1;
        EXPECT_TRUE(parseWhole(z, n) && n >= 0) << "PreviewZoom entry " << z;
    }
    for (const auto& [key, value] : system.sections.at("KeyCode")) {
        int code = 0;
        EXPECT_TRUE(parseWhole(key, code) && code > 0 && code <= 0xfff) << "[KeyCode] " << key;
        EXPECT_FALSE(value.empty()) << "[KeyCode] " << key;
    }
    // The shown rate of each entry is its fraction rounded: a mismatch would relabel a rate.
    for (const auto& [key, value] : system.sections.at("FrameRate")) {
        const auto pair = split(value, '/');
        double shown = 0;
        int num = 0, den = 0;
        ASSERT_EQ(pair.size(), 2u) << key;
        ASSERT_TRUE(parseWhole(key, shown) && parseWhole(pair[0], num) && parseWhole(pair[1], den));
        EXPECT_NEAR(shown, double(num) / den, 0.001) << key << "=" << value;
    }

    // effect.conf's movement table is checked where the program reads it: every legacy
    // movement number, named in the table or not, must keep a plo file's values.
}

using Matrix = std::array<double, 9>;
using Vec3 = std::array<double, 3>;

struct YuvEntry {
    std::string name;
    int minHeight = 0;
    Matrix m{};
};

// Entries "0", "1", ... up to the first missing key, as the program reads them.
std::vector<YuvEntry> readYuvTable(const Ini& ini, const std::string& section)
{
    std::vector<YuvEntry> table;
    for (int n = 0; n < 100; n++) {
        const std::string* v = ini.find(section, std::to_string(n));
        if (!v) break;
        const auto f = split(*v, ',');
        EXPECT_EQ(f.size(), 11u) << section << " " << n;
        if (f.size() != 11) break;
        YuvEntry e;
        e.name = f[0];
        EXPECT_FALSE(e.name.empty());
        EXPECT_TRUE(parseWhole(f[1], e.minHeight)) << section << " " << n;
        for (int i = 0; i < 9; i++)
            EXPECT_TRUE(parseWhole(f[2 + i], e.m[i])) << section << " " << n << " m" << i;
        table.push_back(e);
    }
    return table;
}

const YuvEntry* findEntry(const std::vector<YuvEntry>& table, const std::string& name)
{
    for (const auto& e : table)
        if (e.name == name) return &e;
    return nullptr;
}

// One shader pass: M x (input + inputOffset) + outputOffset.
Vec3 apply(const Matrix& m, const Vec3& in, const Vec3& inputOffset, const Vec3& outputOffset)
{
    Vec3 out{};
    for (int i = 0; i < 3; i++) {
        out[i] = outputOffset[i];
        for (int j = 0; j < 3; j++) out[i] += m[3 * i + j] * (in[j] + inputOffset[j]);
    }
    return out;
}

// An RGB colour written out as 8-bit YUY2 and read back, through the matrices the program
// builds from the two entries (limited or full range). The uploaded YUY2 texture delivers
// (Cb, Y, Cr), hence the swapped first two columns of the reading matrix.
Vec3 roundTrip(const Matrix& toYuv, const Matrix& toRgb, bool full, const Vec3& rgb)
{
    const double sy = full ? 1.0 : 219.0 / 255.0, sc = full ? 1.0 : 224.0 / 255.0;
    const double y0 = full ? 0.0 : 16.0 / 255.0, c0 = 128.0 / 255.0;
    Matrix write{}, read{};
    for (int i = 0; i < 3; i++) {
        const double s = i == 0 ? sy : sc;
        for (int j = 0; j < 3; j++) write[3 * i + j] = toYuv[3 * i + j] * s;
        read[3 * i + 0] = toRgb[3 * i + 1] / sc;
        read[3 * i + 1] = toRgb[3 * i + 0] / sy;
        read[3 * i + 2] = toRgb[3 * i + 2] / sc;
    }
    const Vec3 yuv = apply(write, rgb, {0, 0, 0}, {y0, c0, c0});
    return apply(read, {yuv[1], yuv[0], yuv[2]}, {-c0, -y0, -c0}, {0, 0, 0});
}

TEST(AssetsTest, YuvTablesHoldTheStandardMatricesAndInvertEachOther)
{
    const Ini system = loadAsset("system.conf");
    const auto toRgbTable = readYuvTable(system, "YUV2RGB");
    const auto toYuvTable = readYuvTable(system, "RGB2YUV");

    struct Standard {
        const char* name;
        double kr, kb;
    };
    constexpr Standard kStandards[] = {
        {"BT.601", 0.299, 0.114}, {"BT.709", 0.2126, 0.0722}, {"BT.2020", 0.2627, 0.0593}};
    constexpr Vec3 kColoursToTry[] = {
        {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0.5}, {0.2, 0.5, 0.8}};

    for (const auto& s : kStandards) {
        SCOPED_TRACE(s.name);
        const YuvEntry* toRgb = findEntry(toRgbTable, s.name);
        const YuvEntry* toYuv = findEntry(toYuvTable, s.name);
        if (std::string_view(s.name) == "BT.2020" && !toRgb && !toYuv) continue;
        ASSERT_TRUE(toRgb && toYuv);

        const double kg = 1 - s.kr - s.kb;
        const Matrix expectYuv = {s.kr, kg, s.kb,
                                  -s.kr / (2 * (1 - s.kb)), -kg / (2 * (1 - s.kb)), 0.5,
                                  0.5, -kg / (2 * (1 - s.kr)), -s.kb / (2 * (1 - s.kr))};
        const Matrix expectRgb = {1, 0, 2 * (1 - s.kr),
                                  1, -2 * s.kb * (1 - s.kb) / kg, -2 * s.kr * (1 - s.kr) / kg,
                                  1, 2 * (1 - s.kb), 0};
        for (int i = 0; i < 9; i++) {
            EXPECT_NEAR(toYuv->m[i], expectYuv[i], 1e-6) << "RGB2YUV m" << i;
            EXPECT_NEAR(toRgb->m[i], expectRgb[i], 1e-6) << "YUV2RGB m" << i;
        }
        for (bool full : {false, true}) {
            for (const auto& c : kColoursToTry) {
                const Vec3 back = roundTrip(toYuv->m, toRgb->m, full, c);
                for (int i = 0; i < 3; i++)
                    EXPECT_NEAR(back[i], c[i], 1e-4) << (full ? "full" : "limited") << " channel " << i;
            }
        }
    }

    // Automatic choice by height: standard definition below 720 lines, high definition from 720.
    ASSERT_FALSE(toYuvTable.empty());
    EXPECT_EQ(toYuvTable[0].name, "BT.601");
    EXPECT_EQ(toYuvTable[0].minHeight, 0);
    EXPECT_EQ(findEntry(toYuvTable, "BT.709")->minHeight, 720);
    EXPECT_EQ(findEntry(toRgbTable, "BT.709")->minHeight, 720);
}

} // namespace
