// The drawing functions of the "obj" table: the object image as a rectangle or as polygons.
#include "script/ScriptBufferFunctions.h"
#include "script/ScriptBufferRun.h"
#include "script/ScriptDraw.h"

namespace Plugin::ScriptBufferFunctions {
namespace {

float optionalFloat(ScriptCall& call, int index, float fallback) { return float(call.optionalNumber(index, fallback)); }

// obj.draw([ox], [oy], [oz], [zoom], [alpha], [rx], [ry], [rz])
int draw(ScriptCall& call)
{
    ScriptDraw::DrawArgs args;
    args.ox = optionalFloat(call, 1, 0);
    args.oy = optionalFloat(call, 2, 0);
    args.oz = optionalFloat(call, 3, 0);
    args.zoom = optionalFloat(call, 4, 1);
    args.alpha = optionalFloat(call, 5, 1);
    args.rx = optionalFloat(call, 6, 0);
    args.ry = optionalFloat(call, 7, 0);
    args.rz = optionalFloat(call, 8, 0);
    // Made after the arguments are read, so an error in one of them comes before any drawing.
    ScriptBufferRun run(call.instance());
    ScriptDraw::draw(run, args);
    return 0;
}

// The numbers of one table entry in traversal order; none for an entry that is not a table.
std::vector<double> entryNumbers(ScriptCall& call, int64_t entry)
{
    std::vector<double> numbers;
    const auto& lua = call.lua;
    lua.lua_rawgeti(call.state, 1, int(entry));
    if (lua.lua_type(call.state, -1) == LUA_TTABLE) {
        // An absolute index, because the key and value pushed below shift what -1 means.
        const int table = lua.lua_gettop(call.state);
        lua.lua_pushnil(call.state);
        // lua_next takes the key and pushes the next pair, so only the value is popped in the loop
        // and the key stays for the next step.
        while (lua.lua_next(call.state, table) != 0) {
            // A value that does not convert to a number counts as 0 and is no error.
            numbers.push_back(lua.lua_tonumber(call.state, -1));
            lua.pop(call.state, 1);
        }
    }
    lua.pop(call.state, 1);
    return numbers;
}

// obj.drawpoly(x0, y0, z0, ..., [u0, v0, ...], [alpha]) or obj.drawpoly(entries, ...)
int drawPoly(ScriptCall& call)
{
    if (!call.isTable(1)) {
        std::array<float, 12> corners{};
        for (int i = 0; i < 12; ++i)
            corners[i] = float(call.number(i + 1));
        std::optional<std::array<float, 8>> texture;
        // A thirteenth argument turns the texture on, and 13 to 20 are then all read. Alpha
        // therefore sits at 21 and is 1 when only corners are given.
        if (call.count() > 12) {
            texture.emplace();
            for (int i = 0; i < 8; ++i)
                (*texture)[i] = float(call.number(i + 13));
        }
        const float alpha = optionalFloat(call, 21, 1);
        ScriptBufferRun run(call.instance());
        ScriptDraw::drawQuad(run, corners, texture, alpha);
        return 0;
    }
    const auto& lua = call.lua;
    const int64_t count = int64_t(lua.lua_objlen(call.state, 1));
    // With a table at index 1 the list's length is at least 1, so entries.front() below has an
    // entry.
    lua.lua_rawgeti(call.state, 1, 1);
    const bool firstIsTable = lua.lua_type(call.state, -1) == LUA_TTABLE;
    const size_t length = firstIsTable ? lua.lua_objlen(call.state, -1) : 0;
    lua.pop(call.state, 1);
    if (!firstIsTable)
        throw ScriptError("argument not table");
    const bool perVertex = length == 5 || length == 7 || length == 8 || length == 10;
    // Vertex entries take the polygon size before alpha, whole quads do not: with vertices, (list,
    // 3, 0.5) gives triangles at half opacity; with quads, (list, 0.5) does the same.
    const int64_t perPolygon = perVertex ? call.optionalInteger(2, 4) : 4;
    const float alpha = optionalFloat(call, perVertex ? 3 : 2, 1);
    std::vector<std::vector<double>> entries;
    entries.reserve(size_t(count));
    for (int64_t i = 1; i <= count; ++i)
        entries.push_back(entryNumbers(call, i));
    // length comes from the array length, the traversal counts every key: {0, 0, 0, 0, 0, name =
    // 1} has length 5 but gives six numbers and is refused.
    if (entries.front().size() != length)
        throw ScriptError("invalid number of argument");
    ScriptBufferRun run(call.instance());
    ScriptDraw::drawPolygons(run, entries, perPolygon, alpha);
    return 0;
}

constexpr ScriptFunction kFunctions[] = {
    scriptFunction<"draw", draw>(),
    scriptFunction<"drawpoly", drawPoly>(),
};

} // namespace

// The array has static storage, so the span stays valid.
std::span<const ScriptFunction> drawFunctions() { return kFunctions; }

} // namespace Plugin::ScriptBufferFunctions
