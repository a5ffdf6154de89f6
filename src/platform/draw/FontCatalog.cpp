#include "platform/draw/FontCatalog.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <mutex>

namespace Platform {
namespace {

std::mutex& catalogMutex()
{
    static std::mutex mutex;
    return mutex;
}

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

FontFile fileOf(FcPattern* pattern)
{
    FontFile file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) == FcResultMatch)
        file.path = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &file.index);
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch) {
        int w = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(pattern, FC_WEIGHT, 0, &w);
        weight = w;
    }
    file.weight = static_cast<int>(FcWeightToOpenTypeDouble(weight));
    if (file.weight <= 0)
        file.weight = 400;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    file.italic = slant != FC_SLANT_ROMAN;
    return file;
}

} // namespace

std::vector<FontListEntry> FontCatalog::listUprightFaces(const std::string& language)
{
    std::lock_guard lock(catalogMutex());
    std::vector<FontListEntry> out;
    FcPattern* query = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
        FC_OUTLINE, nullptr);
    FcFontSet* set = FcFontList(config(), query, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    if (!set)
        return out;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* pattern = set->fonts[i];
        FcBool outline = FcTrue;
        FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline);
        FontFile file = fileOf(pattern);
        if (!outline || file.italic || file.path.empty())
            continue;
        FontListEntry entry;
        entry.file = file;
        NamePick pick;
        if (!language.empty())
            pick = pickNames(pattern, language);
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
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(query, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(config(), query, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    if (!set)
        return std::nullopt;
    std::optional<FontFile> best;
    long bestScore = 0;
    for (int i = 0; i < set->nfont; ++i) {
        FontFile file = fileOf(set->fonts[i]);
        if (file.path.empty())
            continue;
        // The style first, then the nearest weight; between two equally near, the heavier
        // for weights above regular and the lighter below.
        long distance = std::abs(file.weight - weight);
        bool heavier = file.weight > weight;
        long score = (file.italic != italic ? 100000L : 0L) + distance * 2 + (heavier == (weight <= 400) ? 1 : 0);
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
    std::lock_guard lock(catalogMutex());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config(), pattern, &result);
    FcPatternDestroy(pattern);
    std::optional<FontFile> out;
    if (match) {
        out = fileOf(match);
        FcPatternDestroy(match);
        if (out->path.empty())
            out.reset();
    }
    return out;
}

bool FontCatalog::addApplicationFont(const std::string& path)
{
    std::lock_guard lock(catalogMutex());
    return FcConfigAppFontAddFile(config(), reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

} // namespace Platform
