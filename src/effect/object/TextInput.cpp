/*
 * Turns the text item into a picture, or into one separately filtered and drawn picture per
 * character. Both ways start in prepareTextDraw, which runs the script blocks embedded in the text
 * and gathers the item values for Media::TextDraw; inputVideo then draws one image, optionally
 * scrolled, or hands over to drawCharacterObjects. The same preparation without a section serves
 * fitObjectLength, which sets the object's length to the time the text takes. Editing requests
 * arrive in onRequest. The script runner is shared by the whole process and the display-name cache
 * belongs to the object, each behind its own mutex.
 */
#include "effect/object/TextInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "undo/UpdateFlags.h"
#include "effect/ChoiceLists.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/ScriptTimeScope.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "system/EventPost.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"テキスト";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"サイズ", 40, 1, 1000, 0.01),
        Items::number(u"字間", 0, -500, 500, 0.01),
        Items::number(u"行間", 0, -500, 500, 0.01),
        Items::notifying(Items::number(u"表示速度", 0, 0, 100, 0.01)),
        Items::font(u"フォント"),
        Items::color(u"文字色", 0xffffff),
        Items::color(u"影・縁色", 0x000000),
        Items::selectButton(u"文字装飾", &ChoiceLists::textDecoration(), 0, 0.0f, 0.4f),
        Items::selectButton(u"文字揃え", &ChoiceLists::textAlignment(), 0, 0.4f, 0.8f),
        Items::checkButton(u"B", false, 0.8f, 0.9f),
        Items::checkButton(u"I", false, 0.9f, 1.0f),
        Items::notifying(Items::text(u"テキスト")),
        Items::notifying(Items::check(u"文字毎に個別オブジェクト", false)),
        Items::check(u"自動スクロール", false),
        Items::check(u"移動座標上に表示", false),
        Items::notifying(Items::check(u"オブジェクトの長さを自動調節", false)),
    };
    return table;
}

// Item positions in the table above.
enum Item : size_t {
    // The values count up from 0 in step with the rows: a row inserted without its name at the
    // same place here shifts each lookup behind it to the wrong item.
    kSize,
    kLetterSpacing,
    kLineSpacing,
    kSpeed,
    kFont,
    kFillColor,
    kEdgeColor,
    kDecoration,
    kAlignment,
    kBold,
    kItalic,
    kText,
    kPerCharacter,
    kAutoScroll,
    kOnPath,
    kFitLength,
};

// Indexed by the choice id of "文字揃え".
constexpr TextInput::Alignment kAlignments[] = {
    {-0.5f, -0.5f, 0.0f, false}, // 左寄せ[上]
    {0.0f, -0.5f, 0.5f, false},  // 中央揃え[上]
    {0.5f, -0.5f, 1.0f, false},  // 右寄せ[上]
    {-0.5f, 0.0f, 0.0f, false},  // 左寄せ[中]
    {0.0f, 0.0f, 0.5f, false},   // 中央揃え[中]
    {0.5f, 0.0f, 1.0f, false},   // 右寄せ[中]
    {-0.5f, 0.5f, 0.0f, false},  // 左寄せ[下]
    {0.0f, 0.5f, 0.5f, false},   // 中央揃え[下]
    {0.5f, 0.5f, 1.0f, false},   // 右寄せ[下]
    {0.5f, -0.5f, 0.0f, true},   // 縦書 上寄[右]
    {0.5f, 0.0f, 0.5f, true},    // 縦書 中央[右]
    {0.5f, 0.5f, 1.0f, true},    // 縦書 下寄[右]
    {0.0f, -0.5f, 0.0f, true},   // 縦書 上寄[中]
    {0.0f, 0.0f, 0.5f, true},    // 縦書 中央[中]
    {0.0f, 0.5f, 1.0f, true},    // 縦書 下寄[中]
    {-0.5f, -0.5f, 0.0f, true},  // 縦書 上寄[左]
    {-0.5f, 0.0f, 0.5f, true},   // 縦書 中央[左]
    {-0.5f, 0.5f, 1.0f, true},   // 縦書 下寄[左]
};

