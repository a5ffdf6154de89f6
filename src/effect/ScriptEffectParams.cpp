// The header directives of a script effect: the lines that declare its items, its menu
// label, its information text and its engine.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemString.h"
#include "effect/EffectItemText.h"
#include "effect/ScriptEffect.h"
#include "effect/ScriptFileParser.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

namespace {

using Reader = ScriptFileParser::FieldReader;

// The conversions of header fields: a valid beginning is enough, no digits at all or a
// value out of range fail with the texts scripts have always shown.
double toDouble(const std::string& field, double fallback)
{
    // FieldReader::next returns an empty string once the line has run out, so a field the script
    // leaves out lands here. That is how "--track0:Size,0,100" gets a default value of 0 and a
    // step of 0.1 without failing.
    if (field.empty())
        return fallback;
    // strtod sets errno on a range error but does not clear it on success. Without this reset, an
    // ERANGE left by some earlier call would make a good number fail below.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    // An end pointer that has not moved means no number was read: "px" throws here, while "12px"
    // passes and yields 12.
    if (end == field.c_str())
        throw std::invalid_argument("invalid stod argument");
    if (errno == ERANGE)
        throw std::out_of_range("stod argument out of range");
    return value;
}

// Base 10 serves flags, sizes and choice values; makeColor passes 16. An empty field gives 0,
// which the check directives turn into "off".
int32_t toInt(const std::string& field, int base = 10)
{
    if (field.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, base);
    if (end == field.c_str())
        throw std::invalid_argument("invalid stoi argument");
    // The width of long depends on the platform. Where it has 64 bits, the INT32 comparisons
    // reject 3000000000; where it has 32, strtol reports ERANGE for it. Both tests are needed for
    // the cast below to keep the value.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        throw std::out_of_range("stoi argument out of range");
    return int32_t(value);
}

std::u16string wide(std::string_view text) { return System::Utf8ToWide(text); }

// "--value" and the untagged "--dialog" and "--param" entries: a quoted string, a table
// between braces, or a Lua expression.
std::unique_ptr<EffectItem> makeValueItem(const std::u16string& label, const std::string& value)
{
    // The item kind records which of the three forms was written, since the outer quotes or braces
    // are cut off: "{1,2}" is stored as "1,2" with kItemScriptTable. The size test keeps a lone
    // quote or brace from counting as both ends; such a text falls through to the expression form.
    const std::u16string text = wide(value);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return std::make_unique<EffectItemString>(nullptr, label, text.substr(1, text.size() - 2), kItemString);
    if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}')
        return std::make_unique<EffectItemString>(nullptr, label, text.substr(1, text.size() - 2), kItemScriptTable);
    return std::make_unique<EffectItemString>(nullptr, label, text, kItemScriptValue);
}

// Serves "--color", where the colour may be left open, and the "/col" entries of "--dialog", where
// it may not. With optional false an empty value goes through toInt and becomes 0, and "nil"
// throws because it holds no hex digits.
std::unique_ptr<EffectItem> makeColor(const std::u16string& label, const std::string& value, bool optional)
{
    if (optional && (value.empty() || value == "nil")) {
        auto item = std::make_unique<EffectItemColor>(nullptr, label, 0, kItemColorOptional);
        item->unspecified = true;
        return item;
    }
    const std::string digits = value.starts_with("0x") || value.starts_with("0X") ? value.substr(2) : value;
    // The digits are read as hex with or without the prefix: "0xff8000" and "ff8000" both give
    // 0xFF8000. The mask below keeps the low 24 bits, so "1ff8000" ends as the same colour.
    const uint32_t rgb = uint32_t(toInt(digits, 16));
    auto item = std::make_unique<EffectItemColor>(nullptr, label, rgb & 0xFFFFFF, kItemColor);
    item->unspecified = false;
    return item;
}

// Removes one outer pair of double quotes and leaves other text as it is. The "/col" and "/fig"
// entries of a dialog use it, so their values may be written with or without quotes.
std::string unquote(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

struct Directive {
    const char* word;
    int code;
};

enum : int {
    kTrack, kCheck, kColor, kFile, kFont, kFigure, kValue, kText, kSelect, kDialog, kParam, kData, kScript,
    kLabel, kInformation, kBlock
};

// Words are matched as prefixes of the line, so "--track0" finds "--track". No word here is the
// beginning of another, which makes their order free; a new word that extends an existing one
// would have to stand before it.
constexpr Directive kDirectives[] = {{"--track", kTrack}, {"--check", kCheck}, {"--color", kColor},
    {"--file", kFile}, {"--font", kFont}, {"--figure", kFigure}, {"--value", kValue}, {"--text", kText},
    {"--select", kSelect}, {"--dialog", kDialog}, {"--param", kParam}, {"--data", kData}, {"--script", kScript},
    {"--label", kLabel}, {"--information", kInformation}, {"--[[", kBlock}};

} // namespace

