// The shaders written inside a script: blocks that begin with "--[[pixelshader" or
// "--[[computeshader", compiled on the first use of any of them and kept until the script's
// text is reloaded.
#include "effect/ScriptEffect.h"

#include "media/ComputeShader.h"
#include "media/PixelShader.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

namespace {

// Offsets into the whole text, not into the line, so that a caller can search on from them.
struct Line {
    size_t begin;
    size_t end;  // the line end (not included)
    size_t next; // where the following line begins
};

// For "a\r\nb" and position 0 this gives begin 0, end 1 and next 3. The last line has end and next
// at the text's size, which ends a loop that runs on next.
Line lineAt(std::string_view text, size_t position)
{
    const size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos)
        return {position, text.size(), text.size()};
    return {position, end, end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1)};
}

} // namespace

// Called when the text changes; the next request builds the list again. The getters return plain
// pointers into this list, so one obtained earlier must not be used after this call.
void ScriptEffect::CommonResource::dropShaders()
{
    std::lock_guard lock(shaderLock);
    shaders.reset();
}

// Scans the text for shader blocks and compiles them all in one go. It locks again although the
// getters already hold the lock, which works because the mutex is recursive.
void ScriptEffect::CommonResource::createShaderList()
{
    std::lock_guard lock(shaderLock);
    // The new list is in place before anything is compiled. If a block fails, the list exists with
    // the shaders made so far, and the getters do not start over on each request.
    shaders = std::make_shared<std::unordered_map<std::string, std::pair<bool, std::unique_ptr<Media::ShaderBase>>>>();
    const std::string sourceBase = System::WideToUtf8(folder) + "/" + System::WideToUtf8(name);
    const std::string folderText = System::WideToUtf8(folder);
    const std::string_view all = text;
    try {
        for (size_t position = 0; position < all.size();) {
            const Line line = lineAt(all, position);
            const std::string_view content = all.substr(line.begin, line.end - line.begin);
            position = line.next;
            const bool pixel = content.starts_with("--[[pixelshader");
            const bool compute = content.starts_with("--[[computeshader");
            if (!pixel && !compute)
                continue;
            // These are the lengths of "--[[pixelshader" and "--[[computeshader", so the index
            // points at the character after the word.
            const size_t keyword = pixel ? 15 : 17;
            // "--[[pixelshader@blur:" names the shader "blur". Without "@" the name starts after
            // the four characters "--[[", so the keyword itself becomes the name, "pixelshader".
            size_t i = keyword < content.size() && content[keyword] == '@' ? keyword + 1 : 4;
            while (i < content.size() && content[i] == ' ')
                ++i;
            size_t stop = i;
            while (stop < content.size() && content[stop] != ':' && static_cast<unsigned char>(content[stop]) >= 0x20)
                ++stop;
            std::string shaderName(content.substr(i, stop - i));
            while (!shaderName.empty() && shaderName.back() == ' ')
                shaderName.pop_back();
            // The source may begin on the same line, right after the colon; without a colon it
            // begins where the name ended. The offset is moved from the line to the whole text
            // because the block runs over many lines.
            const size_t bodyStart = line.begin + (stop < content.size() && content[stop] == ':' ? stop + 1 : stop);
            const size_t close = all.find("]]", bodyStart);
            // An unclosed block ends the scan, and the shaders found before it stay available.
            if (close == std::string_view::npos)
                break;
            const std::string body(all.substr(bodyStart, close - bodyStart));
            // The scan goes on behind the line that holds "]]", so text inside the block is not
            // searched for further blocks.
            position = lineAt(all, close).next;
            // A block with no source declares nothing; the blocks after it still count.
            if (body.find_first_not_of(" \t\r\n") == std::string::npos)
                continue;
            const std::string sourceName = sourceBase + "." + shaderName;
            std::unique_ptr<Media::ShaderBase> shader;
            if (pixel) {
                auto made = std::make_unique<Media::PixelShader>();
                made->compile(sourceName, body, shaderName, folderText);
                shader = std::move(made);
            } else {
                auto made = std::make_unique<Media::ComputeShader>();
                made->compile(sourceName, body, shaderName, folderText);
                shader = std::move(made);
            }
            // The first block of a name keeps it.
            shaders->try_emplace(shaderName, compute, std::move(shader));
        }
    } catch (const std::exception& e) {
        // Whatever is thrown while compiling ends the scan: shaders of earlier blocks stay, and
        // names from this block on are answered with null.
        System::Log::warnWide("Effect::ScriptEffect::CommonResource::createShaderList",
            System::formatText("script shader load faild [%s]\n%s", System::WideToUtf8(name).c_str(), e.what()));
    }
}

Media::PixelShader* ScriptEffect::CommonResource::getPixelShader(std::string_view shaderName)
{
    std::lock_guard lock(shaderLock);
    if (!shaders)
        createShaderList();
    auto it = shaders->find(std::string(shaderName));
    // The flag is tested before the cast because the map holds base pointers: for the name of a
    // compute shader the static_cast below would give a pointer of the wrong type.
    if (it == shaders->end() || it->second.first)
        return nullptr;
    return static_cast<Media::PixelShader*>(it->second.second.get());
}

Media::ComputeShader* ScriptEffect::CommonResource::getComputeShader(std::string_view shaderName)
{
    std::lock_guard lock(shaderLock);
    if (!shaders)
        createShaderList();
    auto it = shaders->find(std::string(shaderName));
    // The mirror of the test in getPixelShader: here a false flag marks a pixel shader, which must
    // not reach the cast.
    if (it == shaders->end() || !it->second.first)
        return nullptr;
    return static_cast<Media::ComputeShader*>(it->second.second.get());
}

} // namespace Effect