// Indexed by the choice id of "文字装飾".
constexpr TextInput::Decoration kDecorations[] = {
    {0.0f, 0.0f, true},    // 標準文字
    {0.0f, 1.0f, true},    // 影付き文字
    {0.0f, 0.5f, true},    // 影付き文字(薄)
    {0.15f, 0.0f, true},   // 縁取り文字
    {0.075f, 0.0f, true},  // 縁取り文字(細)
    {0.225f, 0.0f, true},  // 縁取り文字(太)
    {0.075f, 0.0f, false}, // 縁取り文字(角)
};

// Built on first use, so it can be set during start-up whatever the order of static
// initialisation. It starts empty, and both users take runnerMutex() around it.
TextInput::ScriptRunner& scriptRunner()
{
    static TextInput::ScriptRunner runner;
    return runner;
}
std::mutex& runnerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The item's colour as the section shows it (without one, the item's own).
Platform::DrawColor drawColor(const EffectItemColor& item, const Render::RenderSection* section)
{
    const auto c = section ? item.toColorF(*section) : item.toColorF();
    return {c[0], c[1], c[2], c[3]};
}

// Seconds since the object's start at the section's frame, as the text timing keeps it.
double elapsedSeconds(const Render::RenderSection& section)
{
    // A rate is the fraction videoRate / videoScale. At 30000 / 1001, frame 45 of the object gives
    // 45 * 1001 / 30000 = 1.5015 seconds.
    const Edit::Scene& scene = *section.scene;
    return double(float(double(section.frame - section.start) * scene.videoScale / scene.videoRate));
}

// Rounds up so that a partly covered last pixel is kept: 10.2 gives 11. Zero, a negative extent
// and NaN all give 0, which callers take as nothing to draw.
int32_t ceilSide(float extent)
{
    return extent > 0.0f ? int32_t(std::ceil(extent)) : 0;
}

} // namespace

TextInput::TextInput()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
    // Sets which items are shown from the default values, before any change has been made.
    updateItemStates();
}

const EffectKind TextInput::kind{5, kName, &registerBuiltin<TextInput>};

// A choice outside the table, negative or too large, falls back to the first row, so a stored
// value can never index past the end.
const TextInput::Alignment& TextInput::alignmentOf(int32_t choice)
{
    return choice >= 0 && size_t(choice) < std::size(kAlignments) ? kAlignments[choice] : kAlignments[0];
}

const TextInput::Decoration& TextInput::decorationOf(int32_t choice)
{
    return choice >= 0 && size_t(choice) < std::size(kDecorations) ? kDecorations[choice] : kDecorations[0];
}

void TextInput::setScriptRunner(ScriptRunner runner)
{
    std::lock_guard lock(runnerMutex());
    scriptRunner() = std::move(runner);
}

// ---- Script blocks

std::optional<TextInput::Block> TextInput::findBlock(std::u16string_view text, size_t from)
{
    size_t i = from;
    while (i + 1 < text.size()) {
        const size_t open = text.find(u"<?", i);
        if (open == std::u16string_view::npos)
            return std::nullopt;
        // The first "?>" after the opening closes it; a NUL before it leaves this opening
        // and every one up to the NUL unmatched, so the scan goes on behind the NUL.
        for (size_t j = open + 2; j < text.size(); ++j) {
            if (text[j] == u'\0') {
                i = j + 1;
                goto next;
            }
            if (text[j] == u'?' && j + 1 < text.size() && text[j + 1] == u'>')
                return Block{open, j + 2};
        }
        // No closing mark and no NUL up to the end of the text, so no later opening can be closed
        // either.
        return std::nullopt;
    next:;
    }
    return std::nullopt;
}

