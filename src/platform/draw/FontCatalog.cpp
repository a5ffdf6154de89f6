/*
 * Finds font files by querying fontconfig and copies the results into plain FontFile values, so
 * that fontconfig's own objects stay inside. Listing and family lookup read the installed faces
 * themselves, while the sans-serif fallback and the lookup by character use fontconfig's matching
 * and sorting. One shared mutex covers the fontconfig work of the public calls and also guards the
 * remembered character answers.
 */
#include "platform/draw/FontCatalog.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <tuple>

namespace Platform {
namespace {

// Characters whose face is remembered before the memory starts over.
constexpr size_t kMaxCharacterAnswers = 4096;

// Not recursive: a function that holds it must not call another one that locks it.
std::mutex& catalogMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Takes one reference to fontconfig's current configuration on first use and keeps it for the life
// of the process, so all queries and added fonts meet in the same configuration. The first call
// runs under the catalog mutex.
FcConfig* config()
{
    static FcConfig* instance = [] {
        FcInit();
        return FcConfigReference(nullptr);
    }();
    return instance;
}

std::u16string toWide(const FcChar8* text)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text)).toStdU16String();
}

std::string toUtf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// Names of a pattern in one language: the first (the family grouping every weight) and
// the last (the face's own family, such as "DejaVu Sans Light").
struct NamePick {
    // Both point into the pattern they were read from, so they must be copied before the font set
    // is destroyed.
    const FcChar8* first = nullptr;
    const FcChar8* last = nullptr;
};

NamePick pickNames(FcPattern* pattern, const std::string& language)
{
    NamePick pick;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        FcChar8* lang = nullptr;
        std::string l;
        if (FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch)
            l = reinterpret_cast<const char*>(lang);
        // A language also matches its regional forms: "zh" takes "zh-cn" and "zh-tw". The hyphen
        // test keeps it from matching a longer code that merely begins with the same letters.
        bool match = l == language || (l.size() > language.size() && l.compare(0, language.size(), language) == 0
                                          && l[language.size()] == '-');
        if (match) {
            if (!pick.first)
                pick.first = name;
            pick.last = name;
        }
    }
    return pick;
}

// Copies what is needed out of a pattern, which may be destroyed afterwards. The path stays empty
// when the pattern names no file, and callers drop such faces.
FontFile fileOf(FcPattern* pattern)
{
    FontFile file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) == FcResultMatch)
        file.path = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &file.index);
    double weight = FC_WEIGHT_REGULAR;
    // A weight that cannot be read as a double is tried as an integer, and stays regular if that
    // fails too.
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        int w = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(pattern, FC_WEIGHT, 0, &w);
        weight = w;
    }
    // Fontconfig has its own weight scale, where regular is 80 and bold 200; these become 400 and
    // 700. A failed conversion is not positive and falls back to 400.
    file.weight = static_cast<int>(FcWeightToOpenTypeDouble(weight));
    if (file.weight <= 0)
        file.weight = 400;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    // Oblique faces count as italic too.
    file.italic = slant != FC_SLANT_ROMAN;
    return file;
}

// Outline fonts, and colour fonts that may hold pictures only (emoji); never the bitmap
// fonts of old screens.
bool drawable(FcPattern* pattern)
{
    // The values used when a pattern lacks the property: an outline font without colour, which is
    // drawable.
    FcBool outline = FcTrue, color = FcFalse;
    FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline);
    FcPatternGetBool(pattern, FC_COLOR, 0, &color);
    return outline || color;
}

} // namespace

std::vector<FontListEntry> FontCatalog::listUprightFaces(const std::string& language)
{
    std::lock_guard lock(catalogMutex());
    std::vector<FontListEntry> out;
    FcPattern* query = FcPatternCreate();
    // The returned patterns carry just the properties named here, so whatever fileOf, drawable and
    // pickNames read has to be in this list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
        FC_OUTLINE, FC_COLOR, nullptr);
    FcFontSet* set = FcFontList(config(), query, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    if (!set)
        return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* pattern = set->fonts[i];
        FontFile file = fileOf(pattern);
        if (!drawable(pattern) || file.italic || file.path.empty())
            continue;
        FontListEntry entry;
        entry.file = file;
        NamePick pick;
        if (!language.empty())
            pick = pickNames(pattern, language);
        // Set before the fallbacks below, which fill pick with names that are not in the user's
        // language.
        entry.localized = pick.first != nullptr;
        if (!pick.first)
            pick = pickNames(pattern, "en");
        if (!pick.first) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(pattern, FC_FAMILY, 0, &name) != FcResultMatch)
                continue;
            pick.first = pick.last = name;
        }
        entry.family = toWide(pick.first);
        entry.displayName = toWide(pick.last);
        out.push_back(std::move(entry));
    }
    FcFontSetDestroy(set);
    return out;
}

