/*
 * Turns configured colour matrices into ready-made shader constants and picks the block for each
 * upload or read-back. Start-up parses both sections into tables, where each entry already holds
 * its three scaled variants. Later calls only select an entry, by number, name or picture height,
 * and then a variant by pixel format and range. They return references into the process-wide
 * tables, so initialization has to come first.
 */
#include "media/YUVformat.h"

#include <algorithm>
#include <string>

#include "media/PixelFormat.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Media {

namespace {

constexpr int32_t kMaxEntries = 100;
// Name, minimum height and the nine matrix values.
constexpr size_t kFieldCount = 11;

// Both tables live for the whole process; they are replaced only at start-up.
YUVformat::ColorTable& tableOf(YUVformat::Direction direction)
{
    // Empty until InitializeColorTable has succeeded, which is why the block getters check for
    // entries before selecting.
    static YUVformat::ColorTable yuvToRgb;
    static YUVformat::ColorTable rgbToYuv;
    return direction == YUVformat::Direction::kYuvToRgb ? yuvToRgb : rgbToYuv;
}

const char* sectionName(YUVformat::Direction direction)
{
    return direction == YUVformat::Direction::kYuvToRgb ? "YUV2RGB" : "RGB2YUV";
}

// One block: row i of the 3 x 3 part is the matrix row with its columns taken in the
// order given, each multiplied by that row's and that column's scale; the fourth row
// keeps the fourth input.
YUVformat::Block makeBlock(const std::array<double, 9>& m, std::array<int, 3> columns,
    std::array<double, 3> rowScale, std::array<double, 3> columnScale, std::array<double, 3> offset)
{
    YUVformat::Block block;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            block.transform[i * 4 + j] = static_cast<float>(m[3 * i + columns[j]] * rowScale[i] * columnScale[j]);
        block.offset[i] = static_cast<float>(offset[i]);
    }
    // The rest of the fourth row and column stays zero from the block's initializers, so the
    // fourth value passes through unchanged.
    block.transform[15] = 1.0f;
    return block;
}

} // namespace

YUVformat::ColorValues::ColorValues(Direction direction, const System::IniFile::VALUE& value)
{
    // The count must match exactly, so a comma inside the name makes the line invalid.
    const std::vector<System::IniFile::VALUE> fields = value.split(",");
    if (fields.size() != kFieldCount)
        throw System::Exception::make("Media::YUVformat::ColorValues::ColorValues", "yuv color setting invalid",
            value.text.c_str());
    name = fields[0].toString();
    height = fields[1].toInt();
    std::array<double, 9> m{};
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = fields[2 + i].toFloat();

    constexpr double k16 = 16.0 / 255.0;
    constexpr double k128 = 128.0 / 255.0;
    if (direction == Direction::kYuvToRgb) {
        // The uploaded YUY2 texels read (Cb, Y, Cr), hence the first two columns swapped;
        // the offsets are added before the matrix.
        constexpr double chroma = 255.0 / 224.0, luma = 255.0 / 219.0;
        // Here the columns are the YUV inputs, so the range is widened per column. Luma byte 235
        // becomes (235 - 16) / 255 x 255 / 219 = 1.0, and byte 16 becomes 0.
        limited = makeBlock(m, {1, 0, 2}, {1, 1, 1}, {chroma, luma, chroma}, {-k128, -k16, -k128});
        full = makeBlock(m, {1, 0, 2}, {1, 1, 1}, {1, 1, 1}, {-k128, 0, -k128});
        // YC48 stores 4096 for 1.0 and arrives through a 16-bit signed normalised texture.
        constexpr double yc48 = 32767.0 / 4096.0;
        // A stored 4096 is read as 4096 / 32767, and this factor brings it back to 1.0. The
        // columns keep their order and no offset is needed, since the chroma is signed.
        this->yc48 = makeBlock(m, {0, 1, 2}, {yc48, yc48, yc48}, {1, 1, 1}, {0, 0, 0});
    } else {
        constexpr double luma = 219.0 / 255.0, chroma = 224.0 / 255.0;
        // In this direction the rows are the YUV outputs, so the scale moves to the rows. Y = 1.0
        // gives 219 / 255, and with the offset 16 / 255 that is byte 235; Cb = 0.5 gives byte 240.
        limited = makeBlock(m, {0, 1, 2}, {luma, chroma, chroma}, {1, 1, 1}, {k16, k128, k128});
        full = makeBlock(m, {0, 1, 2}, {1, 1, 1}, {1, 1, 1}, {0, k128, k128});
        constexpr double yc48 = 4096.0 / 32767.0;
        this->yc48 = makeBlock(m, {0, 1, 2}, {yc48, yc48, yc48}, {1, 1, 1}, {0, 0, 0});
    }
}

int32_t YUVformat::ColorTable::find(const std::u16string& name) const
{
    auto it = nameMap.find(name);
    return it == nameMap.end() ? -1 : it->second;
}