std::u16string TextInput::expandBlocks(std::u16string_view text,
    const std::function<std::u16string(std::u16string_view script)>& run)
{
    // Blocks are looked up in the original text, not in the expanded one, so a block that a script
    // prints is not run as a script itself.
    auto block = findBlock(text, 0);
    if (!block)
        return std::u16string(text);
    std::u16string expanded(text);
    // Each block of the source runs in order, even when an identical one has already replaced its
    // copies. With "<?a?>-<?a?>" the script runs twice: if the first run prints 1, the text
    // becomes "1-1" and the output of the second run is dropped.
    for (; block; block = findBlock(text, block->end)) {
        const std::u16string printed = run(block->script(text));
        // Every copy of the block takes the output of this run; a later identical block
        // finds nothing left to replace.
        const std::u16string_view whole = text.substr(block->begin, block->end - block->begin);
        std::u16string replaced;
        size_t at = 0;
        // The search resumes behind the copy just replaced and the output goes to a separate
        // string, so printed text that contains the block itself cannot make this loop endless.
        for (size_t found; (found = expanded.find(whole, at)) != std::u16string::npos; at = found + whole.size()) {
            replaced.append(expanded, at, found - at);
            replaced += printed;
        }
        replaced.append(expanded, at, std::u16string::npos);
        expanded = std::move(replaced);
    }
    return expanded;
}

// Gives the output of one block. A std::exception is logged and the block becomes empty text, so a
// failing script costs its own output and not the rest of the text.
std::u16string TextInput::expandScript(Render::RenderSection* section, std::u16string_view block)
{
    try {
        std::u16string script(block);
        // The short form prints an expression: "=1+2" becomes "mes(1+2)".
        if (!script.empty() && script.front() == u'=')
            script = u"mes(" + script.substr(1) + u")";
        // Copied under the lock and called outside it, so that a long script does not hold up
        // setScriptRunner, and a script that reaches this function again does not deadlock on the
        // mutex.
        ScriptRunner runner;
        {
            std::lock_guard lock(runnerMutex());
            runner = scriptRunner();
        }
        if (!runner)
            throw System::Exception::make("Plugin::ScriptService::findScriptPlugin", "not found script plugin.",
                "luaJIT");
        return runner(*this, section, System::WideToUtf8(script));
    } catch (const std::exception& e) {
        System::Log::warn("Effect::TextInput::expandScript", "script exception: %s", e.what());
    }
    return {};
}

// ---- Drawing

Media::TextDraw::Parameters TextInput::prepareTextDraw(Render::RenderSection* section, const Alignment& alignment,
    const Decoration& decoration)
{
    // With a null section the colours and numbers come from the items themselves and the time is
    // 0; fitObjectLength uses this to measure the text outside any frame.
    Media::TextDraw::Parameters p;
    p.text = expandBlocks(table.text(kText).text,
        [&](std::u16string_view script) { return expandScript(section, script); });

    p.fillColor = drawColor(table.color(kFillColor), section);
    // Choice 0 is the plain style, for which the edge takes the fill colour.
    p.edgeColor = table.select(kDecoration).value != 0 ? drawColor(table.color(kEdgeColor), section) : p.fillColor;

    auto number = [&](size_t i) {
        return section ? table.number(i).getCurrentValue(*section) : table.number(i).value(0);
    };
    p.displaySpeed = number(kSpeed);
    p.lineSpacing = float(number(kLineSpacing));
    p.letterSpacing = float(number(kLetterSpacing));
    p.currentTime = section ? elapsedSeconds(*section) : 0.0;
    p.size = float(number(kSize));

    p.font = table.get<EffectItemFontSelect>(kFont).fontName();
    p.edgeRatio = decoration.edge;
    p.shadowAlpha = decoration.shadow;
    p.roundEdges = decoration.rounded;
    p.bold = table.check(kBold).value;
    p.italic = table.check(kItalic).value;
    p.vertical = alignment.vertical;
    p.alignment = alignment.lineAlignment;
    return p;
}

