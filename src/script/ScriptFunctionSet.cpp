/*
 * Collects the functions offered to scripts and lays them out as arrays for luaL_register. add
 * merges a list into the entries of one table by name, and rebuild then sorts and filters the
 * entries into the three arrays. Since rebuild replaces those arrays, a pointer obtained before a
 * later add must not be used after it.
 */
#include "script/ScriptFunctionSet.h"

#include <algorithm>
#include <cstring>

namespace Plugin {

namespace {

// The order of the tables as scripts have always found them; functions the list does not
// name follow in the order they were added.
constexpr const char* kGlobalOrder[] = {"OR", "AND", "XOR", "SHIFT", "RGB", "HSV", "mes", "rand", "rand1",
    "rotation", "setfont", "debug_print"};
constexpr const char* kObjectOrder[] = {"getpoint", "mes", "rand", "rand1", "interpolation", "effect", "draw",
    "load", "setfont", "drawpoly", "pixelshader", "computeshader", "setoption", "getoption", "getvalue",
    "setanchor", "getaudio", "copybuffer", "clearbuffer", "getpixel", "putpixel", "copypixel", "pixeloption",
    "getpixeldata", "putpixeldata", "getinfo", "data", "module", "filter"};

// A name's position in the order, or N when it is not listed: "effect" ranks 5 in the object order
// and an unlisted name 29, behind all listed ones.
template <size_t N>
size_t rank(const char* const (&order)[N], const char* name)
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(order[i], name) == 0)
            return i;
    return N;
}

} // namespace

// Replacing an entry also replaces its trust, so a later list can change whether restricted states
// get the function. Entries keep the name pointer, not a copy, so the text must outlive the set.
void ScriptFunctionSet::add(ScriptTable table, std::span<const ScriptFunction> functions, ScriptTrust trust)
{
    auto& entries = table == ScriptTable::kGlobal ? globalEntries : objectEntries;
    for (const ScriptFunction& function : functions) {
        // A later list replaces a function of the same name (one name, one function).
        auto same = std::find_if(entries.begin(), entries.end(),
            [&](const Entry& e) { return std::strcmp(e.function.name, function.name) == 0; });
        if (same != entries.end())
            *same = {function, trust};
        else
            entries.push_back({function, trust});
    }
    rebuild();
}

bool ScriptFunctionSet::hasObjectFunction(std::string_view name) const
{
    return std::any_of(objectEntries.begin(), objectEntries.end(),
        [&](const Entry& e) { return name == e.function.name; });
}

void ScriptFunctionSet::rebuild()
{
    // Takes the entries by value, so sorting leaves the stored ones in the order they were added.
    auto build = [](std::vector<Entry> entries, auto& order, bool restricted) {
        std::stable_sort(entries.begin(), entries.end(),
            [&](const Entry& a, const Entry& b) { return rank(order, a.function.name) < rank(order, b.function.name); });
        std::vector<luaL_Reg> list;
        for (const Entry& e : entries)
            if (!restricted || e.trust == ScriptTrust::kEveryState)
                list.push_back({e.function.name, e.function.function});
        // The null pair ends the array for luaL_register, even when no function was kept.
        list.push_back({nullptr, nullptr});
        return list;
    };
    global = build(globalEntries, kGlobalOrder, false);
    objectFull = build(objectEntries, kObjectOrder, false);
    objectRestricted = build(objectEntries, kObjectOrder, true);
}

} // namespace Plugin
