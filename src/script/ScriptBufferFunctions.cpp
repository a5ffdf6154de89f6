/*
 * Carries obj calls from the Lua stack to the buffer code and turns Lua tables into C++ lists. The
 * two functions bound here wrap the running instance in a ScriptBufferRun for the length of the
 * call and pass it to ScriptBufferCopy. Their list is joined with those of the drawing, shader and
 * pixel functions into one lasting table.
 */
#include "script/ScriptBufferFunctions.h"

#include <array>
#include <optional>

#include "script/ScriptBufferCopy.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptBufferRun.h"

namespace Plugin::ScriptBufferFunctions {
namespace {

// obj.copybuffer(destination, source) -> true after a copy.
int copyBuffer(ScriptCall& call)
{
    if (!call.isText(1) || !call.isText(2)) {
        call.pushBoolean(false);
        return 1;
    }
    ScriptBufferRun run(call.instance());
    call.pushBoolean(ScriptBufferCopy::copyBuffer(run, call.text(1), call.text(2)));
    return 1;
}

// obj.clearbuffer(name, [colour])
int clearBuffer(ScriptCall& call)
{
    const std::string_view name = call.text(1);
    const std::optional<int64_t> colour = call.isNoneOrNil(2) ? std::nullopt : std::optional(call.integer(2));
    ScriptBufferRun run(call.instance());
    ScriptBufferCopy::clearBuffer(run, name, colour);
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    scriptFunction<"copybuffer", copyBuffer>(),
    scriptFunction<"clearbuffer", clearBuffer>(),
};

template <size_t N>
std::array<ScriptFunction, N> joined(std::initializer_list<std::span<const ScriptFunction>> lists)
{
    // N must equal the total of the lists: at() throws when they hold more, and with fewer the
    // last slots stay empty.
    std::array<ScriptFunction, N> all{};
    size_t n = 0;
    for (auto list : lists)
        for (const auto& f : list)
            all.at(n++) = f;
    return all;
}

} // namespace

// Built on the first call and static, so the span outlives the return. Twelve is two drawing, two
// shader, two buffer and six pixel functions; adding one means raising it.
std::span<const ScriptFunction> objectFunctions()
{
    // In the order of the obj table: draw, drawpoly, the shaders, the buffers, the pixels.
    static const auto all = joined<12>({drawFunctions(), shaderFunctions(), kFunctions, pixelFunctions()});
    return all;
}

// index must be absolute: lua_next works with a key on top of the stack, which would shift what a
// negative index points at.
std::vector<std::string> readTexts(ScriptCall& call, int index)
{
    std::vector<std::string> texts;
    const auto& lua = call.lua;
    lua.lua_pushnil(call.state);
    while (lua.lua_next(call.state, index) != 0) {
        size_t length = 0;
        // Converting the value (never the key) keeps the traversal intact.
        const char* text = lua.lua_tolstring(call.state, -1, &length);
        // A value without a text form, such as a boolean or a nested table, becomes an empty
        // string.
        texts.emplace_back(text ? std::string(text, length) : std::string());
        lua.pop(call.state, 1);
    }
    return texts;
}

Media::ShaderBufferList readBufferList(ScriptCall& call, ScriptBufferHost& host, int index, ShaderBufferUse use)
{
    Media::ShaderBufferList list;
    if (call.isNoneOrNil(index))
        return list;
    if (call.isTable(index)) {
        for (const auto& name : readTexts(call, index))
            appendShaderBuffer(host, list, name, use);
        return list;
    }
    appendShaderBuffer(host, list, call.text(index), use);
    return list;
}

std::vector<float> readNumbers(ScriptCall& call, int index)
{
    std::vector<float> numbers;
    if (!call.isTable(index))
        return numbers;
    const auto& lua = call.lua;
    lua.lua_pushnil(call.state);
    while (lua.lua_next(call.state, index) != 0) {
        // A value that does not convert to a number is stored as 0 and keeps its place.
        numbers.push_back(float(lua.lua_tonumber(call.state, -1)));
        lua.pop(call.state, 1);
    }
    return numbers;
}

} // namespace Plugin::ScriptBufferFunctions