void TextInput::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    // Leaving early with no image means that there is nothing to show: the text is empty, has no
    // size or has scrolled away.
    out.reset();
    if (table.text(kText).text.empty())
        return;
    const Alignment& alignment = alignmentOf(table.select(kAlignment).value);
    Media::TextDraw text(prepareTextDraw(&section, alignment, decorationOf(table.select(kDecoration).value)));
    // Runs without a target ahead of both drawing paths, which then read the margins, sizes and
    // character count from the same object.
    text.drawLines(nullptr);
    if (table.check(kPerCharacter).value) {
        drawCharacterObjects(section, text, alignment);
        return;
    }
    int32_t width = ceilSide(text.marginLeft + text.width + text.marginRight);
    int32_t height = ceilSide(text.marginTop + text.height + text.marginBottom);
    if (width <= 0 || height <= 0)
        return;
    auto image = std::make_unique<Media::ResourceBuffer>(uint32_t(width), uint32_t(height));
    // A text beyond the largest image is cut at its side; the centre follows what is kept.
    width = int32_t(image->getWidth());
    // Read back from the image, since it may be smaller than asked for. The origin is a fraction
    // from the middle: at 200 pixels wide, -0.5 puts the centre at -100, 0 in the middle and 0.5
    // at 100.
    height = int32_t(image->getHeight());
    section.state.centreX = float(width) * alignment.originX;
    section.state.centreY = float(height) * alignment.originY;
    text.draw(*image);

    if (!table.check(kAutoScroll).value) {
        out = std::move(image);
        return;
    }
    // The text leaves the object over its length: horizontal text moves up and out,
    // vertical text loses its first (rightmost) columns first.
    const Edit::Scene& scene = *section.scene;
    const double t = double(section.frame - section.start) * scene.videoScale / scene.videoRate;
    // The end frame belongs to the object, hence the + 1: frames 0 to 99 last 100 frames, and the
    // division is never by zero.
    const double whole = double(section.end - section.start + 1) * scene.videoScale / scene.videoRate;
    const int32_t side = alignment.vertical ? width : height;
    // The share of the side that has left so far. With a height of 300, frame 25 of 100 gives 75
    // rows gone, and the picture keeps the 225 rows from row 75 down.
    const int32_t gone = int32_t(std::lround(side * t / whole));
    // Rounding can reach the full side before the object ends: a side of 40 at frame 99 of 100
    // gives 39.6, so 40. An image of size 0 must not be made then.
    if (gone >= side)
        return;
    const int32_t left = side - gone;
    // Only the side that shrinks gets a new centre; the other keeps the one set above. Vertical
    // text keeps its left part, since its first column stands on the right.
    if (alignment.vertical) {
        section.state.centreX = float(left) * alignment.originX;
        out = std::make_unique<Media::ResourceBuffer>(uint32_t(left), uint32_t(height));
        out->copyRegion(*image, 0, 0, left, height);
    } else {
        section.state.centreY = float(left) * alignment.originY;
        out = std::make_unique<Media::ResourceBuffer>(uint32_t(width), uint32_t(left));
        out->copyRegion(*image, 0, gone, width, left);
    }
}

