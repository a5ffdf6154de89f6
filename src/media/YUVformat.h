#pragma once
// The two colour-matrix tables between YUV and RGB (system.conf sections "YUV2RGB" and
// "RGB2YUV"), built once at start-up and kept for the whole process. Each configured line
// "n=name,minHeight,m0,...,m8" gives a 3 x 3 matrix of normalised values (Y and RGB 0..1,
// Cb and Cr -0.5..0.5), from which three 80-byte shader constant blocks are made: for
// limited-range YUY2, full-range YUY2 and YC48.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system/IniFile.h"

namespace Media {

class YUVformat {
public:
    // The shader constants "transform" (four rows of four floats) and "offset".
    struct Block {
        std::array<float, 16> transform{};
        std::array<float, 4> offset{};
    };
    static_assert(sizeof(Block) == 80, "the shaders read the block by offset");

    enum class Direction { kYuvToRgb, kRgbToYuv };

    // One configured line.
    struct ColorValues {
        // Parses "name,minHeight,m0..m8"; throws "yuv color setting invalid" for another
        // field count, and the INI value errors for an empty name or a bad number.
        ColorValues(Direction direction, const System::IniFile::VALUE& value);

        std::u16string name;
        int32_t height = 0;
        Block limited; // YUY2, limited range
        Block full;    // YUY2, full range
        Block yc48;
    };

    struct ColorTable {
        std::vector<ColorValues> entries;
        std::map<std::u16string, int32_t> nameMap; // first entry of a name keeps it
        // The index of a name, or -1.
        int32_t find(const std::u16string& name) const;
    };

    // The choice passed with an upload: entry number counted from 1 (0 automatic by
    // height) and the full-range flag (0 limited).
    struct Choice {
        int32_t index = 0;
        int32_t fullRange = 0;
    };

    // Builds both tables from system.conf of the setting service. Throws "no yuv color
    // setting" when either ends up empty; the tables are kept unchanged on failure.
    static void InitializeColorTable();
    static void InitializeColorTable(System::IniFile& systemConf);
    // One table from its section (keys "0" to "99", up to the first missing one).
    static ColorTable buildTable(Direction direction, System::IniFile::SectionRef section);

    static const ColorTable& yuvToRgb();
    static const ColorTable& rgbToYuv();

    // Automatic choice of an entry by the picture height.
    static int32_t selectByHeight(const ColorTable& table, int32_t height);
    // The entry for a numbered choice (counted from 1, capped to the last entry; 0 or
    // less chooses by height).
    static int32_t selectByNumber(const ColorTable& table, int32_t number, int32_t height);

    // The number (counted from 1) of the YUV-to-RGB entry of a name; 0 when there is none.
    static int32_t entryNumber(const std::u16string& name);
    // The choice for a picture coded with the numbered entry: an automatic choice takes the
    // picture's own matrix, one the user made stays.
    static Choice forCoded(const Choice& choice, int32_t codedEntry);

    // The block an upload of an image of format 13 or 107 uses.
    static const Block& uploadBlock(int32_t format, const Choice& choice, int32_t height);
    // The block a read-back to format 13 or 107 uses: the colour space by name (empty or
    // unknown: by height) and the range flag.
    static const Block& readBackBlock(int32_t format, const std::u16string& colorSpace, int32_t fullRange,
        int32_t height);
    // The block of an entry for a format (13: YC48; 107: by the range flag).
    static const Block& blockFor(const ColorValues& entry, int32_t format, int32_t fullRange);
};

} // namespace Media
