/*
 * Maps path variables such as "%AppData%" to real folders, cuts paths into their parts and reads
 * the NUL-separated filter strings of file dialogs. The variables live in one process-wide table
 * that the first lookup builds, creating the folders on the way. A list in the table is not
 * edited, only replaced as a whole, so a lookup takes a shared pointer under the mutex and
 * searches after unlocking. expandVariable gets its folder through getVariable, and expand and
 * makeTimeStampedName both go through expandVariable. The lookups in a filter split it with
 * getFilterPairs, then take the extensions of each pair with patternExtensions.
 */
#include "system/FileName.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/os/Folders.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/Text.h"

namespace System::FileName {

namespace {

// The data folder and everything in it belong to one user.
constexpr unsigned kPrivateFolderMode = 0700;

// The mutex guards only the pointer, since the list behind it is const. A null pointer means that
// the list has not been built yet.
struct Table {
    std::mutex mutex;
    std::shared_ptr<const VariableList> list;
};

Table& table()
{
    // A function-local static is constructed on first use, in a thread-safe way, so code that runs
    // during static initialization can already expand paths.
    static Table instance;
    return instance;
}

std::shared_ptr<const VariableList> currentList()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The returned copy keeps the list alive for the caller even if setVariableList swaps in
    // another one meanwhile.
    return t.list;
}

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

size_t lastSeparator(std::u16string_view path)
{
    // i stays one above the index it tests, so the loop ends at 0 without wrapping the unsigned
    // counter.
    for (size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1]))
            return i - 1;
    return std::u16string_view::npos;
}

// ASCII only and independent of the locale: other letters stay as they are, so extensions compare
// the same on every system.
char16_t toLowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

std::u16string toLower(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = toLowerAscii(c);
    return out;
}

void makeFolder(const std::u16string& path, unsigned mode)
{
    // makeFolders reports failure by its return value, which goes into the exception as the error
    // code. It is called for folders that already exist too, so it has to accept them.
    if (int rc = Platform::makeFolders(WideToUtf8(path), mode); rc != 0)
        throw Exception::makeLastError("mkdir", "System::File::createDirectory", rc);
}

std::u16string withoutTrailingSeparators(std::u16string folder)
{
    for (auto& c : folder)
        if (c == u'\\')
            c = u'/';
    // A lone "/" is kept, because removing it would turn the root folder into an empty path.
    // "\opt\app\" becomes "/opt/app".
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

} // namespace

VariableList buildVariableList(const std::u16string& installFolder, const std::u16string& fallbackDataFolder)
{
    // The second column begins with "/" because it is appended to a data folder that has no
    // trailing separator.
    static constexpr const char16_t* kSubFolders[][2] = {
        {u"%Plugin%", u"/Plugin"},
        {u"%Script%", u"/Script"},
        {u"%Default%", u"/Default"},
        {u"%Alias%", u"/Alias"},
        {u"%Figure%", u"/Figure"},
        {u"%Transition%", u"/Transition"},
        {u"%Language%", u"/Language"},
        {u"%Backup%", u"/Backup"},
        {u"%Log%", u"/Log"},
    };

    VariableList list;
    std::u16string install = withoutTrailingSeparators(installFolder);
    list[u"%AppInstall%"] = install;

    // A "data" folder shipped beside the executable makes a portable installation; the
    // per-user folder is then never touched.
    std::u16string data = install + u"/data";
    if (!File::isDirectory(data))
        data = withoutTrailingSeparators(fallbackDataFolder);
    // The data folder is made before its sub-folders, so it gets the private mode from this call
    // and not as a parent created in passing.
    makeFolder(data, kPrivateFolderMode);
    list[u"%AppData%"] = data;

    for (const auto& entry : kSubFolders) {
        std::u16string folder = data + entry[1];
        makeFolder(folder, kPrivateFolderMode);
        list[entry[0]] = folder;
    }
    return list;
}