// Walks the text line by line, finds the directive a line starts with, cuts the rest into fields
// with FieldReader and passes the finished item to declare. Lines without a known directive are
// passed over, so declarations are found anywhere in the text, not just at its top. The engine is
// settled last, because a "--script" line may appear at any point.
void ScriptEffect::makeScriptParams(std::u16string* label, const std::optional<std::string>& engineKey)
{
    if (!resource)
        createCommonResource();
    CommonResource& r = *resource;
    bool engineChosen = false;
    // Adds one item in three places: a clone in declared, the item itself on this instance, and
    // its key with a plain pointer in declarations. The clone is taken before the item is handed
    // over, so it holds the values as declared. declared and declarations grow together, so the
    // same index means the same item in both.
    auto declare = [&](std::string key, std::unique_ptr<EffectItem> item) {
        // The pointer has to be taken before the move below empties the unique_ptr.
        EffectItem* raw = item.get();
        r.declared.push_back(item->clone());
        addScriptItem(key, std::move(item));
        r.declarations.emplace_back(std::move(key), raw);
    };
    // This is a view into the resource's text, and the lines and readers below are views into it
    // in turn, so the text must not change while the loop runs.
    const std::string_view all = r.text;
    try {
        for (size_t position = 0; position < all.size();) {
            const size_t end = all.find_first_of("\r\n", position);
            const size_t lineEnd = end == std::string_view::npos ? all.size() : end;
            // A "\r\n" pair counts as one line end and a lone "\r" or "\n" as one too. At the last
            // character compare sees a single character, so the test fails and one is skipped.
            const size_t next = end == std::string_view::npos ? all.size()
                                                              : end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            const std::string_view line = all.substr(position, lineEnd - position);
            const size_t lineStart = position;
            // The position moves on before the directive is handled, so that "--[[" can set it
            // again further down and jump over a whole block.
            position = next;
            if (!line.starts_with("--"))
                continue;
            const Directive* directive = nullptr;
            for (const Directive& d : kDirectives)
                if (line.starts_with(d.word)) {
                    directive = &d;
                    break;
                }
            if (!directive)
                continue;
            const size_t wordEnd = std::char_traits<char>::length(directive->word);
            // The name: after "@" when one follows the word, else the word itself without "--".
            const bool at = wordEnd < line.size() && line[wordEnd] == '@';
            // For "--track@size:Size" the name is "size"; for "--track0:Size" it starts after the
            // two dashes and is "track0". It ends at a colon or a control character. The unsigned
            // cast keeps UTF-8 bytes from 0x80 up from comparing as negative and ending the name
            // early.
            size_t nameEnd = at ? wordEnd + 1 : 2;
            while (nameEnd < line.size() && line[nameEnd] != ':' && static_cast<unsigned char>(line[nameEnd]) >= 0x20)
                ++nameEnd;
            const std::string name(line.substr(at ? wordEnd + 1 : 2, nameEnd - (at ? wordEnd + 1 : 2)));
            // Without a colon the reader starts where the name stopped, at the line's end or a
            // control character, so its fields come back empty and the directive works with its
            // defaults.
            Reader fields(line, nameEnd < line.size() && line[nameEnd] == ':' ? nameEnd + 1 : nameEnd);
            const std::string localKey = "@local " + name;
            switch (directive->code) {
            // The line gives label, minimum, maximum, default, step, while the item takes the
            // default first: "--track0:Size,0,100,50,1" makes a range of 0 to 100 starting at 50.
            // The fields are read in separate statements because the evaluation order of function
            // arguments is not fixed, and the reader moves with each call.
            case kTrack: {
                const std::u16string itemLabel = wide(fields.next(','));
                const double minimum = toDouble(fields.next(','), 0);
                const double maximum = toDouble(fields.next(','), 0);
                const double fallback = toDouble(fields.next(','), 0);
                const double step = toDouble(fields.next(','), double(0.1f));
                declare(at ? localKey : name,
                    std::make_unique<EffectItemNumber>(nullptr, itemLabel, fallback, minimum, maximum, step));
                break;
            }
            case kCheck: {
                const std::u16string itemLabel = wide(fields.next(','));
                const std::string value = fields.next(',');
                // The plain form uses the bare name as its key. With "@", the way the value is
                // written picks the item type: "true" or "false" makes an EffectItemCheck, a
                // number or an empty field an EffectItemCheckInteger. Other words make toInt
                // throw.
                if (!at)
                    declare(name, std::make_unique<EffectItemCheck>(nullptr, itemLabel, toInt(value) != 0));
                else if (value == "true" || value == "false")
                    declare(localKey, std::make_unique<EffectItemCheck>(nullptr, itemLabel, value == "true"));
                else
                    declare(localKey, std::make_unique<EffectItemCheckInteger>(nullptr, itemLabel, toInt(value) != 0));
                break;
            }
            case kColor: {
                const std::string first = fields.next(',');
                const std::string second = fields.next(',');
                // With one field, that field is the colour and the label is the built-in one:
                // "--color:0xffffff" has no label of its own. With two, the first is the label and
                // the second the colour.
                const bool single = second.empty();
                declare(localKey, makeColor(single ? u"色" : wide(first), single ? first : second, true));
                break;
            }
            case kFile: {
                std::u16string itemLabel = wide(fields.next(','));
                if (itemLabel.empty())
                    itemLabel = u"ファイル";
                declare(localKey,
                    std::make_unique<EffectItemFile>(nullptr, itemLabel, &System::FileName::anyFileFilter()));
                break;
            }
            case kFont: {
                const std::u16string itemLabel = wide(fields.next(','));
                const std::u16string fallback = wide(fields.next(','));
                // A null pointer, not an empty string, stands for a font the script did not name.
                declare(localKey, std::make_unique<EffectItemFontSelect>(nullptr, itemLabel,
                                      fallback.empty() ? nullptr : fallback.c_str()));
                break;
            }
            case kFigure: {
                const std::u16string itemLabel = wide(fields.next(','));
                const std::u16string fallback = wide(fields.next(','));
                declare(localKey, std::make_unique<EffectItemFigureSelect>(nullptr, itemLabel,
                                      fallback.empty() ? nullptr : fallback.c_str(), kItemScriptFigure));
                break;
            }
            case kValue: {
                const std::u16string itemLabel = wide(fields.next(','));
                declare(localKey, makeValueItem(itemLabel, fields.next(';')));
                break;
            }
            case kText: {
                const std::u16string itemLabel = wide(fields.next(','));
                std::string text = fields.next(';');
                // Turns the two characters backslash and n into a real line break, since a
                // directive has to fit on one line. The step after the replacement continues the
                // search behind the inserted break.
                for (size_t i = 0; (i = text.find("\\n", i)) != std::string::npos;)
                    text.replace(i, 2, "\n"), ++i;
                declare(localKey, std::make_unique<EffectItemText>(nullptr, itemLabel, wide(text)));
                break;
            }
            case kSelect: {
                const std::string first = fields.next(',');
                // The default value is written behind the label: "--select@mode:Mode=1,A=0,B=1"
                // gives the label "Mode", the default 1 and the choices A (0) and B (1). Without
                // "=" the whole field is the label and the default is 0.
                const std::vector<std::string> head = System::splitText(first, '=');
                const std::u16string itemLabel = wide(head.size() == 2 ? head[0] : first);
                int32_t fallback = head.size() == 2 ? toInt(head[1]) : 0;
                std::vector<std::pair<std::u16string, int32_t>> choices;
                // Reading stops at the first field that is empty or does not split into exactly a
                // name and a number; the choices before it are kept.
                while (!fields.atEnd()) {
                    const std::string choice = fields.next(',');
                    if (choice.empty())
                        break;
                    const std::vector<std::string> parts = System::splitText(choice, '=');
                    if (parts.size() != 2)
                        break;
                    choices.emplace_back(wide(parts[0]), toInt(parts[1]));
                }
                // The list refers to its names; they live as long as the list.
                auto names = std::make_shared<std::vector<std::u16string>>();
                names->reserve(choices.size());
                for (const auto& choice : choices)
                    names->push_back(choice.first);
                // The deleter holds a copy of the names pointer, which ties the two lifetimes
                // together: the strings are still there while the list is being deleted.
                auto list = std::shared_ptr<EffectItemSelect::SharedList>(
                    new EffectItemSelect::SharedList(), [names](EffectItemSelect::SharedList* p) { delete p; });
                // The pointers are taken in a second pass, once names is complete. Had the vector
                // grown after a c_str() call, its strings could have moved and left the list with
                // dead pointers.
                for (size_t i = 0; i < choices.size(); ++i)
                    list->add(choices[i].second, (*names)[i].c_str());
                // A default that is not among the choices, such as 5 for A=0 and B=1, is replaced
                // so that the item starts on an entry of the list.
                if (!list->containsValue(fallback))
                    fallback = list->firstValue();
                declare(localKey, std::make_unique<EffectItemSelect>(nullptr, itemLabel, fallback,
                                      std::shared_ptr<const EffectItemSelect::SharedList>(list)));
                break;
            }
            case kDialog: {
                const std::string_view rest = Reader::afterColon(line);
                // The entries begin after the first colon of the line. The reader wants an index,
                // so the offset is taken between two views of the same text; an empty rest may
                // hold a null pointer and is mapped to the line's end instead.
                Reader rows(line, rest.empty() ? line.size() : size_t(rest.data() - line.data()));
                // Entries have the form "label,variable=value;". The loop ends at the line's end
                // or at an entry whose label or variable is empty; the rest of the line is then
                // ignored.
                while (!rows.atEnd()) {
                    const std::string first = rows.next(',');
                    if (first.empty())
                        break;
                    // The last four characters of the label choose the item: "Glow/chk" has the
                    // tag "/chk" and the label "Glow". Other labels are kept whole and go to
                    // makeValueItem.
                    const std::string tag = first.size() >= 4 ? first.substr(first.size() - 4) : std::string();
                    std::string variable = rows.name();
                    if (variable.empty())
                        break;
                    // The entry may be written as a Lua local, so "local a=1" declares the
                    // variable a.
                    if (variable.starts_with("local "))
                        variable.erase(0, 6);
                    const std::string value = rows.next(';');
                    const std::u16string bare = wide(first.substr(0, first.size() >= 4 ? first.size() - 4 : 0));
                    // Tagged entries get "@" before the variable in their key, and untagged ones
                    // the variable alone. Keys of the other directives begin with "@local ", so
                    // the form of a key shows how the item was declared.
                    if (tag == "/chk")
                        declare("@" + variable, std::make_unique<EffectItemCheckInteger>(nullptr, bare, toInt(value) != 0));
                    else if (tag == "/col")
                        declare("@" + variable, makeColor(bare, unquote(value), false));
                    else if (tag == "/fig") {
                        const std::u16string figure = wide(unquote(value));
                        declare("@" + variable, std::make_unique<EffectItemFigureSelect>(nullptr, bare,
                                                    figure.empty() ? nullptr : figure.c_str(), kItemScriptFigure));
                    } else
                        declare(variable, makeValueItem(wide(first), value));
                }
                break;
            }
            case kParam: {
                const std::string_view rest = Reader::afterColon(line);
                Reader entries(line, rest.empty() ? line.size() : size_t(rest.data() - line.data()));
                while (!entries.atEnd()) {
                    const std::string variable = entries.name();
                    if (variable.empty())
                        break;
                    // These entries carry no label, so the variable's name is shown instead:
                    // "--param:a=1;b=2" declares two items, labelled a and b.
                    declare(variable, makeValueItem(wide(variable), entries.next(';')));
                }
                break;
            }
            case kData: {
                const int32_t size = toInt(fields.next(','));
                // Sizes from 1 to 1024 are accepted. A larger one throws and ends the reading of
                // the header, while zero or less just declares nothing.
                if (size > 1024)
                    throw std::invalid_argument("invalid data size");
                if (size >= 1)
                    declare("data." + name, std::make_unique<EffectItemData>(nullptr, wide("data." + name), size));
                break;
            }
            case kScript: {
                const std::string key(Reader::afterColon(line));
                // Calling an empty std::function would throw with a less telling message, so the
                // case is named here.
                if (!engine().find)
                    throw std::runtime_error("no script engine");
                r.engine = engine().find(key);
                // Set after find has returned: if it throws, the flag stays false and the engine
                // of the file's kind is chosen at the end. With several "--script" lines the last
                // one wins.
                engineChosen = true;
                break;
            }
            case kLabel:
                if (label)
                    *label = wide(Reader::afterColon(line));
                break;
            case kInformation:
                r.information = wide(Reader::afterColon(line));
                break;
            case kBlock: {
                // Skipped from the start of this line to the next "]]"; without one only this
                // line goes.
                const size_t close = all.find("]]", lineStart + 4);
                if (close != std::string_view::npos) {
                    const size_t after = all.find_first_of("\r\n", close);
                    position = after == std::string_view::npos
                        ? all.size()
                        : after + (all.compare(after, 2, "\r\n") == 0 ? 2 : 1);
                }
                break;
            }
            }
        }
    } catch (const std::exception& e) {
        // One bad field ends the reading here. Items, label and information from the lines before
        // it stay, and those after it are not declared; the engine is still chosen below.
        System::Log::warnWide("Effect::ScriptEffect::makeScriptParams",
            System::formatText("script params load faild [%s]\n%s", System::WideToUtf8(r.name).c_str(), e.what()));
    }
    // No "--script" line took effect, so the engine comes from the key of the file's kind. When
    // this fails too, the resource keeps the engine value it had.
    if (!engineChosen && engine().find) {
        try {
            r.engine = engine().find(engineKey);
        } catch (const std::exception& e) {
            System::Log::warn("Effect::ScriptEffect::makeScriptParams", "%s", e.what());
        }
    }
}

} // namespace Effect