// Keys must run without a gap: with "0", "1" and "3" present, only the first two are read. A
// malformed line throws and no table is returned.
YUVformat::ColorTable YUVformat::buildTable(Direction direction, System::IniFile::SectionRef section)
{
    ColorTable table;
    for (int32_t n = 0; n < kMaxEntries; ++n) {
        const System::IniFile::KeyMap& keys = section.keyMap();
        const System::IniFile::VALUE* value = keys.find(std::to_string(n));
        if (!value)
            break;
        table.entries.emplace_back(direction, *value);
        const int32_t index = static_cast<int32_t>(table.entries.size() - 1);
        // emplace leaves an existing name alone, so a repeated name finds the first entry, while
        // the later one can still be chosen by number or height.
        table.nameMap.emplace(table.entries.back().name, index);
        System::Log::info("Media::YUVformat::InitializeColorTable", "[%s] %d: %s", sectionName(direction), index,
            System::WideToUtf8(table.entries.back().name).c_str());
    }
    return table;
}

void YUVformat::InitializeColorTable()
{
    auto* settings = Setting::SettingService::get();
    if (!settings)
        throw System::Exception::make("Media::YUVformat::InitializeColorTable", "no yuv color setting");
    InitializeColorTable(settings->systemConf());
}

void YUVformat::InitializeColorTable(System::IniFile& systemConf)
{
    // Both tables are built and checked before either is stored, so an exception cannot leave a
    // new table beside an old one.
    ColorTable yuvToRgb = buildTable(Direction::kYuvToRgb, systemConf.getSection("YUV2RGB"));
    ColorTable rgbToYuv = buildTable(Direction::kRgbToYuv, systemConf.getSection("RGB2YUV"));
    if (yuvToRgb.entries.empty() || rgbToYuv.entries.empty())
        throw System::Exception::make("Media::YUVformat::InitializeColorTable", "no yuv color setting");
    // This frees the previous entries, so block references obtained earlier must no longer be in
    // use.
    tableOf(Direction::kYuvToRgb) = std::move(yuvToRgb);
    tableOf(Direction::kRgbToYuv) = std::move(rgbToYuv);
}

const YUVformat::ColorTable& YUVformat::yuvToRgb() { return tableOf(Direction::kYuvToRgb); }
const YUVformat::ColorTable& YUVformat::rgbToYuv() { return tableOf(Direction::kRgbToYuv); }

// Takes the entry with the highest minimum height that the picture reaches, the later one on a
// tie. With minimums 0 and 720, height 480 gives entry 0 and 1080 gives entry 1. Entry 0 is also
// the result when no other qualifies.
int32_t YUVformat::selectByHeight(const ColorTable& table, int32_t height)
{
    const auto& entries = table.entries;
    int32_t chosen = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        if (height >= entries[i].height && entries[i].height >= entries[chosen].height)
            chosen = static_cast<int32_t>(i);
    return chosen;
}

int32_t YUVformat::selectByNumber(const ColorTable& table, int32_t number, int32_t height)
{
    // A negative number would index before the table; it is taken as automatic.
    if (number <= 0)
        return selectByHeight(table, height);
    // Number 1 is index 0, and number 9 in a table of three gives index 2. The table must not be
    // empty, or the result would be -1.
    return std::min(number - 1, static_cast<int32_t>(table.entries.size()) - 1);
}

const YUVformat::Block& YUVformat::blockFor(const ColorValues& entry, int32_t format, int32_t fullRange)
{
    // YC48 has a single variant, so the range flag is ignored for it.
    if (format == PixelFormat::kYC48)
        return entry.yc48;
    return fullRange ? entry.full : entry.limited;
}

int32_t YUVformat::entryNumber(const std::u16string& name)
{
    // An unknown name is found at -1, and adding 1 turns that into 0, the automatic choice.
    return name.empty() ? 0 : yuvToRgb().find(name) + 1;
}

YUVformat::Choice YUVformat::forCoded(const Choice& choice, int32_t codedEntry)
{
    Choice coded = choice;
    // Only the entry number is replaced; the range flag stays as the caller gave it.
    if (coded.index <= 0 && codedEntry > 0)
        coded.index = codedEntry;
    return coded;
}

const YUVformat::Block& YUVformat::uploadBlock(int32_t format, const Choice& choice, int32_t height)
{
    const ColorTable& table = yuvToRgb();
    if (table.entries.empty())
        throw System::Exception::make("Media::YUVformat::uploadBlock", "no yuv color setting");
    return blockFor(table.entries[selectByNumber(table, choice.index, height)], format, choice.fullRange);
}

const YUVformat::Block& YUVformat::readBackBlock(int32_t format, const std::u16string& colorSpace,
    int32_t fullRange, int32_t height)
{
    const ColorTable& table = rgbToYuv();
    if (table.entries.empty())
        throw System::Exception::make("Media::YUVformat::readBackBlock", "no yuv color setting");
    // An empty or unknown name ends at -1 and falls back to the height without an error.
    int32_t index = colorSpace.empty() ? -1 : table.find(colorSpace);
    if (index < 0)
        index = selectByHeight(table, height);
    return blockFor(table.entries[index], format, fullRange);
}

} // namespace Media
