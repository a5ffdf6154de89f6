/*
 * Turns the text of an OBJ file into a ModelBuffer in two stages. forEachLine first cuts the bytes
 * into keyword and rest, and the parse methods collect positions, normals, materials and faces as
 * index triplets in the loader's members; an mtllib line runs the same line reader over the
 * library in the middle of the model. Then buildModel resolves material names, checks each index
 * and writes out flat triangle vertices. Errors travel as exceptions up to load, which turns them
 * into an empty result. The texture check is shared by all loaders and guarded by a mutex.
 */
#include "media/ModelLoaderObj.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Media {
namespace {

constexpr const char* kPlace = "Media::ModelLoaderObj::loadFromFile";

// Text files larger than these are no models anyone draws; a name inside a model may
// point at any file, and the whole file is held in memory while it is parsed.
constexpr uint64_t kObjFileLimit = uint64_t(512) << 20;
constexpr uint64_t kMtlFileLimit = uint64_t(16) << 20;
// What one model may hold: a face of many corners becomes as many triangles, each kept with
// its corners, so a file within its limit could otherwise ask for twenty times its size.
constexpr size_t kMaxTriangles = size_t(1) << 22;
// The limit also keeps the counts in buildModel within int32_t: at most 4194304 entries of a kind
// are stored.
constexpr size_t kMaxVertices = size_t(1) << 22; // of each kind: positions, texture points, normals

const char16_t* const kImageExtensions[] = {u"bmp", u"png", u"jpg", u"jpeg", u"gif", u"tga", u"tif", u"tiff", u"webp"};

// Guards textureCheck, which may be replaced while another thread is loading a model.
std::mutex checkMutex;
// Empty until a check is set; buildModel then falls back to defaultTextureCheck.
ModelLoaderObj::TextureExtensionCheck textureCheck;

// Compares exactly, so the extension must come in lower case and without its dot.
bool defaultTextureCheck(const std::u16string& extension)
{
    return std::find(std::begin(kImageExtensions), std::end(kImageExtensions), extension) != std::end(kImageExtensions);
}

// The cast matters where char is signed: the bytes of a UTF-8 name from 0x80 up would be negative
// there and count as blanks, cutting the name apart.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Tokens are runs of printable characters; spaces, tabs and other control characters
// separate them.
std::vector<std::string_view> splitTokens(std::string_view text)
{
    // The tokens are views into the text, so they are valid only while the file's bytes are held;
    // whatever must outlast parsing is copied into a string.
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        // Trailing blanks bring the loop here with start at the end of the text, which must not
        // add an empty token.
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A number at the start of the text (leading blanks and a plus sign allowed, trailing
// characters ignored), read independently of the locale.
template <class T>
bool readNumber(std::string_view text, T& value)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are taken off first.
    // "+1.5x" reads as 1.5, while empty text or a number out of the type's range gives false.
    text = trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end != text.data();
}

std::u16string toWide(std::string_view bytes)
{
    // The choice is made for the name as a whole: one invalid UTF-8 sequence makes all of it read
    // as legacy text.
    return System::isValidUtf8(bytes) ? System::Utf8ToWide(bytes) : System::legacyToWide(bytes);
}

// The whole of a model or library file; throws text with the path and the reason.
std::string readTextFile(const std::u16string& path, uint64_t limit, const char* place, const char* text)
{
    std::string bytes;
    if (!System::File::readBytes(path, bytes, limit)) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        throw System::Exception::makeFormat(place, text, "%s (%s)", System::WideToUtf8(path).c_str(),
            error == EFBIG ? "larger than the limit for this file" : System::File::readErrorText(error).c_str());
    }
    return bytes;
}

// Calls handle(keyword, rest) for each line that has a keyword: the first run of printable
// characters after any leading blanks; the rest starts after one blank. LF and CR LF
// lines both work; lineNumber follows the lines.
template <class F>
void forEachLine(std::string_view bytes, int32_t& lineNumber, F&& handle)
{
    lineNumber = 0;
    size_t start = 0;
    // With <=, text that ends in a line feed gives one more, empty line, which is skipped below.
    // For "a\nb" start goes 0, 2, 4, and 4 is past the size of 3, so the loop ends.
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        size_t i = 0;
        while (i < line.size() && isBlank(line[i]))
            ++i;
        size_t keywordEnd = i;
        while (keywordEnd < line.size() && !isBlank(line[keywordEnd]))
            ++keywordEnd;
        // Blank lines are counted but not handed on. Comment lines do reach the handler, with a
        // keyword such as "#" that matches none of its cases.
        if (keywordEnd == i)
            continue;
        std::string_view rest = line.substr(keywordEnd);
        if (!rest.empty() && isBlank(rest.front()))
            rest.remove_prefix(1);
        handle(line.substr(i, keywordEnd - i), rest);
    }
}

} // namespace

