/*
 * Provides date, time and clock in the script's os table. Times cross into Lua as numbers of
 * seconds and are split or assembled through the C library's std::tm, whose month and year offsets
 * are adjusted on the way. Formats are checked one conversion at a time before strftime sees them.
 * Times that cannot be represented give nil, while malformed formats and date tables raise script
 * errors.
 */
#include "script/ScriptClock.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "script/LuaSandbox.h"
#include "script/ScriptFunction.h"

namespace Plugin::ScriptClock {

namespace {

// The conversions of C's strftime, alone and after the E and O modifiers.
constexpr const char* kPlain = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
constexpr const char* kAfterE = "cCxXyY";
constexpr const char* kAfterO = "deHImMSuUVwWy";

// A time in seconds as time_t, when it is one a calendar can show.
bool toTime(double seconds, std::time_t& out)
{
    // Beyond about 30 million years the year no longer fits the calendar's int.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return false;
    // The fraction is cut toward zero: 1.9 becomes 1 and -1.9 becomes -1.
    out = static_cast<std::time_t>(seconds);
    return true;
}

void setField(ScriptCall& call, const char* key, int value)
{
    call.pushInteger(value);
    call.lua.lua_setfield(call.state, -2, key);
}

int date(ScriptCall& call)
{
    std::string_view format = call.isNoneOrNil(1) ? std::string_view("%c") : call.text(1);
    std::time_t when = 0;
    if (call.isNoneOrNil(2))
        when = std::time(nullptr);
    else if (!toTime(call.number(2), when)) {
        call.pushNil();
        return 1;
    }
    std::tm broken{};
    // A leading '!' selects UTC and is removed first, so "!*t" still matches the table form below.
    const bool utc = !format.empty() && format[0] == '!';
    if (utc)
        format.remove_prefix(1);
    if (!(utc ? gmtime_r(&when, &broken) : localtime_r(&when, &broken))) {
        call.pushNil();
        return 1;
    }
    // Only the first two characters are compared, so anything after "*t" is ignored.
    if (format.substr(0, 2) == "*t") {
        call.grow(2);
        call.lua.lua_createtable(call.state, 0, 9);
        setField(call, "sec", broken.tm_sec);
        setField(call, "min", broken.tm_min);
        setField(call, "hour", broken.tm_hour);
        setField(call, "day", broken.tm_mday);
        // std::tm counts months from 0 and years from 1900: January 2024 is stored as 0 and 124
        // and shown as 1 and 2024. Weekday and day of the year also start at 0 there and at 1 in
        // Lua.
        setField(call, "month", broken.tm_mon + 1);
        setField(call, "year", broken.tm_year + 1900);
        setField(call, "wday", broken.tm_wday + 1);
        setField(call, "yday", broken.tm_yday + 1);
        // A negative tm_isdst means unknown and is reported as false.
        call.pushBoolean(broken.tm_isdst > 0);
        call.lua.lua_setfield(call.state, -2, "isdst");
        return 1;
    }
    LuaSandbox* sandbox = LuaSandbox::of(call.lua, call.state);
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        char conversion[4] = {'%', 0, 0, 0};
        // Positions past the end read as '\0'. That needs its own test below, because strchr also
        // finds a string's terminating zero and would accept a lone '%' at the end.
        const char first = i + 1 < format.size() ? format[i + 1] : '\0';
        const char second = i + 2 < format.size() ? format[i + 2] : '\0';
        if (first != '\0' && std::strchr(kPlain, first)) {
            conversion[1] = first;
            i += 1;
        } else if ((first == 'E' && second != '\0' && std::strchr(kAfterE, second))
            || (first == 'O' && second != '\0' && std::strchr(kAfterO, second))) {
            conversion[1] = first;
            conversion[2] = second;
            // For "%Ey" this skips 'E' and 'y', and the loop's own step skips the '%'.
            i += 2;
        } else {
            const std::string shown(format.substr(i, first == 'E' || first == 'O' ? 3 : 2));
            ScriptCall::error("bad argument #1 to 'date' (invalid conversion specifier '%s')", shown.c_str());
        }
        char piece[256];
        // strftime returns 0 for an empty result, as %p gives in some locales, and then nothing is
        // appended.
        out.append(piece, std::strftime(piece, sizeof piece, conversion, &broken));
        // Checked after each conversion, since a short format can expand to a much longer text
        // outside Lua's own memory.
        if (sandbox && sandbox->exceeds(out.size()))
            ScriptCall::error("not enough memory");
    }
    call.grow(1);
    call.lua.lua_pushlstring(call.state, out.data(), out.size());
    return 1;
}

// A field of the date table as an int; `fallback` < 0 means the field must be there.
int dateField(ScriptCall& call, const char* key, int fallback)
{
    call.grow(2);
    call.lua.lua_pushstring(call.state, key);
    call.lua.lua_rawget(call.state, 1);
    // Numeric strings such as "12" count as present. Any other non-number is treated like a
    // missing field and takes the fallback or the error.
    const bool present = call.lua.lua_type(call.state, -1) == LUA_TNUMBER
        || (call.lua.lua_type(call.state, -1) == LUA_TSTRING && call.lua.lua_isnumber(call.state, -1));
    const double value = present ? call.lua.lua_tonumber(call.state, -1) : 0;
    call.lua.pop(call.state, 1);
    if (!present) {
        if (fallback < 0)
            ScriptCall::error("field '%s' missing in date table", key);
        return fallback;
    }
    // Written as a negated range so that NaN fails too. Halving the int limits leaves room for the
    // caller to subtract 1 or 1900 without overflow.
    if (!(value >= INT_MIN / 2 && value <= INT_MAX / 2))
        ScriptCall::error("field '%s' is out-of-bound", key);
    return static_cast<int>(value);
}

int time(ScriptCall& call)
{
    if (call.isNoneOrNil(1)) {
        call.pushNumber(double(std::time(nullptr)));
        return 1;
    }
    if (!call.isTable(1))
        call.argumentError(1, "table");
    std::tm broken{};
    broken.tm_sec = dateField(call, "sec", 0);
    broken.tm_min = dateField(call, "min", 0);
    // A table without an hour means noon. Day, month and year have no default, which the -1
    // signals to dateField.
    broken.tm_hour = dateField(call, "hour", 12);
    broken.tm_mday = dateField(call, "day", -1);
    broken.tm_mon = dateField(call, "month", -1) - 1;
    broken.tm_year = dateField(call, "year", -1) - 1900;
    call.grow(1);
    call.lua.lua_pushstring(call.state, "isdst");
    call.lua.lua_rawget(call.state, 1);
    // Without isdst, -1 lets mktime work out whether summer time applies.
    broken.tm_isdst = call.isNoneOrNil(-1) ? -1 : call.boolean(-1) ? 1 : 0;
    call.lua.pop(call.state, 1);
    // mktime normalises fields outside their usual range: month 14 of 2024 becomes February 2025.
    const std::time_t made = std::mktime(&broken);
    if (made == std::time_t(-1))
        call.pushNil();
    else
        call.pushNumber(double(made));
    return 1;
}

int clock(ScriptCall& call)
{
    // This is processor time used by the program, not wall time; dividing as double keeps the
    // fraction of a second.
    call.pushNumber(double(std::clock()) / CLOCKS_PER_SEC);
    return 1;
}

} // namespace

void install(const LuaModule& lua, Lua::lua_State* state)
{
    static const luaL_Reg functions[] = {
        {"date", &scriptTrampoline<"date", date>},
        {"time", &scriptTrampoline<"time", time>},
        {"clock", &scriptTrampoline<"clock", clock>},
        {nullptr, nullptr},
    };
    lua.luaL_register(state, "os", functions);
    // luaL_register leaves the os table on the stack. Clearing to 0 removes everything else as
    // well, so callers must not keep values there.
    lua.lua_settop(state, 0);
}

} // namespace Plugin::ScriptClock