void initializeVariableList()
{
    Table& t = table();
    // The mutex stays locked while the list is built, so nothing called below may look up a
    // variable: currentList would lock the same non-recursive mutex again. If the build throws,
    // the list stays null and the next lookup tries again.
    std::lock_guard lock(t.mutex);
    if (t.list)
        return;
    std::string exe = Platform::executablePath();
    if (exe.empty())
        throw Exception::makeLastError("readlink", "System::FileName::initializeVariableList");
    size_t cut = exe.find_last_of('/');
    // "/opt/app/run" gives "/opt/app". A program directly in the root has its separator at 0, and
    // cutting there would leave an empty folder.
    std::string folder = cut == std::string::npos || cut == 0 ? std::string("/") : exe.substr(0, cut);
    std::string home = Platform::dataHome();
    if (home.empty())
        throw Exception::makeLastError("getpwuid_r", "System::File::getSystemDirectory");
    t.list = std::make_shared<const VariableList>(
        buildVariableList(Utf8ToWide(folder), Utf8ToWide(home + "/tarvok2")));
}

void setVariableList(VariableList list)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // An empty list clears the table, so the next getVariable builds the installation's own list
    // again.
    t.list = list.empty() ? nullptr : std::make_shared<const VariableList>(std::move(list));
}

std::u16string getVariable(std::u16string_view token)
{
    // Two threads may both find no list here. initializeVariableList checks again under the lock,
    // so the second one keeps what the first one built.
    auto list = currentList();
    if (!list) {
        initializeVariableList();
        list = currentList();
    }
    // The token is looked up with both percent signs and in its exact case. The folder is returned
    // as a copy, since the list may be replaced later.
    auto it = list->find(std::u16string(token));
    return it == list->end() ? std::u16string() : it->second;
}

void expandVariable(std::u16string& path)
{
    // Only a leading "%name%" is a variable; nothing else is looked at.
    if (path.size() < 3 || path[0] != u'%')
        return;
    size_t close = path.find(u'%', 1);
    // "%%" has no name between its signs and is left alone, as is a path with no closing sign.
    if (close == std::u16string::npos || close == 1)
        return;
    const std::u16string token = path.substr(0, close + 1);
    const std::u16string folder = getVariable(token);
    // An unknown variable leaves the path untouched, backslashes included.
    if (folder.empty())
        return;
    std::u16string out;
    out.reserve(path.size() + folder.size());
    size_t from = 0;
    // The first match is at 0, and later copies of the same token in the path are replaced too.
    // The search runs over the original path, so the inserted folder is not scanned again. With
    // "%Log%" standing for "/d/Log", "%Log%\a.txt" becomes "/d/Log/a.txt".
    for (size_t at = path.find(token); at != std::u16string::npos; at = path.find(token, from)) {
        out.append(path, from, at - from);
        out += folder;
        from = at + token.size();
    }
    out.append(path, from, std::u16string::npos);
    for (auto& c : out)
        if (c == u'\\')
            c = u'/';
    path = std::move(out);
}

std::u16string expand(std::u16string_view path)
{
    std::u16string out(path);
    expandVariable(out);
    return out;
}

