#pragma once
// The installed fonts, found through fontconfig, and the program's own font files added to
// them. Every call is safe from any thread.
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// One face of one font file.
struct FontFile {
    std::string path;     // UTF-8 file path
    int index = 0;        // face index inside a collection file
    int weight = 400;     // 1..1000, 400 regular, 700 bold
    bool italic = false;
    bool operator==(const FontFile&) const = default;
};

struct FontListEntry {
    std::u16string family;       // the family that groups its weights and styles
    std::u16string displayName;  // the name of this face's own family (a light weight may have its own)
    bool localized = false;      // the family has a name in the user's language
    FontFile file;
};

class FontCatalog {
public:
    // Names a style asks for fall back to this family when they are not installed.
    static constexpr const char16_t* kFallbackFamily = u"Noto Sans CJK JP";

    // Every upright face, in fontconfig's order. Names are taken in the language given
    // (such as "ja"), else in English, else the first name the font has.
    static std::vector<FontListEntry> listUprightFaces(const std::string& language);

    // The face of a family (any of its names, case ignored) closest to the weight and
    // style asked; nothing when the family is not installed.
    static std::optional<FontFile> findFace(const std::u16string& family, int weight, bool italic);

    // The face for a family with the fallback: the family asked, else the fallback family,
    // else whatever fontconfig offers for sans-serif. Nothing only without any font.
    static std::optional<FontFile> findFaceOrFallback(const std::u16string& family, int weight, bool italic);

    // An installed face that has a glyph for the character, nearest the weight and style
    // asked (a colour emoji font for emoji); nothing when no font has it. Answers are kept.
    static std::optional<FontFile> findFaceForCharacter(char32_t codePoint, int weight, bool italic);

    // Adds a font file of the program's own (its fonts folder) for this process. False when
    // fontconfig does not accept it.
    static bool addApplicationFont(const std::string& path);
};

} // namespace Platform