std::optional<FontFile> FontCatalog::findFace(const std::u16string& family, int weight, bool italic)
{
    if (family.empty())
        return std::nullopt;
    std::string name = toUtf8(family);
    std::lock_guard lock(catalogMutex());
    // The family's real faces; matching would answer with synthesised styles instead.
    FcPattern* query = FcPatternCreate();
    // The family is the query's one condition, so the list holds each weight and style installed
    // under that name and the scoring below can choose among them.
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_OUTLINE, FC_COLOR, nullptr);
    FcFontSet* set = FcFontList(config(), query, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    if (!set)
        return std::nullopt;
    std::optional<FontFile> best;
    long bestScore = 0;
    for (int i = 0; i < set->nfont; ++i) {
        FontFile file = fileOf(set->fonts[i]);
        if (file.path.empty() || !drawable(set->fonts[i]))
            continue;
        // The style first, then the nearest weight; between two equally near, the heavier
        // for weights above regular and the lighter below.
        long distance = std::abs(file.weight - weight);
        bool heavier = file.weight > weight;
        // The lowest score wins. A wrong style costs 100000, more than any weight difference
        // within 1..1000. Doubling the distance leaves the last bit for ties: with 500 asked, 600
        // scores 200 and 400 scores 201; with 400 asked, 300 scores 200 and 500 scores 201.
        long score = (file.italic != italic ? 100000L : 0L) + distance * 2 + (heavier == (weight <= 400) ? 1 : 0);
        // Equal scores go to the path that sorts first, so the choice between two files does not
        // hang on the order of fontconfig's list.
        if (!best || score < bestScore || (score == bestScore && file.path < best->path)) {
            best = file;
            bestScore = score;
        }
    }
    FcFontSetDestroy(set);
    return best;
}

std::optional<FontFile> FontCatalog::findFaceOrFallback(const std::u16string& family, int weight, bool italic)
{
    if (auto face = findFace(family, weight, italic))
        return face;
    if (auto face = findFace(kFallbackFamily, weight, italic))
        return face;
    // Locked only here, because findFace takes the same mutex itself.
    std::lock_guard lock(catalogMutex());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    // FcFontMatch expects a pattern that has been through both substitutions; they also turn the
    // generic name into real families.
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config(), pattern, &result);
    FcPatternDestroy(pattern);
    std::optional<FontFile> out;
    if (match) {
        // The file's data is copied before the matched pattern that owns it is destroyed.
        out = fileOf(match);
        FcPatternDestroy(match);
        if (out->path.empty())
            out.reset();
    }
    return out;
}

std::optional<FontFile> FontCatalog::findFaceForCharacter(char32_t codePoint, int weight, bool italic)
{
    using Key = std::tuple<char32_t, int, bool>;
    // Holds failures as well as faces, so a character that no font has is not searched for again
    // while its answer is kept.
    static std::map<Key, std::optional<FontFile>> answers;
    std::lock_guard lock(catalogMutex());
    const Key key{codePoint, weight, italic};
    if (auto found = answers.find(key); found != answers.end())
        return found->second;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, static_cast<FcChar32>(codePoint));
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimming is off, so the list keeps fonts whose characters are already covered by earlier
    // ones; otherwise a colour font behind an outline font could be missing.
    FcFontSet* sorted = FcFontSort(config(), pattern, FcFalse, nullptr, &result);
    // Pictographs from U+1F000 on show as emoji by default: a colour font that has one comes
    // before the outline fonts that draw it in one colour.
    const bool pictograph = codePoint >= 0x1F000;
    std::optional<FontFile> out, colour;
    // Ordinary characters stop at the first usable face. For a pictograph such as U+1F600 the
    // search goes on until a colour face is found too: with an outline face first and a colour
    // face fifth, the fifth is returned. Without any colour face the first one stands.
    for (int i = 0; sorted && i < sorted->nfont && !(out && (colour || !pictograph)); ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* has = nullptr;
        // The character set belongs to the candidate pattern and is not freed here. Sorting ranks
        // by closeness and does not promise the glyph, hence the explicit test.
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &has) != FcResultMatch
            || !FcCharSetHasChar(has, static_cast<FcChar32>(codePoint)))
            continue;
        FontFile file = fileOf(candidate);
        if (!drawable(candidate) || file.path.empty())
            continue;
        FcBool isColour = FcFalse;
        FcPatternGetBool(candidate, FC_COLOR, 0, &isColour);
        if (!out)
            out = file;
        if (isColour && !colour)
            colour = file;
    }
    if (pictograph && colour)
        out = colour;
    if (sorted)
        FcFontSetDestroy(sorted);
    FcCharSetDestroy(characters);
    FcPatternDestroy(pattern);
    // The whole memory is emptied when full, which bounds its size without tracking which answers
    // are in use.
    if (answers.size() >= kMaxCharacterAnswers)
        answers.clear();
    answers.emplace(key, out);
    return out;
}

bool FontCatalog::addApplicationFont(const std::string& path)
{
    std::lock_guard lock(catalogMutex());
    return FcConfigAppFontAddFile(config(), reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

} // namespace Platform