void ModelLoaderObj::setTextureExtensionCheck(TextureExtensionCheck check)
{
    // Replaces the check for later loads; an empty function brings back the built-in list of
    // extensions.
    std::lock_guard lock(checkMutex);
    textureCheck = std::move(check);
}

bool ModelLoaderObj::isObjFile(std::u16string_view path)
{
    return System::FileName::getExtension(path) == u"obj";
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::load(const std::u16string& path, bool mirror)
{
    if (!isObjFile(path))
        return nullptr;
    try {
        // One loader reads one file: loadFromFile adds to the member lists without clearing them,
        // so a second file would get the first one's parts and vertex numbering.
        ModelLoaderObj loader;
        return loader.loadFromFile(path, mirror);
    } catch (const std::exception&) {
        // The program's errors have logged themselves; the caller shows no model.
        return nullptr;
    }
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadFromFile(const std::u16string& path, bool mirrored)
{
    // The folder has to be set before parsing starts, since an mtllib line opens its library
    // relative to it at once. The bytes must stay alive until forEachLine returns, as keywords and
    // tokens point into them.
    const std::u16string expanded = System::FileName::expand(path);
    folder = System::FileName::getDirectory(expanded);
    fileName = System::WideToUtf8(expanded);
    mirror = mirrored;
    const std::string bytes = readTextFile(expanded, kObjFileLimit, kPlace, "obj file read failed");
    fileKind = "obj";
    forEachLine(bytes, lineNumber, [this](std::string_view keyword, std::string_view rest) { parseObjLine(keyword, rest); });
    return buildModel();
}

void ModelLoaderObj::parseObjLine(std::string_view keyword, std::string_view rest)
{
    auto readFloats = [&](const std::vector<std::string_view>& tokens, size_t count, float* out) {
        for (size_t i = 0; i < count; ++i)
            if (!readNumber(tokens[i], out[i]))
                throw System::Exception::makeFormat(kPlace, "invalid number", "%s line %d: \"%.*s\"", fileKind,
                    lineNumber, int(tokens[i].size()), tokens[i].data());
    };
    // Handled before the split into tokens so that a library name with spaces, such as "my
    // lib.mtl", stays whole.
    if (keyword == "mtllib") {
        parseMaterial(trim(rest));
        return;
    }
    const std::vector<std::string_view> tokens = splitTokens(rest);
    // Counts the entries already stored of the kind this line would add, so the 4194304th is
    // accepted and the next one throws. Other keywords give 0 and pass.
    const size_t vertices = keyword == "v" ? positions.size() / 3
        : keyword == "vt"                   ? textureCoordinates.size() / 2
        : keyword == "vn"                   ? normals.size() / 3
                                            : 0;
    if (vertices >= kMaxVertices)
        throw System::Exception::makeFormat(kPlace, "model too large", "%s line %d: more than %zu \"%.*s\" vertices in %s",
            fileKind, lineNumber, kMaxVertices, int(keyword.size()), keyword.data(), fileName.c_str());
    float values[3];
    if (keyword == "v" && tokens.size() >= 3) {
        readFloats(tokens, 3, values);
        positions.insert(positions.end(), {values[0], -values[1], values[2]}); // y downward
    } else if (keyword == "vt" && tokens.size() >= 2) {
        readFloats(tokens, 2, values);
        textureCoordinates.insert(textureCoordinates.end(), {values[0], values[1]});
    } else if (keyword == "vn" && tokens.size() >= 3) {
        readFloats(tokens, 3, values);
        // The normal's y is negated like the position's; otherwise normals would no longer match
        // the flipped surface.
        normals.insert(normals.end(), {values[0], -values[1], values[2]});
    } else if (keyword == "f" && tokens.size() >= 3) {
        parseFace(tokens);
    } else if (keyword == "g" && !tokens.empty()) {
        // A new part is opened only when the current one has faces, so "g a", "usemtl red" and
        // then faces make one part, not an empty one followed by a full one.
        if (currentPart < 0 || !rawParts[currentPart].indices.empty())
            startPart();
    } else if (keyword == "usemtl" && !tokens.empty()) {
        if (currentPart < 0 || !rawParts[currentPart].indices.empty())
            startPart();
        // Only the name is kept, and buildModel looks it up after the whole file is read, so the
        // library may be named after this line. Of several usemtl lines without faces between them
        // the last one counts.
        rawParts[currentPart].material = std::string(tokens[0]);
    }
}

ModelLoaderObj::RawPart& ModelLoaderObj::startPart()
{
    // Growing the vector can move the parts, so a RawPart reference from before this call must not
    // be used after it. That is why the current part is remembered as an index.
    rawParts.emplace_back();
    currentPart = int32_t(rawParts.size()) - 1;
    return rawParts.back();
}

// Splits a polygon into a fan of triangles around its first corner. Needs at least three tokens,
// which parseObjLine ensures.
void ModelLoaderObj::parseFace(const std::vector<std::string_view>& tokens)
{
    std::vector<Index> corners;
    corners.reserve(tokens.size());
    for (std::string_view token : tokens) {
        // position/texture/normal, 1-based; the texture may be empty, the normal may not.
        size_t first = token.find('/');
        size_t second = first == std::string_view::npos ? first : token.find('/', first + 1);
        int32_t values[3] = {0, 0, 0};
        // The test of second comes first because second + 1 would wrap to 0 without a second
        // slash. "7//3" passes with an empty texture; "7" and "7/2" fail.
        bool ok = second != std::string_view::npos && readNumber(token.substr(0, first), values[0]) &&
                  readNumber(token.substr(second + 1), values[2]);
        // Also runs for a token that has already failed: without any slash, first + 1 wraps to 0
        // and the length is 0, so substr gives an empty view instead of throwing.
        std::string_view texture = trim(token.substr(first + 1, second == std::string_view::npos ? 0 : second - first - 1));
        if (ok && !texture.empty())
            ok = readNumber(texture, values[1]);
        if (!ok)
            throw System::Exception::makeFormat(kPlace, "invalid face", "%s line %d: \"%.*s\" (position/texture/normal needed)",
                fileKind, lineNumber, int(token.size()), token.data());
        // Turns the file's 1-based numbers into 0-based ones: "7/2/3" becomes 6, 1, 2 and "7//3"
        // becomes 6, -1, 2, where -1 means no texture coordinates. The ranges are checked in
        // buildModel, so a face may stand before its vertices.
        corners.push_back({values[0] - 1, texture.empty() ? -1 : values[1] - 1, values[2] - 1});
    }
    // A face of n corners gives n - 2 triangles. The total for the file is checked before any of
    // them is stored.
    triangles += corners.size() - 2;
    if (triangles > kMaxTriangles)
        throw System::Exception::makeFormat(kPlace, "model too large", "%s line %d: more than %zu triangles in %s",
            fileKind, lineNumber, kMaxTriangles, fileName.c_str());
    // A face before any g or usemtl line opens a part of its own.
    RawPart& part = currentPart < 0 ? startPart() : rawParts[currentPart];
    // Corners A, B, C, D become the triangles A B C and A C D, which keep the order of the
    // polygon.
    for (size_t i = 2; i < corners.size(); ++i)
        part.indices.insert(part.indices.end(), {corners[0], corners[i - 1], corners[i]});
}

std::u16string ModelLoaderObj::relativePath(std::string_view name) const
{
    std::u16string wide = toWide(name);
    // Libraries written on Windows separate their folders with backslashes.
    std::replace(wide.begin(), wide.end(), u'\\', u'/');
    // With an empty folder the name is used alone, since a leading slash would make it start at
    // the root.
    return folder.empty() ? wide : folder + u"/" + wide;
}

void ModelLoaderObj::parseMaterial(std::string_view name)
{
    const std::u16string path = relativePath(name);
    const std::string bytes =
        readTextFile(path, kMtlFileLimit, "Media::ModelLoaderObj::parseMaterial", "mtllib file read failed");
    const char* const savedKind = fileKind;
    const int32_t savedLine = lineNumber;
    fileKind = "mtl";
    forEachLine(bytes, lineNumber,
        [this](std::string_view keyword, std::string_view rest) { parseMaterialLine(keyword, rest); });
    fileKind = savedKind;
    lineNumber = savedLine;
}

void ModelLoaderObj::parseMaterialLine(std::string_view keyword, std::string_view rest)
{
    if (keyword == "newmtl") {
        parseMaterialNew(splitTokens(rest));
    } else if (keyword == "Kd") {
        parseMaterialK(splitTokens(rest));
    } else if (keyword == "d" || keyword == "Tr") {
        float value = 0.0f;
        if (!readNumber(rest, value))
            throw System::Exception::makeFormat(kPlace, "invalid number", "%s line %d: \"%.*s\"", fileKind, lineNumber,
                int(rest.size()), rest.data());
        // "d" gives opacity and "Tr" transparency: "d 0.25" sets alpha to 0.25, "Tr 0.25" sets it
        // to 0.75. The later line wins when a material has both.
        getCurrentMaterial().alpha = keyword == "d" ? value : 1.0f - value;
    } else if (keyword == "map_Kd") {
        Material& material = getCurrentMaterial();
        material.textureName = std::string(trim(parseMaterialMapOption(rest)));
    }
}

// Makes the named material the target of the lines that follow, creating it grey and opaque when
// it is new. The pointer stays valid as more materials are added, because an unordered_map does
// not move its elements when it grows.
void ModelLoaderObj::parseMaterialNew(const std::vector<std::string_view>& tokens)
{
    if (tokens.empty())
        throw System::Exception::make("Media::ModelLoaderObj::parseMaterialNew", "invalid newmtl params");
    // An existing material is reused unchanged.
    currentMaterial = &materials[std::string(tokens[0])];
}

void ModelLoaderObj::parseMaterialK(const std::vector<std::string_view>& tokens)
{
    if (tokens.size() < 3)
        throw System::Exception::make("Media::ModelLoaderObj::parseMaterialK", "invalid Kd params");
    Material& material = getCurrentMaterial();
    for (int i = 0; i < 3; ++i)
        if (!readNumber(tokens[i], material.color[i]))
            throw System::Exception::makeFormat(kPlace, "invalid number", "%s line %d: \"%.*s\"", fileKind, lineNumber,
                int(tokens[i].size()), tokens[i].data());
}

// Returns what follows the options, spaces included, as the file name: "-s 1 1 1 -o 0.5 old
// wood.png" gives "old wood.png". With nothing left the result is empty, and the part is drawn in
// its colour.
std::string_view ModelLoaderObj::parseMaterialMapOption(std::string_view rest)
{
    // Options: "-" name (o, s or t) and up to three numbers; their values are not used.
    for (;;) {
        rest = trim(rest);
        if (rest.empty() || rest.front() != '-')
            return rest;
        rest = trim(rest.substr(1));
        size_t nameEnd = 0;
        while (nameEnd < rest.size() && !isBlank(rest[nameEnd]))
            ++nameEnd;
        std::string_view name = rest.substr(0, nameEnd);
        // Other options are refused because their values need not be numbers: "-clamp on a.png"
        // would otherwise give "on a.png" as the file name.
        if (name != "o" && name != "s" && name != "t")
            throw System::Exception::makeFormat("Media::ModelLoaderObj::parseMaterialMapOption", "invalid map option",
                "%s line %d: \"-%.*s\"", fileKind, lineNumber, int(name.size()), name.data());
        rest = rest.substr(nameEnd);
        for (int i = 0; i < 3; ++i) {
            std::string_view left = trim(rest);
            size_t end = 0;
            while (end < left.size() && !isBlank(left[end]))
                ++end;
            float value;
            // The first word that is not a number ends the values; rest still begins before it, so
            // it stays for the next round as an option or the file name.
            if (end == 0 || !readNumber(left.substr(0, end), value))
                break;
            rest = left.substr(end);
        }
    }
}

ModelLoaderObj::Material& ModelLoaderObj::getCurrentMaterial()
{
    // Reached with null when a colour, alpha or texture line stands before the first newmtl.
    if (!currentMaterial)
        throw System::Exception::make("Media::ModelLoaderObj::getCurrentMaterial", "invalid material");
    return *currentMaterial;
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::buildModel() const
{
    auto model = std::make_shared<ModelBuffer>();
    TextureExtensionCheck check;
    {
        std::lock_guard lock(checkMutex);
        // Copied under the lock and called after it is released, so a slow check does not hold up
        // other loads and one that sets a new check cannot deadlock.
        check = textureCheck;
    }
    const int32_t positionCount = int32_t(positions.size() / 3);
    const int32_t textureCount = int32_t(textureCoordinates.size() / 2);
    const int32_t normalCount = int32_t(normals.size() / 3);
    for (const RawPart& raw : rawParts) {
        ModelPart& part = model->parts.emplace_back();
        // A part without a material keeps the grey, opaque defaults of ModelPart. A name found in
        // no library fails the whole load, whereas an unusable texture below only logs a warning
        // and leaves the part coloured.
        if (!raw.material.empty()) {
            auto found = materials.find(raw.material);
            if (found == materials.end())
                throw System::Exception::makeFormat(kPlace, "material not found", "%s", raw.material.c_str());
            const Material& material = found->second;
            std::copy(material.color, material.color + 3, part.color);
            part.color[3] = material.alpha;
            if (!material.textureName.empty()) {
                std::u16string texture = relativePath(material.textureName);
                std::u16string extension = System::FileName::getExtension(texture);
                bool known = check ? check(extension) : defaultTextureCheck(extension);
                // Only a regular file: the image reader must not wait on a FIFO or read a device.
                if (known && System::File::isRegularFile(texture))
                    part.textureFile = texture;
                else
                    System::Log::warn(kPlace, "map file not available : %s", System::WideToUtf8(texture).c_str());
            }
        }
        part.vertices.reserve(raw.indices.size());
        // Copies the values of one corner, since the output has no shared vertices. The indices in
        // the errors are 0-based: position 9 in a file with 8 positions is reported as 8.
        auto addVertex = [&](const Index& index) {
            if (index.position < 0 || index.position >= positionCount)
                throw System::Exception::makeFormat(kPlace, "invalid vertex index", "%d", index.position);
            // There is no lower bound here because -1 stands for a corner without texture
            // coordinates.
            if (index.texture >= textureCount)
                throw System::Exception::makeFormat(kPlace, "invalid texture index", "%d", index.texture);
            if (index.normal < 0 || index.normal >= normalCount)
                throw System::Exception::makeFormat(kPlace, "invalid normal index", "%d", index.normal);
            const float* p = &positions[size_t(index.position) * 3];
            const float* n = &normals[size_t(index.normal) * 3];
            float u = 0.0f, v = 0.0f;
            if (index.texture >= 0) {
                u = textureCoordinates[size_t(index.texture) * 2];
                v = textureCoordinates[size_t(index.texture) * 2 + 1];
            }
            // A mirrored load negates z in position and normal and turns v around, so 0.25 becomes
            // 0.75. The corners are then visited from the last to the first: A B C, D E F comes
            // out as F E D, C B A, still in whole triangles.
            if (mirror)
                part.vertices.push_back({p[0], p[1], -p[2], u, 1.0f - v, n[0], n[1], -n[2]});
            else
                part.vertices.push_back({p[0], p[1], p[2], u, v, n[0], n[1], n[2]});
        };
        // Reversing the order with the depth flip keeps every triangle's winding.
        if (mirror)
            std::for_each(raw.indices.rbegin(), raw.indices.rend(), addVertex);
        else
            std::for_each(raw.indices.begin(), raw.indices.end(), addVertex);
    }
    // Callers therefore never receive a model with an empty part list, though a single part may
    // have no vertices when its group has no faces.
    if (model->parts.empty())
        throw System::Exception::make(kPlace, "no model object");
    return model;
}

} // namespace Media