std::u16string getDirectory(std::u16string_view path)
{
    size_t cut = lastSeparator(path);
    // A file in the root folder, such as "/a", gives an empty string, the same as a name without
    // any separator.
    return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

std::u16string getFileName(std::u16string_view path)
{
    size_t cut = lastSeparator(path);
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

std::u16string getBaseName(std::u16string_view path)
{
    std::u16string name = getFileName(path);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
    size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos)
        name.resize(dot);
    return name;
}

std::u16string getExtension(std::u16string_view path)
{
    // The folder goes first, so that a dot in it is not taken for an extension: "dir.d/file" has
    // none.
    std::u16string name = getFileName(path);
    size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : toLower(std::u16string_view(name).substr(dot + 1));
}

std::u16string makeTimeStampedName(std::u16string_view folder, std::u16string_view base, std::u16string_view extension)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int milliseconds = int(duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::u16string out(folder);
    out += base;
    out += formatText("_%04d-%02d-%02d_%02d-%02d-%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    out += u'.';
    out += extension;
    // Expansion comes last, so the folder may be given as a variable, such as "%Log%/".
    expandVariable(out);
    return out;
}

// ---- file-dialog filters ----

std::u16string makeFilterString(const char16_t* pairs)
{
    // Up to and including the NUL that ends the last pattern list; the string's own
    // terminator supplies the final NUL.
    const char16_t* p = pairs;
    // Each round takes one name and one list, so every name needs its pattern list, even an empty
    // one. For u"A\0*.a\0" the scan stops on the literal's own terminator and keeps 6 characters.
    while (*p) {
        while (*p++) {} // display name
        while (*p++) {} // pattern list
    }
    return std::u16string(pairs, size_t(p - pairs));
}

std::vector<std::pair<std::u16string, std::u16string>> getFilterPairs(const std::u16string& filter)
{
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    size_t at = 0;
    while (at < filter.size() && filter[at] != u'\0') {
        size_t nameEnd = filter.find(u'\0', at);
        if (nameEnd == std::u16string::npos)
            nameEnd = filter.size();
        std::u16string name = filter.substr(at, nameEnd - at);
        // The position is held to the size, because substr throws beyond it. A last name without a
        // pattern list therefore gives a pair with an empty list.
        at = std::min(nameEnd + 1, filter.size());
        size_t patternEnd = filter.find(u'\0', at);
        if (patternEnd == std::u16string::npos)
            patternEnd = filter.size();
        pairs.emplace_back(std::move(name), filter.substr(at, patternEnd - at));
        at = std::min(patternEnd + 1, filter.size());
    }
    return pairs;
}

namespace {

// The extensions of the "*." patterns of one pattern list, lower-cased.
std::vector<std::u16string> patternExtensions(std::u16string_view patterns)
{
    // "*.PNG;*.jpg" gives "png" and "jpg", and "*.*" gives "*". Patterns that do not begin with
    // "*." are skipped.
    std::vector<std::u16string> out;
    for (const auto& pattern : splitTextWide(patterns, u';'))
        if (pattern.size() >= 2 && pattern[0] == u'*' && pattern[1] == u'.')
            out.push_back(toLower(std::u16string_view(pattern).substr(2)));
    return out;
}

} // namespace

std::vector<std::u16string> getFilterExtensions(const std::u16string& filter)
{
    // Wildcards are left out here, so "*.*" adds nothing to the result.
    std::vector<std::u16string> out;
    for (const auto& [name, patterns] : getFilterPairs(filter))
        for (auto& extension : patternExtensions(patterns))
            if (!extension.empty() && extension[0] != u'*')
                out.push_back(std::move(extension));
    return out;
}

int findFilterIndex(const std::u16string& filter, std::u16string_view path)
{
    const std::u16string extension = getExtension(path);
    if (extension.empty())
        return 0;
    // Counts pairs from 1, leaving 0 for no match. With projectFilter, "a.TVP2" gives 1 and
    // "a.txt" gives 0, since "*" is compared as plain text and does not stand for other
    // extensions.
    int index = 0;
    for (const auto& [name, patterns] : getFilterPairs(filter)) {
        ++index;
        for (const auto& candidate : patternExtensions(patterns))
            if (candidate == extension)
                return index;
    }
    return 0;
}

std::u16string getFilterExtension(const std::u16string& filter, int index)
{
    const auto pairs = getFilterPairs(filter);
    // The index counts from 0, so a result of findFilterIndex must be lowered by one first; its 0
    // then becomes -1 and gives an empty string. A "*.*" pair gives "*".
    if (index < 0 || size_t(index) >= pairs.size())
        return {};
    auto extensions = patternExtensions(pairs[size_t(index)].second);
    return extensions.empty() ? std::u16string() : extensions.front();
}

const std::u16string& projectFilter()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::u16string filter = makeFilterString(u"ProjectFile (*.tvp2)\0*.tvp2\0AllFile (*.*)\0*.*\0");
    return filter;
}

const std::u16string& svgFilter()
{
    static const std::u16string filter = makeFilterString(u"SvgFile (*.svg)\0*.svg\0AllFile (*.*)\0*.*\0");
    return filter;
}

const std::u16string& modelFilter()
{
    static const std::u16string filter = makeFilterString(u"ObjFile (*.obj)\0*.obj\0");
    return filter;
}

const std::u16string& pngFilter()
{
    static const std::u16string filter = makeFilterString(u"PngFile (*.png)\0*.png\0AllFile (*.*)\0*.*\0");
    return filter;
}

const std::u16string& anyFileFilter()
{
    static const std::u16string filter = makeFilterString(u"AllFile (*.*)\0*.*\0");
    return filter;
}

} // namespace System::FileName