void TextInput::drawCharacterObjects(Render::RenderSection& section, Media::TextDraw& text,
    const Alignment& alignment)
{
    // Set before the size check and before any copy of the section is made, so that each
    // character's copy carries the count.
    section.partCount = text.characterCount();
    const int32_t atlasWidth = ceilSide(text.atlasWidth);
    const int32_t atlasHeight = ceilSide(text.atlasHeight);
    if (atlasWidth <= 0 || atlasHeight <= 0)
        return;
    Media::ResourceBuffer atlas{uint32_t(atlasWidth), uint32_t(atlasHeight)};
    // Must come before the draw, which fills the atlas that splitCharacters then cuts up.
    text.setPerCharacter(true);
    text.draw(atlas);

    const float width = float(ceilSide(text.marginLeft + text.width + text.marginRight));
    const float height = float(ceilSide(text.marginTop + text.height + text.marginBottom));
    const Edit::Scene& scene = *section.scene;
    const bool onPath = table.check(kOnPath).value;

    // Along the path: the object's placement at the frames where a character starts and
    // ends, relative to where the output puts the object at this frame.
    const bool vertical = alignment.vertical;
    // The text's extent in its reading direction, which is spread over the object's whole time. An
    // extent of 1 or less is replaced by a huge one, which keeps the divisions below from failing
    // and the characters close to the start of the path.
    float length = vertical ? height : width;
    if (length <= 1.0f)
        length = 1000000.0f;
    // Shifts the text sideways to the path according to the alignment. For horizontal text of
    // height 60, the top alignment gives 0, the middle one -30 and the bottom one -60.
    const float across = -((vertical ? alignment.originX : alignment.originY) + 0.5f) * (vertical ? width : height);
    OutputView here;
    if (onPath) {
        // Set before the placement is asked for, because an output may answer differently for a
        // split object: SimpleOutput leaves out its zoom then. The probes below are copies of this
        // section and so are measured the same way.
        section.split = true;
        here = Render::RenderSection::getOutputView(section);
    }
    // The frame is fractional: a short object still spreads its characters along the path.
    auto placementAt = [&](float fraction) {
        // Works on a copy, so the section keeps its own time and frame. With start 0 and end 10,
        // the fraction 0.25 gives time 2.5 and frame 2.
        Render::RenderSection probe = section;
        probe.time = double(section.start) + double(section.end - section.start) * double(fraction);
        probe.frame = int32_t(std::floor(probe.time));
        // Comes after the new time and frame are in place, so that the object is set for the
        // probed moment.
        probe.setObject(section.object);
        return Render::RenderSection::getOutputView(probe);
    };

    if (!onPath) {
        // Moves the origin to the corner from which the character positions count: for a width of
        // 200 this is 0 when aligned left, -100 when centred and -200 when aligned right.
        section.state.x = -(0.5f + alignment.originX) * width;
        section.state.y = -(0.5f + alignment.originY) * height;
    }
    text.splitCharacters(atlas, [&](Media::ResourceBufferPtr image, int index, float time, float x, float y, float z) {
        // Each character changes its own copy, so offsets, rotation and filter results do not
        // carry over to the next one.
        Render::RenderSection copy = section;
        copy.part = index;
        // The character's delay in whole frames: 0.5 seconds at 30 frames a second gives 15.
        copy.frameOffset = int32_t(std::lround(double(time) * scene.videoRate / scene.videoScale));
        if (!onPath) {
            copy.state.x += x;
            copy.state.y += y;
            copy.state.z += z;
        } else {
            // The stretch of the path a character covers. In a text 400 long, one that starts at
            // 100 and is 40 wide is placed by the fractions 0.25 and 0.35; the clamp keeps
            // overhanging ones within the object's time.
            const float s = vertical ? y : x;
            const float e = s + float(vertical ? image->getHeight() : image->getWidth());
            const OutputView first = placementAt(std::clamp(s / length, 0.0f, 1.0f));
            const OutputView second = placementAt(std::clamp(e / length, 0.0f, 1.0f));
            // The direction from the first placement to the second is the tilt of the character.
            // Two equal placements give no direction, and the angle stays 0.
            const float dx = second.x - first.x, dy = second.y - first.y;
            const float angle = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dy, dx);
            const float offset = (vertical ? x : y) + across;
            // Turns the sideways offset to stand at right angles to the path. At angle 0 it is (0,
            // offset), plainly down the picture.
            float ox = -std::sin(angle) * offset, oy = std::cos(angle) * offset;
            float turn = angle;
            // Vertical text reads along y, so a path straight down must leave it upright. There
            // the angle is 90 degrees: the offset, negated, becomes (offset, 0) and the turn comes
            // out as 0.
            if (vertical) {
                ox = -ox;
                oy = -oy;
                turn = angle - 1.5707964f;
            }
            // Only the difference from the object's present placement is added, because the output
            // still adds that placement itself; adding the whole position would count it twice.
            copy.state.x += first.x - here.x + ox;
            copy.state.y += first.y - here.y + oy;
            copy.state.z += first.z - here.z + z;
            copy.state.rotationZ += turn * 57.295776f;
        }
        // The filters take the image over and may give none back, in which case the character is
        // not drawn.
        image = copy.applyFilters(std::move(image), nullptr, &section);
        if (image)
            copy.outputVideo(image.get());
    });

    if (onPath) {
        section.drawn = true;
        section.anchorDraw(0, 0);
        return;
    }
    // The shift was meant for the characters' copies alone. From here the section describes the
    // text as one block again, with the same centre rule as the single image, for the anchor.
    section.state.x = 0.0f;
    section.state.y = 0.0f;
    section.state.centreX = width * alignment.originX;
    section.state.centreY = height * alignment.originY;
    // Set after the characters are drawn, so their copies keep the value the section came in with,
    // unlike on the path.
    section.split = true;
    section.anchorDraw(int32_t(width), int32_t(height));
}

