/*
 * Gives a script's object a new picture and applies the settings it is drawn with. A load call
 * picks a loader by source name, or by the form of a bare text, resets the object's placement, and
 * lets the loader put an image into the run's video buffer; afterwards the object's fields are
 * pushed and the pixel cache is dropped. The font call writes a text state that the text loader
 * reads later, so it has to come before the text is loaded. The option call writes to the render
 * section and the run, and a temporary buffer it creates is what the tempbuffer loader later finds
 * in the section's cache.
 */
#include "script/ScriptObjects.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "media/ImageBuffer.h"
#include "plugin/InputFile.h"
#include "plugin/InputService.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/ScriptSource.h"
#include "effect/object/CameraControl.h"
#include "media/RenderBuffer.h"
#include "media/SvgDocument.h"
#include "media/TextDraw.h"
#include "resource/ResourceService.h"
#include "system/File.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "render/ResourceCache.h"
#include "script/LuaSandbox.h"
#include "script/ScriptContext.h"
#include "script/ScriptPlugin.h"
#include "shader/SamplerStateList.h"
#include "system/Log.h"
#include "system/StartupTables.h"
#include "system/Text.h"

namespace Plugin::ScriptObjects {

namespace {

constexpr int kWorkingFormat = 10; // half-float RGBA
// Largest width or height in pixels of an image made here from sizes a script gives; a larger
// request is cut to this, not refused.
constexpr int64_t kMaxSide = 16384;
// Cache key shared by setoption, which stores the buffer, and loadTempbuffer, which looks it up;
// both have to use the same one.
constexpr char kTempBuffer[] = "tempbuffer";

// Makes an image filled with one colour. Only the upper bound is applied, so 20000 by 100 becomes
// 16384 by 100; callers must pass at least 1, because a negative side would wrap to a huge
// unsigned one.
std::unique_ptr<Media::ResourceBuffer> plane(int64_t width, int64_t height, const float rgba[4])
{
    auto image = Media::ResourceBuffer::create(uint32_t(std::min(width, kMaxSide)), uint32_t(std::min(height, kMaxSide)),
        kWorkingFormat);
    image->clear(rgba);
    return image;
}

// Splits a 0xRRGGBB number into floats from 0 to 1 with full alpha: 0xFF8000 gives 1, 0.502, 0, 1.
// Four floats are written, so out must have room for the alpha too.
void rgbOf(int64_t color, float out[4])
{
    // Keeps the low 32 bits whatever the sign, so -1 reads as white; bits above the lower 24 have
    // no effect on the result.
    const uint32_t c = uint32_t(uint64_t(color));
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = 1.0f;
}

// Corner and size in pixels, kept in 64 bits so that a script's numbers are clamped before they
// are narrowed for the image calls.
struct Region {
    int64_t x, y, w, h;
};

// Reads x, y, w, h from four arguments starting at first and cuts them to the image. In an image
// 100 wide, x 80 with w 50 leaves w 20, while x -10 becomes 0 and w keeps its value. The width or
// height can come out as 0, which the callers have to test.
Region clampRegion(const ScriptCall& call, int first, uint32_t width, uint32_t height)
{
    Region r{call.integer(first), call.integer(first + 1), call.integer(first + 2), call.integer(first + 3)};
    r.x = std::clamp<int64_t>(r.x, 0, width);
    r.y = std::clamp<int64_t>(r.y, 0, height);
    // Needs x already clamped: only then is width - x never negative, and std::clamp requires an
    // upper bound that is not below the lower one.
    r.w = std::clamp<int64_t>(r.w, 0, width - r.x);
    r.h = std::clamp<int64_t>(r.h, 0, height - r.y);
    return r;
}

// Arguments are width, height and an optional colour. A side below 1 removes the current picture;
// without a colour the plane is fully transparent, with one it is opaque, since rgbOf sets the
// alpha to 1.
int loadPlane(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    const int64_t width = call.integer(first), height = call.integer(first + 1);
    if (width < 1 || height < 1) {
        run.setVideoBuffer(nullptr);
        return 0;
    }
    float rgba[4] = {0, 0, 0, 0};
    if (!call.isNoneOrNil(first + 2))
        rgbOf(call.integer(first + 2), rgba);
    run.setVideoBuffer(plane(width, height, rgba));
    return 0;
}

// An empty name leaves the current picture in place, whereas a missing cache service clears it.
// Whatever the image cache returns becomes the new buffer.
int loadImage(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    const std::string_view name = call.text(first);
    if (name.empty())
        return 0;
    Cache::CacheService* caches = Cache::CacheService::get();
    run.setVideoBuffer(caches ? caches->getVramCache().getImageCopy(scriptFilePath(run, name)) : nullptr);
    return 0;
}

// Arguments are an optional region of four numbers and an optional flag after them, which is
// handed on to the frame's copy function. Without a render target the object keeps its picture.
int loadFramebuffer(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    // Number of arguments from first on. With a source name, four region numbers and a flag, count
    // is 6 and first is 2, so this is 5 and the flag is argument 6; with 4 there is a region but
    // no flag.
    const int after = call.count() - first + 1;
    const bool copy = (after == 1 || after == 5) && call.boolean(call.count());
    Media::RenderBuffer* frame = section.state.target;
    if (!frame)
        return 0;
    if (after >= 4) {
        const Region r = clampRegion(call, first, frame->getWidth(), frame->getHeight());
        // An empty region, such as one that starts at the right edge, is logged and the script
        // goes on with the picture it had.
        if (r.w == 0 || r.h == 0) {
            System::Log::script(scriptNameOf(run), "invalid framebuffer range");
            return 0;
        }
        std::unique_ptr<Media::ResourceBuffer> whole = frame->copyToResourceBuffer(copy);
        // The clamp limits w to the width minus x, and h likewise, so a full width and height
        // imply the corner 0, 0 and the whole copy can be used without cropping.
        if (r.w == int64_t(whole->getWidth()) && r.h == int64_t(whole->getHeight())) {
            run.setVideoBuffer(std::move(whole));
            return 0;
        }
        auto part = Media::ResourceBuffer::create(uint32_t(r.w), uint32_t(r.h), kWorkingFormat);
        part->copyRegion(*whole, int32_t(r.x), int32_t(r.y), int32_t(r.w), int32_t(r.h));
        run.setVideoBuffer(std::move(part));
        return 0;
    }
    run.setVideoBuffer(frame->copyToResourceBuffer(copy));
    return 0;
}

// Copies the buffer stored under kTempBuffer, or a region of it, into the object's picture. A
// missing buffer raises a script error, while an empty region is only logged.
int loadTempbuffer(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    // The shared pointer keeps the buffer alive for the length of the copy, whatever happens to
    // the cache entry.
    std::shared_ptr<Media::ResourceBuffer> temp = section.cache ? section.cache->find(kTempBuffer) : nullptr;
    if (!temp)
        ScriptCall::error("tempbuffer not exist");
    Region r{0, 0, temp->getWidth(), temp->getHeight()};
    if (call.count() >= first) {
        r = clampRegion(call, first, temp->getWidth(), temp->getHeight());
        if (r.w == 0 || r.h == 0) {
            System::Log::script(scriptNameOf(run), "invalid tempbuffer range");
            return 0;
        }
    }
    Media::ResourceBuffer* image = run.getVideoBuffer();
    if (!image) {
        run.setVideoBuffer(temp->clone());
        return 0;
    }
    // An image that already has the right size is reused and overwritten; otherwise a new one
    // takes its place first.
    if (int64_t(image->getWidth()) != r.w || int64_t(image->getHeight()) != r.h)
        run.setVideoBuffer(Media::ResourceBuffer::create(uint32_t(r.w), uint32_t(r.h), kWorkingFormat));
    // Asked for again instead of using image, which points at the old buffer and may no longer be
    // valid once setVideoBuffer has replaced it.
    run.getVideoBuffer()->copyRegion(*temp, int32_t(r.x), int32_t(r.y), int32_t(r.w), int32_t(r.h));
    return 0;
}

// Renders the object active on another layer at the current frame and takes the result as this
// object's picture. Scripts count layers from 1, so layer 3 is index 2 in the scene.
int loadLayer(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    // Works on a copy of the section, so that the object and list set below do not replace those
    // of the running script's own section.
    Render::RenderSection copy = run.getRenderVideoTarget();
    const int64_t layer = call.integer(first);
    const bool withFilters = call.boolean(first + 1);
    // Cleared before the checks, so each early return below leaves the object without a picture
    // rather than with the old one.
    run.setVideoBuffer(nullptr);
    if (!copy.scene || layer < 1 || layer > int64_t(copy.scene->layers.size()))
        return 0;
    Edit::ObjectRef found =
        Render::RenderSection::findActiveObject(*copy.scene, int32_t(layer - 1), copy.frame, Render::RenderSection::kVideo);
    // Only an object whose first effect is an input can supply a picture; the front element is
    // read only after the list is known not to be empty.
    if (!found || found->effects.empty() || found->effects.front()->type != Effect::EffectBase::kInput)
        return 0;
    copy.setObject(found);
    // The list holds just the found object, so that the copied section no longer refers to the
    // list of the script's own object.
    copy.sectionList = std::make_shared<Render::ObjectList>(Render::ObjectList{found});
    std::unique_ptr<Media::ResourceBuffer> picture;
    found->effects.front()->inputVideo(picture, copy);
    if (picture && withFilters)
        picture = copy.filterWalk(std::move(picture), nullptr);
    run.setVideoBuffer(picture ? picture->clone() : nullptr);
    return 0;
}

// Takes no arguments; the second parameter exists only to fit the Loader signature. Without a
// render service the picture is cleared.
int loadBefore(ScriptCall& call, int)
{
    ScriptPluginInstance& run = call.instance();
    auto* render = Render::RenderService::get();
    run.setVideoBuffer(render ? render->videoWorker().takePreviousImage() : nullptr);
    return 0;
}

// Seconds since the object's start at the section's frame.
double timeInObject(const Render::RenderSection& section)
{
    // Converts frames to seconds as frames * scale / rate, with 30 and 1 standing in where the
    // scene has no usable value. At rate 30000 and scale 1001, 30 frames in gives 1.001 seconds.
    const double rate = section.scene && section.scene->videoRate > 0 ? section.scene->videoRate : 30;
    const double scale = section.scene && section.scene->videoScale > 0 ? section.scene->videoScale : 1;
    return (section.time - section.start - section.frameOffset) * scale / rate;
}

// Arguments are the text, an optional display speed and an optional time, which defaults to the
// time within the object. Font, size, colours and decoration come from the state that setfont
// wrote. The text is laid out first, because the image can only be created once its size is known.
int loadText(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    const ScriptTextState& state = ScriptContext::textState();
    // The seven decorations of the text object: outline and shadow factors, round corners.
    static constexpr float kOutline[] = {0, 0, 0, 0.15f, 0.075f, 0.225f, 0.075f};
    // Both tables are indexed by decoration: 1 and 2 have a shadow, 3 to 6 an outline. Values 4
    // and 6 share the same outline factor and differ in roundEdges, which is off for 6.
    static constexpr float kShadow[] = {0, 1, 0.5f, 0, 0, 0, 0};
    // The setfont function stores the number as given, so this clamp is what keeps the table index
    // in range: -1 becomes 0 and 9 becomes 6.
    const int decoration = std::clamp(state.decoration, 0, 6);
    Media::TextDraw::Parameters p;
    p.text = System::Utf8ToWide(call.text(first));
    p.font = state.font;
    p.size = state.size;
    p.edgeRatio = kOutline[decoration];
    p.shadowAlpha = kShadow[decoration];
    p.roundEdges = decoration != 6;
    p.displaySpeed = call.optionalNumber(first + 1, 0);
    p.currentTime = call.optionalNumber(first + 2, timeInObject(section));
    p.fillColor = {state.color[0], state.color[1], state.color[2], state.color[3]};
    p.edgeColor = {state.decorationColor[0], state.decorationColor[1], state.decorationColor[2],
        state.decorationColor[3]};
    // The layout of a long text runs for seconds inside this one call, where the run's hook
    // does not reach: it stops at the run's time limit itself.
    if (LuaSandbox* sandbox = LuaSandbox::of(call.lua, call.state))
        p.checkpoint = [sandbox] {
            if (sandbox->pastDeadline())
                throw ScriptError(LuaSandbox::kTimeLimitText);
        };
    Media::TextDraw text(std::move(p));
    // This pass has no target image. It has to run before the margins and sizes are read below,
    // and the real drawing follows into the image made from them.
    text.drawLines(nullptr);
    const double width = std::ceil(text.marginLeft + text.width + text.marginRight);
    const double height = std::ceil(text.marginTop + text.height + text.marginBottom);
    // Written as negated comparisons so that a NaN size is rejected too; a plain less-than test
    // would let it through. The object then keeps its old picture.
    if (!(width >= 1) || !(height >= 1))
        return 0;
    auto image = std::make_unique<Media::ResourceBuffer>(uint32_t(std::min<double>(width, kMaxSide)),
        uint32_t(std::min<double>(height, kMaxSide)));
    const float clear[4] = {0, 0, 0, 0};
    image->clear(clear);
    text.draw(*image);
    run.setVideoBuffer(std::move(image));
    return 0;
}

// Index of the named figure in the resource service's list, negative when it has none or there is
// no service. Both load and loadFigure take 0 or more as found.
int builtInFigure(std::string_view name)
{
    auto* resources = Resource::ResourceService::get();
    return resources ? resources->figureList().findIndex(System::Utf8ToWide(name)) : -1;
}

// Arguments are name, colour, size, line width and a fill flag. A built-in figure wins over a file
// of the same name; other names are opened as an SVG file. The colour defaults to opaque white.
int loadFigure(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    const std::string_view name = call.text(first);
    if (name.empty())
        return 0;
    float rgba[4] = {1, 1, 1, 1};
    if (!call.isNoneOrNil(first + 1))
        rgbOf(call.integer(first + 1), rgba);
    // Only the upper bound is applied here; a size of 0 or less passes on to the test below, which
    // clears the picture.
    const int64_t size = std::min<int64_t>(call.optionalInteger(first + 2, 100), kMaxSide);
    const double lineWidth = call.optionalNumber(first + 3, 4000);
    const bool filled = call.boolean(first + 4);
    if (size <= 0) {
        run.setVideoBuffer(nullptr);
        return 0;
    }
    const Platform::DrawColor colour{rgba[0], rgba[1], rgba[2], rgba[3]};
    if (const int index = builtInFigure(name); index >= 0) {
        Render::RenderSection& section = run.getRenderVideoTarget();
        // With the flag set the line width is raised to at least 4000, which is also its default:
        // 10 becomes 4000 and 5000 stays. A section without a scene passes 0 for both scene sizes.
        run.setVideoBuffer(Resource::ResourceService::Get().figureList().createImage(index,
            section.scene ? section.scene->width : 0, section.scene ? section.scene->height : 0, int(size), int(size),
            colour, float(filled ? std::max(lineWidth, 4000.0) : lineWidth), false));
        return 0;
    }
    const std::u16string path = System::Utf8ToWide(name);
    // Tested before parsing, so that a missing file and an unreadable figure give the script
    // different messages.
    if (!System::File::isRegularFile(path))
        ScriptCall::error("figure not exist");
    Media::ResourceBufferPtr image = Media::SvgDocument::createImage(path, int(size), int(size), colour);
    if (!image)
        ScriptCall::error("not supported figure file");
    run.setVideoBuffer(std::move(image));
    return 0;
}

// The frame of a movie at a time (default: the time within the object); the result is the
// movie's length in seconds as the input service opens it (0 when it does not open).
int loadMovie(ScriptCall& call, int first)
{
    ScriptPluginInstance& run = call.instance();
    Render::RenderSection& section = run.getRenderVideoTarget();
    const std::string_view name = call.text(first);
    if (name.empty())
        return 0;
    const double time = call.optionalNumber(first + 1, timeInObject(section));
    if (!call.isNoneOrNil(first + 2))
        call.integer(first + 2);
    const std::u16string path = scriptFilePath(run, name);
    Cache::CacheService* caches = Cache::CacheService::get();
    std::shared_ptr<Media::ImageBuffer> frame = caches ? caches->getImageCache().getVideoFrame(path, 0, time) : nullptr;
    // A frame that could not be had clears the picture, but the length below is still worked out
    // and returned.
    run.setVideoBuffer(frame ? std::make_unique<Media::ResourceBuffer>(*frame, Media::YUVformat::Choice{}) : nullptr);
    double length = 0;
    if (InputService* input = InputService::get())
        if (std::shared_ptr<InputFile> file = input->openInputFile(path, InputService::kVideo)) {
            // Rate and scale must both be positive, or the length stays 0. For 900 frames at rate
            // 30000 and scale 1001 it is 30.03 seconds.
            const InputFile::Info& info = file->getInfo();
            if (info.rate > 0 && info.scale > 0)
                length = double(info.frameCount) * info.scale / info.rate;
        }
    call.pushNumber(length);
    return 1;
}

using Loader = int (*)(ScriptCall& call, int first);

// The loader of each source obj.load names, in the order of the program's source table.
constexpr Loader kLoaders[] = {loadMovie, loadImage, loadText, loadFigure, loadPlane, loadFramebuffer,
    loadTempbuffer, loadLayer, loadBefore};

// The table's value is an index into kLoaders, so both have to keep the same order and a new
// source needs an entry in each. An unknown name gives null, which load treats as a bare text.
Loader loaderNamed(std::string_view kind)
{
    const auto& sources = System::StartupTables::scriptLoadSources;
    const auto it = sources.find(std::string(kind));
    return it == sources.end() ? nullptr : kLoaders[it->second];
}

// Runs one loader. The variable first is the argument its own parameters start at: 2 after a
// source name, but 1 for a bare text, because the text itself is then the loader's name or text
// argument.
int load(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    const std::string_view kind = call.text(1);
    int first = 2;
    Loader loader = loaderNamed(kind);
    if (!loader) {
        // A bare text: an image file by its extension, a figure, else a text to draw.
        first = 1;
        // Takes what follows the last dot in lower case, so "photo.PNG" gives "png"; a text
        // without a dot has an empty extension.
        const size_t dot = kind.rfind('.');
        std::string extension = dot == std::string_view::npos ? std::string() : std::string(kind.substr(dot + 1));
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        // The extensions the input service's readers claim.
        const InputService* input = InputService::get();
        const std::u16string wideExtension = System::Utf8ToWide(extension);
        // A backslash means the last dot belonged to a folder, as in "a.b\pic", so there is no
        // real extension. Dropping input skips both reader tests, and the figure and text cases
        // still apply.
        if (extension.empty() || extension.find('\\') != std::string::npos)
            input = nullptr;
        if (input && input->isImageExtension(wideExtension))
            loader = loadImage;
        else if (input && input->isVideoExtension(wideExtension))
            loader = loadMovie;
        else if (extension == "svg" || builtInFigure(kind) >= 0)
            loader = loadFigure;
        else
            loader = loadText;
    }
    if (!loader) {
        System::Log::script(scriptNameOf(run), "obj.load: \"%.*s\" is not supported", int(kind.size()), kind.data());
        return 0;
    }
    Render::RenderSection& section = run.getRenderVideoTarget();
    Effect::OutputView& a = section.state;
    // Reset before the loader runs, so the neutral placement holds even when the loader finds
    // nothing and keeps the old picture.
    a.x = a.y = a.z = 0;
    a.rotationX = a.rotationY = a.rotationZ = 0;
    a.scaleX = a.scaleY = a.scaleZ = 1;
    a.centreX = a.centreY = a.centreZ = 0;
    a.opacity = 1;
    // Counts the values the loader left on top of the Lua stack; whatever runs between here and
    // the return must leave them there.
    const int results = loader(call, first);
    run.pushObjectFields();
    // Pixels cached from the previous picture must not be served for the new one, so the cache and
    // the pointer to its source are dropped together.
    run.pixelCache.reset();
    run.pixelCacheSource = nullptr;
    return results;
}

// Arguments are font, size, decoration, text colour and decoration colour. Only those present are
// written, so a call with just a font keeps the earlier size and colours, and a call with none
// changes nothing.
int setfont(ScriptCall& call)
{
    const int n = call.count();
    if (n == 0)
        return 0;
    ScriptTextState& text = ScriptContext::textState();
    text.font = System::Utf8ToWide(call.text(1));
    if (n >= 2)
        text.size = float(call.number(2));
    if (n >= 3)
        text.decoration = int32_t(call.integer(3));
    if (n >= 4)
        rgbOf(call.integer(4), text.color.data());
    if (n >= 5)
        rgbOf(call.integer(5), text.decorationColor.data());
    return 0;
}

// Dispatches on the option's name and returns no values. An unknown option is only logged, whereas
// an unknown draw target or blend name raises a script error.
int setoption(ScriptCall& call)
{
    ScriptPluginInstance& run = call.instance();
    const std::string_view name = call.text(1);
    if (name == "focus_mode") {
        Render::RenderSection& section = run.getRenderVideoTarget();
        // Any other value leaves the flag as it was.
        if (call.text(2) == "fixed_size")
            section.state.fixedSize = true;
        return 0;
    }
    if (name == "drawtarget" || name == "dst") {
        const std::string_view target = call.text(2);
        if (target == "tempbuffer" || target == "tmp") {
            Render::RenderSection& section = run.getRenderVideoTarget();
            // Without a size the existing buffer is selected again with its contents. If there is
            // none, drawTarget becomes null, the same value the framebuffer choice leaves.
            if (call.isNoneOrNil(3)) {
                run.drawTarget = section.cache ? section.cache->find(kTempBuffer) : nullptr;
                return 0;
            }
            // Clamped at both ends, since plane itself only limits the upper one: 0 becomes 1.
            const int64_t width = std::clamp<int64_t>(call.integer(3), 1, kMaxSide);
            const int64_t height = std::clamp<int64_t>(call.integer(4), 1, kMaxSide);
            const float clear[4] = {0, 0, 0, 0};
            std::shared_ptr<Media::ResourceBuffer> buffer = plane(width, height, clear);
            // The cache and the run share one buffer, so what is drawn into it can be read back by
            // loadTempbuffer.
            if (section.cache)
                section.cache->add(kTempBuffer, buffer);
            run.drawTarget = buffer;
            return 0;
        }
        if (target == "framebuffer" || target == "frm") {
            run.drawTarget.reset();
            return 0;
        }
        ScriptCall::error("invalid drawtarget type");
    }
    if (name == "sampler") {
        Render::RenderSection& section = run.getRenderVideoTarget();
        const std::string_view mode = call.text(2);
        // Only these three; any other name means the drawing's own choice.
        const int index = mode == "clip" || mode == "clamp" || mode == "loop"
            ? Shader::SamplerStateList::findScriptName(mode)
            : -1;
        section.sampler = index >= 0 ? Shader::SamplerStateList::shared()[index].createResource() : nullptr;
        return 0;
    }
    if (name == "blend") {
        Render::RenderSection& section = run.getRenderVideoTarget();
        // Numbers are clamped to 0 to 23, so 40 becomes 23, while names must match the table
        // exactly. An argument that is neither leaves the mode unchanged.
        if (call.isNumber(2)) {
            section.state.blendMode = int32_t(std::clamp<int64_t>(call.integer(2), 0, 23));
        } else if (call.isText(2)) {
            const auto& names = System::StartupTables::scriptBlendNames;
            auto it = names.find(std::string(call.text(2)));
            if (it == names.end())
                ScriptCall::error("invalid blend type");
            section.state.blendMode = it->second;
        }
        return 0;
    }
    if (name == "culling") {
        run.getRenderVideoTarget().state.culling = call.integer(2) != 0;
        return 0;
    }
    if (name == "billboard") {
        run.getRenderVideoTarget().state.billboard = int32_t(call.integer(2));
        return 0;
    }
    if (name == "draw_state") {
        run.drawn = call.boolean(2);
        return 0;
    }
    if (name == "camera_param") {
        Render::RenderSection& section = run.getRenderVideoTarget();
        if (!section.cameraScope)
            ScriptCall::error("no camera control");
        if (!call.isTable(2))
            call.argumentError(2, "table");
        call.grow(2);
        // Reads one number from the table; a missing or non-numeric field counts as 0. The raw
        // read replaces the key with the value, so a single pop restores the stack.
        auto field = [&](const char* key) {
            // Read raw: a metatable on the table cannot raise in the middle of this call.
            call.lua.lua_pushstring(call.state, key);
            call.lua.lua_rawget(call.state, 2);
            const double value = call.lua.lua_isnumber(call.state, -1) ? call.lua.lua_tonumber(call.state, -1) : 0;
            call.lua.pop(call.state, 1);
            return float(value);
        };
        auto& camera = *section.cameraScope;
        // Every component is overwritten, so a field the script leaves out becomes 0 rather than
        // keeping the camera's earlier value.
        camera.eye = {field("x"), field("y"), field("z")};
        camera.lookAt = {field("tx"), field("ty"), field("tz")};
        // Roll, focal length and up direction live in the camera's frame data and are set only
        // when it is present. The cast is unchecked: the data has to be a
        // CameraControl::FrameState.
        if (auto* frame = static_cast<Effect::CameraControl::FrameState*>(camera.data.get())) {
            frame->own.roll = field("rz");
            frame->own.focal = field("d");
            // The camera keeps its up direction with the opposite sign.
            frame->own.up = {-field("ux"), -field("uy"), -field("uz"), 0};
        }
        return 0;
    }
    // Recognised here so that they do not reach the log line for unknown options.
    if (name == "antialias" || name == "shadow")
        return 0;
    System::Log::script(scriptNameOf(run), "invalid set option name=%.*s", int(name.size()), name.data());
    return 0;
}

} // namespace

// The span refers to a static array, so it stays valid after the return.
std::span<const ScriptFunction> globalFunctions()
{
    static const ScriptFunction list[] = {
        scriptFunction<"setfont", setfont>(),
    };
    return list;
}

// Also a static array. Its setfont is the same function as the global one, so both spellings
// change the same text state.
std::span<const ScriptFunction> objectFunctions()
{
    static const ScriptFunction list[] = {
        scriptFunction<"load", load>(),
        scriptFunction<"setfont", setfont>(),
        scriptFunction<"setoption", setoption>(),
    };
    return list;
}

} // namespace Plugin::ScriptObjects
