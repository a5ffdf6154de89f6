/*
 * Searches, iterates over and rewrites text with Lua patterns, and puts these functions into a Lua
 * state's string table. Each call builds a MatchState over the subject, then tries the recursive
 * matcher at one position after another; the matcher returns the end of the match or null and
 * leaves the captures in the state, from where they are pushed as results. Captures must be reset
 * before each attempt, because a successful match leaves them set. Errors leave as exceptions, so
 * calls back into Lua are run protected and their errors rethrown.
 */
#include "script/ScriptPatterns.h"

#include <cctype>
#include <cstring>
#include <string>

#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "script/ScriptFunction.h"

// The pattern rules are those of Lua 5.1's string library (lstrlib.c; Copyright (C) 1994-2012
// Lua.org, PUC-Rio; MIT licence), so a script matches the same text here as in the library; what
// is ours is the step deadline and the depth bound of the restricted state.
namespace Plugin::ScriptPatterns {

namespace {

// Size of the capture array in MatchState; startCapture refuses a pattern that opens more.
constexpr int kMaxCaptures = 32;
constexpr int kMaxDepth = 200;          // recursion of the matcher: "pattern too complex"
constexpr uint32_t kStepsPerCheck = 4096; // steps between two looks at the run's time
// Marks stored in a capture's length, negative so that no real length can equal them: this one for
// a capture still open, the next for the empty "()" that records a position.
constexpr ptrdiff_t kUnfinished = -1;
constexpr ptrdiff_t kPosition = -2;
constexpr char kEscape = '%';
// A find pattern with none of these characters is searched as plain text. The closing bracket is
// absent because it is special only after an opening one.
constexpr char kSpecials[] = "^$*+?.([%-";

// One match attempt over a subject; the pattern runs to its end pointer (zero bytes in it
// are plain characters).
struct MatchState {
    // These point into strings held by Lua and own nothing, so the strings have to stay on the
    // stack or in upvalues while matching runs.
    const char* subjectStart;
    const char* subjectEnd;
    const char* patternEnd;
    // Number of capture slots in use; slots at this index and above hold no meaningful value.
    int level = 0;
    int depth = 0;
    uint32_t steps = 0;
    LuaSandbox* sandbox = nullptr;
    struct {
        const char* init;
        ptrdiff_t length;
    } capture[kMaxCaptures];

    // Before the host's result grows to size bytes: it and the copy that hands it to Lua
    // count against the state's budget, and are refused before they are built.
    void admit(size_t size) const
    {
        if (sandbox && sandbox->exceeds(2 * size))
            ScriptCall::error("not enough memory");
    }

    // Every step of the matcher passes here: past the run's time it stops.
    void step()
    {
        // Without a sandbox the count runs on and no time limit applies.
        if (++steps % kStepsPerCheck == 0 && sandbox && sandbox->pastDeadline())
            throw ScriptError(LuaSandbox::kTimeLimitText);
    }
};

// Takes the digit as a character: '1' becomes index 0, while '0' becomes -1 and is refused. A
// capture still open is refused too, as in "(a%1)".
int checkCapture(MatchState& ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].length == kUnfinished)
        ScriptCall::error("invalid capture index");
    return l;
}

// Finds the innermost capture still open. In "((a)b)" the first closing bracket gets index 1 and
// the second index 0; position captures do not count as open.
int captureToClose(MatchState& ms)
{
    int level = ms.level;
    for (level--; level >= 0; level--)
        if (ms.capture[level].length == kUnfinished)
            return level;
    ScriptCall::error("invalid pattern capture");
}

