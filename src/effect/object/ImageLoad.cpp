#include "effect/object/ImageLoad.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/FileFilters.h"
#include "effect/InfoToolTip.h"
#include "effect/MovementBase.h"
#include "plugin/InputService.h"
#include "render/RenderSection.h"
#include "system/EventPost.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"
#include "undo/UpdateFlags.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"画像ファイル";

enum Item : size_t { kFile, kNumber, kSequence };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::notifying(Items::file(u"ファイル", &FileFilters::image())),
        Items::number(u"表示番号", 0, 0, 10000, 1),
        Items::notifying(Items::check(u"連番ファイル", false)),
    };
    return table;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The digits as a number; a run beyond the 32-bit range is an error, as a malformed name is.
int32_t parseNumber(const std::u16string& digits)
{
    const std::string text = System::WideToUtf8(digits);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw System::Exception::make("Effect::ImageLoad::buildSequenceTable", "stoi argument out of range");
    if (error != std::errc() || end != text.data() + text.size())
        throw System::Exception::make("Effect::ImageLoad::buildSequenceTable", "invalid stoi argument");
    return value;
}

// Rounds halves away from zero, as every effect turns an item value into an integer.
int32_t roundToInt(double value)
{
    const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return r >= 2147483647.0 ? 2147483647 : r <= -2147483648.0 ? int32_t(-2147483647 - 1) : int32_t(r);
}

} // namespace

ImageLoad::ImageLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
    updateItemStates();
}

const std::u16string& ImageLoad::path() const { return table.file(kFile).path; }

bool ImageLoad::sequenceOn() const { return table.check(kSequence).value; }

// The name read as "anything, at least one character; digits; a dot and an extension
// without dots": the digits are the longest run before the extension that leaves the
// first part non-empty. An extension that holds a separator is a dotted folder, no
// extension at all.
std::optional<ImageLoad::NumberedName> ImageLoad::splitNumberedName(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || dot + 1 >= path.size() || dot < 2)
        return std::nullopt;
    for (size_t i = dot + 1; i < path.size(); ++i)
        if (isSeparator(path[i]))
            return std::nullopt;
    size_t first = dot;
    while (first > 1 && isDigit(path[first - 1]))
        --first;
    if (first == dot)
        return std::nullopt;
    return NumberedName{path.substr(0, first), path.substr(first, dot - first), path.substr(dot)};
}

void ImageLoad::buildSequenceTable()
{
    tableBuilt = true;
    lowest = highest = 0;
    numbers.clear();
    prefix.clear();
    suffix.clear();
    if (!sequenceOn())
        return;
    const auto chosen = splitNumberedName(path());
    if (!chosen)
        return;
    try {
        prefix = chosen->prefix;
        suffix = chosen->suffix;
        lowest = highest = parseNumber(chosen->digits);
        // Every file of the folder with an extension of the same length, then the exact
        // prefix and suffix: a name may hold characters that a wildcard pattern would read
        // as patterns of their own.
        size_t cut = prefix.size();
        while (cut > 0 && !isSeparator(prefix[cut - 1]))
            --cut;
        const std::u16string folder = prefix.substr(0, cut);
        const std::u16string pattern = folder + u"*." + std::u16string(suffix.size() - 1, u'?');
        for (const auto& entry : System::File::findFiles(pattern, folder.empty() ? nullptr : &folder)) {
            const auto member = splitNumberedName(entry.path);
            if (!member || member->prefix != prefix || member->suffix != suffix)
                continue;
            const int32_t number = parseNumber(member->digits);
            if (number < lowest)
                continue;
            highest = std::max(highest, number);
            numbers.emplace(number, member->digits);
        }
    } catch (const std::exception&) {
        numbers.clear();
        lowest = highest = 0;
    }
}

// A still "表示番号" at 0 follows the frame within the object; any other value picks.
bool ImageLoad::numberPicked() const
{
    const EffectItemNumber& number = table.number(kNumber);
    return std::u16string_view(number.movement->name) != u"移動無し" || number.value(0) != 0;
}