// ---- Editing

std::u16string TextInput::excerpt(std::u16string_view text, bool& cacheable)
{
    // Counted in UTF-16 units: a plain text of 110 units gives its first 100 and three dots.
    constexpr size_t kLimit = 100;
    const bool control = std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 32; });
    // True when the name differs from the text and has to be built. A short text without control
    // characters is returned as it is, and caching it would gain nothing.
    cacheable = control || text.size() > kLimit;
    if (!cacheable)
        return std::u16string(text);
    size_t keep = std::min(text.size(), kLimit);
    // Never half a surrogate pair at the cut.
    if (keep < text.size() && keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;
    std::u16string name(text.substr(0, keep));
    // Keeps the name on one line: a line feed turns into a visible return sign, other control
    // characters into a space.
    for (char16_t& c : name)
        if (c < 32)
            c = c == u'\n' ? u'\u23CE' : u' ';
    if (keep < text.size())
        name += u"...";
    return name;
}

std::u16string TextInput::getDisplayName() const
{
    const std::u16string& text = table.text(kText).text;
    if (text.empty())
        return EffectBase::getDisplayName();
    // The method is const but fills the cache, so the lock covers both the look-up and the store.
    std::lock_guard lock(nameMutex);
    // Comparing the source catches a text that was changed without a request, such as one assigned
    // when a file is dropped in through kSetFile. The price is a comparison with the full text on
    // each call.
    if (!nameCache.empty() && nameSource == text)
        return nameCache;
    bool cacheable = false;
    std::u16string name = excerpt(text, cacheable);
    if (cacheable) {
        nameSource = text;
        nameCache = name;
    }
    return name;
}

bool TextInput::acceptsFile(const std::u16string& path) const
{
    return System::FileName::getExtension(path) == u"txt";
}

void TextInput::updateItemStates()
{
    // Follows what drawing reads: the path matters only when characters are drawn apart, and
    // inputVideo leaves for that before it comes to scrolling.
    const bool perCharacter = table.check(kPerCharacter).value;
    table.check(kOnPath).shown = perCharacter;
    table.check(kAutoScroll).shown = !perCharacter;
}

int32_t TextInput::framesFor(double seconds, int32_t rate, int32_t scale)
{
    // Multiplies as double, so a large rate cannot overflow an integer. Two seconds at 30000 /
    // 1001 are 59.94 frames, which rounds to 60.
    return int32_t(std::lround(seconds * rate / scale));
}