// Returns the position just past one single-character item: for "%d+" and for "[a-z]+" that is the
// '+'. It raises an error on an item cut off by the pattern's end, so singleMatch and
// matchBracketClass can read the item without bounds tests.
const char* classEnd(MatchState& ms, const char* p)
{
    if (p >= ms.patternEnd)
        ScriptCall::error("malformed pattern (ends with '%%')");
    switch (*p++) {
    case kEscape:
        if (p >= ms.patternEnd)
            ScriptCall::error("malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (p < ms.patternEnd && *p == '^')
            p++;
        // The first character is consumed before any test for the closing bracket, so "[]]" is a
        // set that holds ']'. At the pattern's end the condition loops once more, to reach the
        // error.
        do { // look for a ']'
            if (p >= ms.patternEnd)
                ScriptCall::error("malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < ms.patternEnd)
                p++; // skip escapes (e.g. '%]')
        } while (p >= ms.patternEnd || *p != ']');
        return p + 1;
    default:
        return p;
    }
}

// The lower-case letter picks the class and an upper-case one negates it, so 'D' accepts what is
// not a digit. Anything outside the list compares as itself, as '.' does in "%.". The character c
// must be in the range 0 to 255, which the ctype functions require.
bool matchClass(int c, int cl)
{
    bool res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    return std::isupper(cl) ? !res : res;
}

// Here p points at the opening bracket and ec at the closing one. The first member that fits
// decides: true for a plain set, false for one that starts with '^'.
bool matchBracketClass(int c, const char* p, const char* ec)
{
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++; // skip the '^'
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (matchClass(c, static_cast<unsigned char>(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // A range needs a character after the '-' inside the set: "[a-z]" is a range, while in
            // "[a-]" the '-' is a plain member.
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject character against the item from p to ep. Callers check for the subject's end
// first, and ep comes from classEnd, so ep - 1 is the closing bracket of a set.
bool singleMatch(int c, const char* p, const char* ep)
{
    switch (*p) {
    case '.': return true;
    case kEscape: return matchClass(c, static_cast<unsigned char>(*(p + 1)));
    case '[': return matchBracketClass(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

// Declared ahead because the helpers below match the rest of the pattern by calling back into it.
const char* match(MatchState& ms, const char* s, const char* p);

// Here p points at the two delimiters. For "%b()" on "(a(b))c" the count goes 1, 2, 1, 0 and the
// result points at the 'c'.
const char* matchBalance(MatchState& ms, const char* s, const char* p)
{
    if (p + 1 >= ms.patternEnd)
        ScriptCall::error("unbalanced pattern");
    if (s >= ms.subjectEnd || *s != *p)
        return nullptr;
    const int b = *p, e = *(p + 1);
    int cont = 1;
    while (++s < ms.subjectEnd) {
        ms.step();
        // The closing delimiter is tested before the opening one, so when both are the same
        // character the second occurrence ends the match.
        if (*s == e) {
            if (--cont == 0)
                return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr; // string ends out of balance
}

// Greedy repetition: takes as many as fit, then gives them back one at a time until the rest
// matches. For "a*ab" on "aaab" it takes three, fails, and succeeds with two. Zero repetitions are
// tried last.
const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* ep)
{
    ptrdiff_t i = 0; // counts maximum expand for item
    while (s + i < ms.subjectEnd && singleMatch(static_cast<unsigned char>(*(s + i)), p, ep)) {
        ms.step();
        i++;
    }
    // keeps trying to match with the maximum repetitions
    while (i >= 0) {
        // Backing off is counted as well, since nested repetitions spend most of their time in
        // these retries.
        ms.step();
        if (const char* res = match(ms, s + i, ep + 1))
            return res;
        i--; // else didn't match; reduce 1 repetition to try again
    }
    return nullptr;
}

// Shortest repetition: tries the rest first and takes one more character only when that fails. For
// "a-b" on "aab" the rest is tried after 0, 1 and 2 characters.
const char* minExpand(MatchState& ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        ms.step();
        if (const char* res = match(ms, s, ep + 1))
            return res;
        if (s < ms.subjectEnd && singleMatch(static_cast<unsigned char>(*s), p, ep))
            s++; // try with one more repetition
        else
            return nullptr;
    }
}

// Opens a slot and matches the rest of the pattern from inside this call, so that a failure can
// give the slot back before the caller tries another way. The pointer p is already past the
// bracket or brackets.
const char* startCapture(MatchState& ms, const char* s, const char* p, ptrdiff_t what)
{
    if (ms.level >= kMaxCaptures)
        ScriptCall::error("too many captures");
    ms.capture[ms.level].init = s;
    ms.capture[ms.level].length = what;
    ms.level++;
    const char* res = match(ms, s, p);
    if (!res)
        ms.level--; // undo capture
    return res;
}

// Closes the innermost open capture at s and matches the rest. On failure it is marked open again,
// because a repetition inside it may retry with a different end.
const char* endCapture(MatchState& ms, const char* s, const char* p)
{
    const int l = captureToClose(ms);
    ms.capture[l].length = s - ms.capture[l].init; // close capture
    const char* res = match(ms, s, p);
    if (!res)
        ms.capture[l].length = kUnfinished; // undo capture
    return res;
}

// Matches the same bytes the capture holds. For a position capture the mark turns into a huge
// unsigned length, which the size test rejects, so such a reference does not match.
const char* matchCapture(MatchState& ms, const char* s, int l)
{
    l = checkCapture(ms, l);
    const size_t length = size_t(ms.capture[l].length);
    if (size_t(ms.subjectEnd - s) >= length && std::memcmp(ms.capture[l].init, s, length) == 0)
        return s + length;
    return nullptr;
}

// The recursion is Lua's own, with its depth counted.
struct Depth {
    explicit Depth(MatchState& ms) : ms(ms)
    {
        if (++ms.depth > kMaxDepth)
            ScriptCall::error("pattern too complex");
    }
    ~Depth() { --ms.depth; }
    MatchState& ms;
};

// Matches the pattern from p at s and returns the end of the match or null. Plain items advance in
// the loop; captures and repetitions recurse. Each nested call starts further on in the pattern,
// so depth follows the number of such items, not the subject's length.
const char* match(MatchState& ms, const char* s, const char* p)
{
    Depth depth(ms);
    for (;;) {
        ms.step();
        if (p >= ms.patternEnd)
            return s; // end of pattern
        switch (*p) {
        case '(':
            // The pair "()" captures nothing and records where it stands.
            if (p + 1 < ms.patternEnd && *(p + 1) == ')')
                return startCapture(ms, s, p + 2, kPosition);
            return startCapture(ms, s, p + 1, kUnfinished);
        case ')':
            return endCapture(ms, s, p + 1);
        case kEscape:
            if (p + 1 < ms.patternEnd && *(p + 1) == 'b') {
                s = matchBalance(ms, s, p + 2);
                if (!s)
                    return nullptr;
                // Skips '%', 'b' and the two delimiters.
                p += 4;
                continue;
            }
            if (p + 1 < ms.patternEnd && *(p + 1) == 'f') {
                p += 2;
                if (p >= ms.patternEnd || *p != '[')
                    ScriptCall::error("missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p); // points to what is next
                // The edges of the subject count as a zero byte. With "%f[%a]" at the start of "a"
                // the character before is 0, outside the set, and the current one is inside, so
                // the test passes without consuming anything.
                const int previous = (s == ms.subjectStart) ? 0 : static_cast<unsigned char>(*(s - 1));
                const int current = s < ms.subjectEnd ? static_cast<unsigned char>(*s) : 0;
                if (matchBracketClass(previous, p, ep - 1) || !matchBracketClass(current, p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (p + 1 < ms.patternEnd && std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
                // The digit is passed as a character; checkCapture turns it into an index.
                s = matchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break; // an escaped class: the default case below
        case '$':
            // Only at the very end of the pattern is '$' an anchor; elsewhere it falls through and
            // matches itself.
            if (p + 1 == ms.patternEnd) // is the '$' the last char in pattern?
                return (s == ms.subjectEnd) ? s : nullptr;
            break;
        default:
            break;
        }
        const char* ep = classEnd(ms, p); // points to what is next
        // False at the subject's end, which is tested before s is read; this can still succeed for
        // items that may repeat zero times.
        const bool m = s < ms.subjectEnd && singleMatch(static_cast<unsigned char>(*s), p, ep);
        if (ep < ms.patternEnd) {
            switch (*ep) {
            case '?': {
                // Tries with the character first; if the rest fails, the loop goes on with the
                // item skipped and s unchanged.
                if (m)
                    if (const char* res = match(ms, s + 1, ep + 1))
                        return res;
                p = ep + 1;
                continue;
            }
            case '*':
                return maxExpand(ms, s, p, ep);
            case '+':
                // One occurrence is required, so it is consumed here and maxExpand handles the
                // remaining zero or more.
                return m ? maxExpand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return minExpand(ms, s, p, ep);
            default:
                break;
            }
        }
        if (!m)
            return nullptr;
        // A single item moves on within the loop, so a long run of plain characters adds no
        // recursion depth.
        s++;
        p = ep;
    }
}

// The texts the results are built of: pushed with their length (they may hold zero bytes),
// the stack grown first.
void pushText(const ScriptCall& call, const char* text, size_t length)
{
    if (!call.lua.lua_checkstack(call.state, 1))
        ScriptCall::error("stack overflow");
    call.lua.lua_pushlstring(call.state, text, length);
}

// Pushes capture i, counted from 0. With no captures in the pattern, index 0 stands for the whole
// match from s to e, which is why "%1" works in a replacement for a pattern without brackets.
void pushOneCapture(const ScriptCall& call, MatchState& ms, int i, const char* s, const char* e)
{
    if (i >= ms.level) {
        if (i != 0)
            ScriptCall::error("invalid capture index");
        pushText(call, s, size_t(e - s)); // the whole match
        return;
    }
    const ptrdiff_t length = ms.capture[i].length;
    if (length == kUnfinished)
        ScriptCall::error("unfinished capture");
    // Positions are returned counting from 1, so "()" at the subject's start gives 1.
    if (length == kPosition)
        call.pushInteger(ms.capture[i].init - ms.subjectStart + 1);
    else
        pushText(call, ms.capture[i].init, size_t(length));
}

// Pushes all captures and returns their number. With no captures the whole match is pushed
// instead, unless s is null: find passes null because it already returns the start and end.
int pushCaptures(const ScriptCall& call, MatchState& ms, const char* s, const char* e)
{
    const int levels = (ms.level == 0 && s) ? 1 : ms.level;
    if (!call.lua.lua_checkstack(call.state, levels + 2))
        ScriptCall::error("too many captures");
    for (int i = 0; i < levels; i++)
        pushOneCapture(call, ms, i, s, e);
    return levels;
}

// Turns a negative position into one counted from the end: with length 5, -1 becomes 5. One that
// reaches before the start becomes 0, as -10 does.
int64_t relativePosition(int64_t position, size_t length)
{
    if (position < 0)
        position += int64_t(length) + 1;
    return position >= 0 ? position : 0;
}

MatchState startState(const ScriptCall& call, std::string_view subject, std::string_view pattern)
{
    MatchState ms;
    ms.subjectStart = subject.data();
    ms.subjectEnd = subject.data() + subject.size();
    ms.patternEnd = pattern.data() + pattern.size();
    ms.sandbox = LuaSandbox::of(call.lua, call.state);
    return ms;
}

// Shared body of find and match. The start position is clamped to the subject, so one past the end
// still allows an empty match there. Either function returns a single nil when nothing matches.
int findAux(ScriptCall& call, bool find)
{
    const std::string_view subject = call.text(1);
    const std::string_view pattern = call.text(2);
    int64_t init = relativePosition(call.optionalInteger(3, 1), subject.size()) - 1;
    if (init < 0)
        init = 0;
    else if (size_t(init) > subject.size())
        init = int64_t(subject.size());
    // The fourth argument forces a plain search; otherwise the pattern must hold no special
    // character. An empty pattern is found at the start position, so from 1 it returns 1 and 0.
    if (find && (call.boolean(4) || pattern.find_first_of(std::string_view(kSpecials)) == std::string_view::npos)) {
        // A plain search.
        const size_t found = subject.find(pattern, size_t(init));
        if (found != std::string_view::npos) {
            call.pushInteger(int64_t(found) + 1);
            call.pushInteger(int64_t(found + pattern.size()));
            return 2;
        }
        call.pushNil();
        return 1;
    }
    MatchState ms = startState(call, subject, pattern);
    const char* p = pattern.data();
    // The '^' is handled here, not in match: it is skipped and limits the loop below to one
    // attempt.
    const bool anchor = !pattern.empty() && *p == '^';
    if (anchor)
        p++;
    const char* s1 = subject.data() + init;
    // The test comes after the attempt, so the end of the subject is tried as well, where a
    // pattern such as "x*" still matches empty text.
    do {
        ms.level = 0;
        ms.step();
        if (const char* res = match(ms, s1, p)) {
            if (find) {
                call.pushInteger(s1 - subject.data() + 1); // start
                call.pushInteger(res - subject.data());    // end
                return pushCaptures(call, ms, nullptr, nullptr) + 2;
            }
            return pushCaptures(call, ms, s1, res);
        }
    } while (s1++ < ms.subjectEnd && !anchor);
    call.pushNil();
    return 1;
}

int find(ScriptCall& call) { return findAux(call, true); }
int matchText(ScriptCall& call) { return findAux(call, false); }

constexpr int upvalue(int i) { return LUA_GLOBALSINDEX - i; }

// One step of the iterator. Subject, pattern and the offset to go on from are the closure's
// upvalues; returning no values ends the script's loop. A leading '^' is not skipped here, so it
// matches as a plain character.
int gmatchNext(ScriptCall& call)
{
    size_t subjectLength = 0, patternLength = 0;
    const char* subject = call.lua.lua_tolstring(call.state, upvalue(1), &subjectLength);
    const char* pattern = call.lua.lua_tolstring(call.state, upvalue(2), &patternLength);
    if (!subject || !pattern)
        return 0;
    MatchState ms = startState(call, {subject, subjectLength}, {pattern, patternLength});
    const int64_t position = call.lua.lua_tointeger(call.state, upvalue(3));
    if (position < 0 || position > int64_t(subjectLength))
        return 0; // past the end (after an empty match at the end)
    // The end is included for the sake of empty matches.
    for (const char* src = subject + position; src <= ms.subjectEnd; src++) {
        ms.level = 0;
        ms.step();
        if (const char* e = match(ms, src, pattern)) {
            int64_t next = e - subject;
            // Without this an empty match would repeat for ever. With "x*" on "ab" the stored
            // offsets are 1, 2 and 3, and 3 is past the end, which stops the next call.
            if (e == src)
                next++; // an empty match: go on at least one position
            call.pushInteger(next);
            // Stored before the captures are pushed, since lua_replace takes the value from the
            // top of the stack.
            call.lua.lua_replace(call.state, upvalue(3));
            return pushCaptures(call, ms, src, e);
        }
    }
    return 0;
}

// Reads both texts up front, so that a bad argument is reported by this call and not by the first
// step of the loop.
int gmatch(ScriptCall& call)
{
    call.text(1);
    call.text(2);
    if (!call.lua.lua_checkstack(call.state, 3))
        ScriptCall::error("stack overflow");
    // Drops extra arguments, so that the closure takes exactly subject, pattern and offset 0 as
    // upvalues 1 to 3.
    call.lua.lua_settop(call.state, 2);
    call.lua.lua_pushinteger(call.state, 0);
    call.lua.lua_pushcclosure(call.state, &scriptTrampoline<"gmatch", gmatchNext>, 3);
    return 1;
}

// t[key] with the table's metamethods, and a replacement function's call, each in a
// protected call: an error there becomes this function's error after its own objects are gone.
int indexTable(lua_State* state)
{
    // Lua calls this function directly, with no ScriptCall to hand, so the module comes from the
    // context.
    const LuaModule* lua = ScriptContext::currentModule();
    if (lua)
        lua->lua_gettable(state, 1);
    return 1;
}

// Expects the function and its arguments on top of the stack and leaves one result in their place.
void protectedCall(const ScriptCall& call, MatchState& ms, int arguments)
{
    LuaSandbox::LuaCall allowed(ms.sandbox);
    if (call.lua.lua_pcall(call.state, arguments, 1, 0) == 0)
        return;
    const char* text = call.lua.lua_tolstring(call.state, -1, nullptr);
    // Copied before the pop, after which Lua is free to collect the string. A value that is not
    // text gets the fixed message.
    std::string message = text ? text : "error in replacement function";
    call.lua.pop(call.state, 1);
    throw ScriptError(message);
}

// Appends the replacement for the match from s to e. A string is expanded, a function is called
// with the captures, and a table is looked up with the first capture or the whole match.
void appendReplacement(const ScriptCall& call, MatchState& ms, std::string& out, const char* s, const char* e)
{
    const int type = call.type(3);
    if (type == LUA_TNUMBER || type == LUA_TSTRING) {
        size_t length = 0;
        const char* replacement = call.lua.lua_tolstring(call.state, 3, &length);
        for (size_t i = 0; i < length; i++) {
            if (replacement[i] != kEscape) {
                out += replacement[i];
                continue;
            }
            i++; // skip the escape
            // A lone '%' at the end of the replacement adds nothing.
            if (i >= length)
                break;
            // An escaped character that is not a digit stands for itself, so "%%" gives one '%'.
            if (!std::isdigit(static_cast<unsigned char>(replacement[i]))) {
                out += replacement[i];
            } else if (replacement[i] == '0') {
                ms.admit(out.size() + size_t(e - s));
                out.append(s, size_t(e - s));
            } else {
                // The capture goes through the Lua stack so that a position capture is turned into
                // its digits; its text is copied before the pop.
                pushOneCapture(call, ms, replacement[i] - '1', s, e);
                size_t captured = 0;
                const char* text = call.lua.lua_tolstring(call.state, -1, &captured);
                ms.admit(out.size() + captured);
                out.append(text, captured);
                call.lua.pop(call.state, 1);
            }
        }
        return;
    }
    if (!call.lua.lua_checkstack(call.state, kMaxCaptures + 3))
        ScriptCall::error("stack overflow");
    if (type == LUA_TFUNCTION) {
        call.lua.lua_pushvalue(call.state, 3);
        const int n = pushCaptures(call, ms, s, e);
        protectedCall(call, ms, n);
    } else { // a table
        // The order matters to indexTable: the table becomes its argument 1 and the key lies on
        // top, where lua_gettable expects it.
        call.lua.lua_pushcclosure(call.state, &indexTable, 0);
        call.lua.lua_pushvalue(call.state, 3);
        pushOneCapture(call, ms, 0, s, e);
        protectedCall(call, ms, 2);
    }
    // A result of nil or false keeps the matched text. Numbers pass as strings in the next test;
    // any other type is an error.
    if (!call.lua.lua_toboolean(call.state, -1)) {
        ms.admit(out.size() + size_t(e - s));
        out.append(s, size_t(e - s)); // keep the original text
    } else if (!call.lua.lua_isstring(call.state, -1)) {
        const int valueType = call.type(-1);
        call.lua.pop(call.state, 1);
        ScriptCall::error("invalid replacement value (a %s)", ScriptCall::typeName(valueType));
    } else {
        size_t length = 0;
        const char* text = call.lua.lua_tolstring(call.state, -1, &length);
        ms.admit(out.size() + length);
        out.append(text, length);
    }
    call.lua.pop(call.state, 1);
}

// Copies the subject into out, replacing matches on the way, and returns the new text and the
// number of matches. A maximum of 0 or less skips the loop, so the subject comes back unchanged
// with 0.
int gsub(ScriptCall& call)
{
    const std::string_view subject = call.text(1);
    const std::string_view pattern = call.text(2);
    const int type = call.type(3);
    if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TFUNCTION && type != LUA_TTABLE)
        call.argumentError(3, "string/function/table");
    // One more than the length is the most that can match, since an empty pattern also matches at
    // the end: on "hi" with "-" it gives "-h-i-" and 3.
    const int64_t maximum = call.optionalInteger(4, int64_t(subject.size()) + 1);
    MatchState ms = startState(call, subject, pattern);
    const char* p = pattern.data();
    const bool anchor = !pattern.empty() && *p == '^';
    if (anchor)
        p++;
    const char* src = subject.data();
    std::string out;
    int64_t n = 0;
    while (n < maximum) {
        ms.level = 0;
        ms.step();
        const char* e = match(ms, src, p);
        if (e) {
            n++;
            appendReplacement(call, ms, out, src, e);
        }
        // After a non-empty match the search resumes at its end. Otherwise one character is
        // copied, so that an empty match cannot repeat at the same place. For "%w*" on "abc" there
        // are two matches, the word and the empty text at the end.
        if (e && e > src)
            src = e;
        else if (src < ms.subjectEnd)
            out += *src++;
        else
            break;
        if (anchor)
            break;
    }
    // Whatever lies beyond the last attempt is copied as it is, after the budget test for the
    // final size.
    ms.admit(out.size() + size_t(ms.subjectEnd - src));
    out.append(src, size_t(ms.subjectEnd - src));
    pushText(call, out.data(), out.size());
    call.pushInteger(n);
    return 2;
}

} // namespace

// Replaces four entries of the state's string table and leaves its others alone. The library has
// to be loaded before this runs: without a table of that name nothing is installed.
void install(const LuaModule& lua, Lua::lua_State* state)
{
    static const ScriptFunction functions[] = {
        scriptFunction<"find", find>(),
        scriptFunction<"match", matchText>(),
        scriptFunction<"gmatch", gmatch>(),
        scriptFunction<"gsub", gsub>(),
    };
    lua.getGlobal(state, "string");
    if (lua.isTable(state, -1)) {
        for (const ScriptFunction& function : functions) {
            // The new closure lies on top with the table just below it, hence index -2; setting
            // the field pops the closure again.
            lua.lua_pushcclosure(state, function.function, 0);
            lua.lua_setfield(state, -2, function.name);
        }
    }
    // Removes the value fetched above, whether or not it was a table.
    lua.pop(state, 1);
}

} // namespace Plugin::ScriptPatterns