std::vector<std::u16string> ImageLoad::getFollowingFileNames(const Render::RenderSection& section, size_t count)
{
    std::lock_guard lock(tableMutex);
    if (!tableBuilt)
        buildSequenceTable();
    std::vector<std::u16string> files;
    if (numbers.empty() || numberPicked())
        return files;
    const int32_t shown = std::clamp(section.frame - section.start, lowest, highest);
    for (auto it = numbers.upper_bound(shown); it != numbers.end() && files.size() < count; ++it)
        files.push_back(prefix + it->second + suffix);
    return files;
}

std::u16string ImageLoad::getSequenceFileName(const Render::RenderSection& section)
{
    std::lock_guard lock(tableMutex);
    if (!tableBuilt)
        buildSequenceTable();
    if (numbers.empty())
        return path();
    const int32_t n =
        numberPicked() ? roundToInt(table.number(kNumber).getCurrentValue(section)) : section.frame - section.start;
    const int32_t wanted = n > highest ? highest : std::max(n, lowest);
    // Gaps show the nearest lower member; every member is at least the lowest.
    auto found = numbers.upper_bound(wanted);
    if (found == numbers.begin())
        return path();
    --found;
    return prefix + found->second + suffix;
}

void ImageLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    if (path().empty())
        return;
    Cache::CacheService* caches = cacheService ? cacheService : Cache::CacheService::get();
    if (!caches)
        return;
    out = caches->getVramCache().getImageShared(sequenceOn() ? getSequenceFileName(section) : path());
}

void ImageLoad::preInputVideo(Render::RenderSection& section)
{
    if (path().empty())
        return;
    Cache::CacheService* caches = cacheService ? cacheService : Cache::CacheService::get();
    if (!caches)
        return;
    caches->getVramCache().preloadImage(sequenceOn() ? getSequenceFileName(section) : path());
    // The next pictures of a sequence are decoded while this one is drawn.
    if (sequenceOn())
        caches->getImageCache().readAhead(getFollowingFileNames(section, Cache::ImageCache::kReadAheadMost));
}

std::u16string ImageLoad::getDisplayName() const
{
    if (path().empty())
        return EffectBase::getDisplayName();
    return System::FileName::getFileName(path());
}

bool ImageLoad::acceptsFile(const std::u16string& file) const
{
    return System::FileName::findFilterIndex(FileFilters::image(), file) > 0;
}

void ImageLoad::updateItemStates()
{
    table.number(kNumber).shown = sequenceOn();
}

bool ImageLoad::onRequest(const EffectRequest& request)
{
    switch (request.code) {
    case EffectRequest::kSetFile: {
        std::lock_guard lock(tableMutex);
        tableBuilt = false;
        table.file(kFile).setFilePath(*reinterpret_cast<const std::u16string*>(request.argument));
        return true;
    }
    case EffectRequest::kItemChanged: {
        {
            std::lock_guard lock(tableMutex);
            tableBuilt = false;
        }
        const auto* item = reinterpret_cast<const EffectItem*>(request.argument);
        if (item == &table[kSequence]) {
            if (request.edit)
                request.edit->refreshAllSettings();
            return true;
        }
        if (item != &table[kFile])
            return false;
        if (path().empty())
            return false;
        auto* input = Plugin::InputService::get();
        if (!input || !input->openInputFile(path(), Plugin::InputService::kVideo)) {
            const std::u16string refused = path();
            table.file(kFile).path.clear();
            Event::postUnsupportedFile(refused);
            return false;
        }
        return true;
    }
    case EffectRequest::kMediaInformation:
        return showInfo();
    default:
        return false;
    }
}

std::u16string ImageLoad::infoText() const
{
    auto* input = Plugin::InputService::get();
    const auto file = input ? input->openInputFile(path(), Plugin::InputService::kVideo) : nullptr;
    if (!file)
        return path();
    const auto& info = file->getInfo();
    const std::u16string reader = file->getPlugin() ? file->getPlugin()->getName() : info.readerName;
    return path() + u"\nImage: " + System::Utf8ToWide(std::to_string(info.width)) + u" x "
        + System::Utf8ToWide(std::to_string(info.height)) + u" \nPlugin: " + reader;
}

bool ImageLoad::showInfo() const
{
    if (path().empty())
        return false;
    InfoToolTip::show(infoText());
    return true;
}

const EffectKind ImageLoad::kind{2, kName, &registerBuiltin<ImageLoad>};

} // namespace Effect
