// The pixel functions of the "obj" table: options, single pixels and pixel blocks.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "script/ScriptBufferFunctions.h"
#include "script/ScriptBufferRun.h"
#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "script/LuaModule.h"
#include "script/ScriptPixel.h"

namespace Plugin::ScriptBufferFunctions {
namespace {

namespace Px = ScriptPixel;

// A position far outside any image stays outside: it must not wrap into one.
int32_t position(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t formOf(std::string_view name) { return name == "rgb" ? 1 : name == "yc" ? 2 : 0; }
int32_t targetOf(std::string_view name) { return name == "framebuffer" || name == "frm" ? 1 : 0; }

// obj.pixeloption(option, value)
int pixelOption(ScriptCall& call)
{
    const std::string_view option = call.text(1);
    ScriptBufferRun run(call.instance());
    auto& options = run.pixelOptions();
    if (option == "type")
        options.type = formOf(call.text(2));
    else if (option == "get") {
        options.get = targetOf(call.text(2));
        run.pixelCache().clear();
    } else if (option == "put")
        options.put = targetOf(call.text(2));
    else if (option == "blend")
        options.blend = call.isNoneOrNil(2) ? -1 : int32_t(call.integer(2));
    else
        throw ScriptError("unsupported");
    return 0;
}

int pushSize(ScriptCall& call, ScriptBufferRun& run, bool put)
{
    const auto [w, h] = Px::getTargetSize(run, put);
    call.pushInteger(w);
    call.pushInteger(h);
    return 2;
}

// obj.getpixel() -> w, h; obj.getpixel(x, [y], [form]) -> the pixel in its form.
int getPixel(ScriptCall& call)
{
    ScriptBufferRun run(call.instance());
    if (call.count() == 0)
        return pushSize(call, run, false);
    const int64_t x = call.integer(1);
    const int64_t y = call.optionalInteger(2, 0);
    const int32_t form = call.isText(3) ? formOf(call.text(3)) : run.pixelOptions().type;
    const auto pixel = Px::getPixel(run, x, y);
    if (!pixel)
        return 0;
    const uint32_t b = *pixel & 255, g = (*pixel >> 8) & 255, r = (*pixel >> 16) & 255, a = *pixel >> 24;
    if (form == 1) {
        for (uint32_t v : {r, g, b, a})
            call.pushInteger(v);
        return 4;
    }
    if (form == 2) {
        for (int32_t v : Px::toYC(*pixel))
            call.pushInteger(v);
        return 4;
    }
    call.pushInteger(r * 65536 + g * 256 + b);
    call.pushNumber(double(a) / 255.0);
    return 2;
}

// obj.putpixel() -> w, h; obj.putpixel(x, y, value...) in the pixel type's form.
int putPixel(ScriptCall& call)
{
    ScriptBufferRun run(call.instance());
    if (call.count() == 0)
        return pushSize(call, run, true);
    const int64_t x = call.integer(1), y = call.integer(2);
    std::array<float, 4> colour{};
    switch (run.pixelOptions().type) {
    case 1:
        for (int i = 0; i < 4; ++i)
            colour[i] = float(call.integer(3 + i)) / 255.0f;
        break;
    case 2:
        colour = Px::fromYC(call.integer(3), call.integer(4), call.integer(5), call.integer(6));
        break;
    default: {
        const int64_t rgb = call.integer(3);
        colour = {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
            float(call.number(4))};
    }
    }
    Px::putPixel(run, position(x), position(y), colour);
    return 0;
}

// obj.copypixel(dx, dy, sx, sy)
int copyPixel(ScriptCall& call)
{
    const int64_t dx = call.integer(1), dy = call.integer(2), sx = call.integer(3), sy = call.integer(4);
    ScriptBufferRun run(call.instance());
    Px::copyPixel(run, position(dx), position(dy), position(sx), position(sy));
    return 0;
}

// Makes the userdata of the size at index 1 (called protected: a refused allocation is
// an error code, not a jump over the caller's objects).
int newBlock(Lua::lua_State* state)
{
    const LuaModule* lua = ScriptContext::currentModule();
    lua->lua_newuserdata(state, size_t(lua->lua_tonumber(state, 1)));
    return 1;
}

// A Lua full userdata of that many bytes, left on the stack. To fill it the host reads the
// picture back through staging memory of up to 8 bytes a pixel, twice the block: all of it
// counts against the budget of a restricted state, checked before any of it is made.
void* pushBlock(ScriptCall& call, size_t bytes)
{
    const auto& lua = call.lua;
    if (const LuaSandbox* sandbox = LuaSandbox::of(lua, call.state); sandbox && sandbox->exceeds(bytes * 3))
        throw ScriptError("not enough memory");
    lua.lua_pushcclosure(call.state, newBlock, 0);
    lua.lua_pushnumber(call.state, double(bytes));
    if (lua.lua_pcall(call.state, 1, 1, 0) != 0) {
        lua.pop(call.state, 1);
        throw ScriptError("not enough memory");
    }
    return lua.lua_touserdata(call.state, -1);
}

std::optional<std::string_view> formatName(ScriptCall& call, int index)
{
    return call.isNoneOrNil(index) ? std::nullopt : std::optional(call.text(index));
}

// obj.getpixeldata(name, [format]) -> block, w, h
int getPixelData(ScriptCall& call)
{
    const std::string_view name = call.text(1);
    ScriptBufferRun run(call.instance());
    const int format = Px::getPixelFormat(run, formatName(call, 2));
    if (!format)
        return 0;
    const auto size = Px::getPixelData(run, name, format, [&](size_t bytes) { return pushBlock(call, bytes); });
    if (!size)
        return 0;
    call.pushInteger(size->first);
    call.pushInteger(size->second);
    return 3;
}

// obj.putpixeldata(name, block, w, h, [format]): only a full userdata, whose size Lua knows.
int putPixelData(ScriptCall& call)
{
    const std::string_view name = call.text(1);
    if (call.type(2) != LUA_TUSERDATA)
        throw ScriptError("invalid userdata");
    const void* data = call.lua.lua_touserdata(call.state, 2);
    const size_t bytes = call.lua.lua_objlen(call.state, 2);
    const int64_t w = call.integer(3), h = call.integer(4);
    ScriptBufferRun run(call.instance());
    const int format = Px::getPixelFormat(run, formatName(call, 5));
    if (!data)
        return 0;
    Px::putPixelData(run, name, data, bytes, w, h, format);
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    scriptFunction<"getpixel", getPixel>(),
    scriptFunction<"putpixel", putPixel>(),
    scriptFunction<"copypixel", copyPixel>(),
    scriptFunction<"pixeloption", pixelOption>(),
    scriptFunction<"getpixeldata", getPixelData>(),
    scriptFunction<"putpixeldata", putPixelData>(),
};

} // namespace

std::span<const ScriptFunction> pixelFunctions() { return kFunctions; }

} // namespace Plugin::ScriptBufferFunctions