// Returns true only when a new length was set. It applies to an object without inner sections
// whose speed item does not move, since the time is worked out from the single value at index 0.
bool TextInput::fitObjectLength(const EffectRequest& request)
{
    Edit::Object* object = request.object;
    const EffectItemNumber& speed = table.number(kSpeed);
    // The object changes only inside an edit transaction, which holds the project for it.
    if (!object || !request.edit || !table.check(kFitLength).value || !object->sections.empty()
        || !speed.movement || std::u16string_view(speed.movement->name) != u"移動無し")
        return false;
    // The transaction's scene is the one being edited, which holds the object.
    const std::shared_ptr<Edit::Scene> scene = request.edit->scene;
    // Also guards the division by the scale in framesFor.
    if (!scene || scene->videoRate <= 0 || scene->videoScale <= 0)
        return false;

    // The text's script blocks run here, outside any frame: together they get one limit.
    ScriptTimeScope scriptTime;
    Media::TextDraw text(prepareTextDraw(nullptr, alignmentOf(table.select(kAlignment).value),
        decorationOf(table.select(kDecoration).value)));
    // Comes before totalTime is read, in the same order as in inputVideo.
    text.drawLines(nullptr);
    // At speed 0 the text sets no time of its own, so the object keeps its length.
    const double seconds = speed.value(0) > 0.0 ? text.totalTime() : 0.0;
    if (seconds <= 0.0)
        return false;

    // Keeps the object alive for the undo record and the edit flags. It must already be owned by a
    // shared pointer, or this call throws.
    const Edit::ObjectRef held = object->shared_from_this();
    Undo::UpdateFlags& edit = *request.edit;
    // The undo record is taken before setObjectLength changes the object, so that it holds the old
    // length. For a moved start or end no step is opened here.
    if (request.code != EffectRequest::kStartMoved && request.code != EffectRequest::kEndMoved) {
        edit.openUndoStep();
        if (auto* undo = Undo::UndoService::get())
            undo->addObjectUpdate(held);
    }
    edit.rebuildScene = true;
    edit.refreshSettingState = true;
    edit.refreshTimeSetting = true;
    edit.refreshColorSetting = true;
    edit.objectChanged = true;
    edit.changedObject = held;
    scene->setObjectLength(*object, framesFor(seconds, scene->videoRate, scene->videoScale),
        request.code == EffectRequest::kStartMoved);
    return true;
}

bool TextInput::onRequest(const EffectRequest& request)
{
    switch (request.code) {
    case EffectRequest::kItemChanged:
        // The argument carries the address of the changed item, so identity tells which one it is.
        // prepareTextDraw does not read this item: the timing stays as it was, and only the
        // setting views need a refresh.
        if (reinterpret_cast<const EffectItem*>(request.argument) == &table[kPerCharacter]) {
            if (request.edit) {
                request.edit->refreshSetting = true;
                request.edit->refreshTimeSetting = true;
                request.edit->refreshColorSetting = true;
                request.edit->refreshTextSetting = true;
            }
            return true;
        }
        {
            // Released before the fit, which can run scripts and should not hold the name lock
            // meanwhile.
            std::lock_guard lock(nameMutex);
            nameCache.clear();
            nameSource.clear();
        }
        return fitObjectLength(request);
    case EffectRequest::kStartMoved:
    case EffectRequest::kEndMoved:
        return fitObjectLength(request);
    case EffectRequest::kSetFile: {
        const auto* path = reinterpret_cast<const std::u16string*>(request.argument);
        std::u16string contents;
        // A text is something to read and edit: a file of many megabytes is not one, and
        // would cost its size several times over in every copy of the object.
        constexpr uint64_t kTextFileLimit = uint64_t(4) << 20;
        // Reads into a local string first, so a file that fails or is too large leaves the present
        // text as it was.
        if (path && System::File::read(*path, contents, kTextFileLimit)) {
            table.text(kText).text = std::move(contents);
            return true;
        }
        if (path) {
            // Saved before the conversions and the log call, which may overwrite errno.
            const int error = errno;
            System::Log::error("Effect::TextInput::onRequest", "text file not read: %s (%s)",
                System::WideToUtf8(*path).c_str(),
                error == EFBIG ? "larger than 4194304 bytes" : System::File::readErrorText(error).c_str());
        }
        // Doubles as the key for the translation and as the message shown when there is no
        // translation service.
        const char16_t* message = u"ファイルの読み込みに失敗しました";
        if (auto* translate = Translate::TranslateService::get())
            message = translate->translate(Translate::TranslateService::Message, message);
        Event::postError(message);
        return false;
    }
    default:
        return false;
    }
}

} // namespace Effect
