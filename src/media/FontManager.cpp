/*
 * Builds the font menu from the installed faces and resolves a name with bold and italic to a font
 * file. registerFont fills the map that the lists, find and getFont read; the entries stay owned
 * by it, so the pointers handed out last as long as the manager. getFont looks for a real face
 * first and asks for simulation only where the file found falls short. openFace opens that choice.
 */
#include "media/FontManager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/os/NameCompare.h"
#include "system/Log.h"
#include "system/StyleMetrics.h"
#include "system/Text.h"

namespace Media {
namespace {

// Lower case with the dot, as the extension is lowered before it is compared.
constexpr const char* kFontExtensions[] = {".ttf", ".otf", ".ttc", ".otc"};

// An empty or absent folder adds nothing, and a file that is refused is logged without stopping
// the rest.
void addOwnFonts(const std::u16string& folder)
{
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::path path(System::WideToUtf8(folder));
    if (!std::filesystem::is_directory(path, error))
        return;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file(error)
            && std::find(std::begin(kFontExtensions), std::end(kFontExtensions), extension) != std::end(kFontExtensions))
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting adds the files in the same order on each run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (!Platform::FontCatalog::addApplicationFont(file.string()))
            System::Log::warn("Media::FontManager::registerFont", "font file not added [%s]", file.string().c_str());
}

// Faces lighter than asked by this much get a simulated bold.
constexpr int kBoldSimulationGap = 150;

// Bold asked at 600 is simulated on a 400 face (gap 200) but not on a 500 one (gap 100).
FontChoice choose(const Platform::FontFile& file, int weight, bool italic)
{
    return {file, weight - file.weight >= kBoldSimulationGap, italic && !file.italic};
}

} // namespace

void FontManager::registerFont(const std::u16string& ownFontFolder, const std::string& language)
{
    // Must precede the listing, so that the program's own fonts can appear in it.
    addOwnFonts(ownFontFolder);
    auto faces = Platform::FontCatalog::listUprightFaces(language);
    fonts.reserve(faces.size());
    for (auto& face : faces) {
        // Repeated names use up a number too: A, B, A, C gives C the order 3.
        int32_t number = counter++;
        // fontconfig lists faces in no particular weight order; the entry stands for the
        // face nearest the regular weight, as the family's first face does elsewhere.
        if (auto found = fonts.find(face.displayName); found != fonts.end()) {
            // Only the file is replaced; order, label and group family stay those of the first
            // face. On a tie, such as 300 against 500, the earlier one stays.
            if (std::abs(face.file.weight - 400) < std::abs(found->second->font.weight - 400))
                found->second->font = face.file;
            continue;
        }
        std::string name = System::WideToUtf8(face.displayName);
        fonts.emplace(face.displayName,
            std::make_unique<FontDefine>(face.displayName, face.family, face.file, number, face.localized));
        System::Log::info("Media::FontManager::registerFont", "register font [%s]%c", name.c_str(),
            face.localized ? '*' : ' ');
    }
}

std::vector<FontDefine*> FontManager::getFontListByName() const
{
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts)
        list.push_back(define.get());
    // Names that compareName finds equal are ordered by their code units, so the result doesn't
    // depend on the map's iteration order.
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) {
        int order = Platform::compareName(a->familyName, b->familyName);
        return order != 0 ? order < 0 : a->familyName < b->familyName;
    });
    return list;
}

std::vector<FontDefine*> FontManager::getFontList() const
{
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts)
        list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](const FontDefine* a, const FontDefine* b) {
        // order can be shared by several entries, so the name settles ties.
        return a->order != b->order ? a->order < b->order : a->familyName < b->familyName;
    });
    return list;
}

const FontDefine* FontManager::find(const std::u16string& name) const
{
    auto found = fonts.find(name);
    return found == fonts.end() ? nullptr : found->second.get();
}

FontChoice FontManager::getFont(const std::u16string& name, bool bold, bool italic) const
{
    if (const FontDefine* define = find(name)) {
        // A plain request takes the registered file as it is, without a catalog search.
        if (!bold && !italic)
            return {define->font, false, false};
        // 400 becomes 600, while 900 would give 1100 and is held at 999.
        int weight = bold ? std::clamp(define->font.weight + 200, 1, 999) : define->font.weight;
        // The search goes by the group family, because the display name may stand for one weight
        // of it only.
        if (auto face = Platform::FontCatalog::findFace(define->groupFamily, weight, italic))
            return choose(*face, weight, italic);
        // No match in the family: the entry's own face is used, with bold simulated if it is light
        // enough. From 400 the gap is 200; from 900 it is 99, so nothing is added.
        return choose(define->font, weight, italic);
    }
    int weight = bold ? 600 : 400;
    if (auto face = Platform::FontCatalog::findFaceOrFallback(Setting::defaultFamily, weight, italic))
        return choose(*face, weight, italic);
    return {};
}

std::shared_ptr<Platform::FontFace> FontManager::openFace(const std::u16string& name, bool bold, bool italic) const
{
    FontChoice choice = getFont(name, bold, italic);
    return Platform::FontFace::open(choice.file, choice.simulateBold, choice.simulateItalic);
}

} // namespace Media
