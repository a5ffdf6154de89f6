/*
 * Opens a font file in both FreeType and HarfBuzz and serves its glyphs: HarfBuzz maps, shapes and
 * measures them and reads colour tables, while FreeType supplies outlines and raw colour bitmaps.
 * Faces are shared through a registry keyed by file, index and simulated styles. Measures are in
 * design units with y up, but outlines and picture boxes have y down. A colour glyph is drawn from
 * layers, or from a picture tried as SVG document, PNG, JPEG or TIFF, then FreeType bitmap. The
 * face's mutex guards the glyph caches and FreeType's shared glyph slot.
 */
#include "platform/draw/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

#include "platform/draw/QtDraw.h"
#include "platform/draw/SvgImage.h"

namespace Platform {

// Owns the library objects. Because it is a complete member before the FontFace constructor's body
// runs, a throw there still frees whatever was opened, and the null checks cover what was not.
struct FontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;

    ~Handles()
    {
        if (font)
            hb_font_destroy(font);
        // The face goes before the library, since FT_Done_FreeType also destroys the faces that
        // still belong to it.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// The slant of a simulated italic (a shear of the upright outline).
constexpr double kObliqueShear = 0.2;

// Carried through FreeType's outline callbacks. FreeType reports no end of a contour, so open
// records that a figure has still to be closed.
struct OutlineSink {
    DrawPath* path;
    bool open = false;
};

// A new contour closes the one before it. As in the other callbacks, y is negated because FreeType
// counts it upward and DrawPath downward, and returning 0 lets the decomposition go on.
int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<OutlineSink*>(user);
    if (sink->open)
        sink->path->closeFigure();
    sink->path->moveTo(to->x, -to->y);
    sink->open = true;
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    static_cast<OutlineSink*>(user)->path->lineTo(to->x, -to->y);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    static_cast<OutlineSink*>(user)->path->quadTo(control->x, -control->y, to->x, -to->y);
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<OutlineSink*>(user)->path->cubicTo(c1->x, -c1->y, c2->x, -c2->y, to->x, -to->y);
    return 0;
}

using FaceKey = std::tuple<std::string, int, bool, bool>;

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Weak pointers let a face be freed once its last user drops it; a later open with the same key
// finds the expired slot and loads the file again.
std::map<FaceKey, std::weak_ptr<FontFace>>& registry()
{
    static std::map<FaceKey, std::weak_ptr<FontFace>> faces;
    return faces;
}

// A glyph document as stored: plain, or gzip-compressed; none when it does not unpack
// within the size an SVG file may have.
std::optional<std::string> unpackDocument(const char* data, unsigned length)
{
    // The two bytes 1f 8b begin every gzip stream; anything else is passed on as plain text.
    if (length < 2 || static_cast<unsigned char>(data[0]) != 0x1f || static_cast<unsigned char>(data[1]) != 0x8b)
        return std::string(data, length);
    z_stream stream{};
    // 15 is the largest window, and adding 16 tells zlib to expect a gzip header and trailer.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    std::string out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = length;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
        // Checked after each chunk, so the output passes the limit by no more than one chunk
        // before unpacking stops. Setting an error here also refuses a document that has just
        // ended but is too large.
        if (out.size() > SvgImage::kMaxFileBytes || (status == Z_BUF_ERROR && stream.avail_in == 0))
            status = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    // Data cut short ends the loop without Z_STREAM_END, so a partial document is not returned.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// A JPEG or TIFF picture of an sbix strike (HarfBuzz hands out the PNG ones only): the
// bytes, the kind for Qt's reader, where its bottom-left corner sits from the glyph
// origin (y up) and the strike's pixels per em.
struct StrikePicture {
    // Points into the font table's blob, so it is valid only while that blob is held.
    const char* data = nullptr;
    unsigned length = 0;
    const char* format = nullptr;
    int originX = 0, originY = 0;
    unsigned ppem = 0;
};

// Of two strikes the one nearest above the size asked, else the larger.
bool betterStrike(float ppem, float bestPpem, float pixelsPerEm)
{
    // With 40 asked, strikes of 20, 32, 64 and 96 lead to 64, since shrinking a picture loses less
    // than enlarging one. With 120 asked none is large enough and 96 is taken.
    const bool large = ppem >= pixelsPerEm, bestLarge = bestPpem >= pixelsPerEm;
    return (large && (!bestLarge || ppem < bestPpem)) || (!large && !bestLarge && ppem > bestPpem);
}

// Every offset is checked against the table, so a damaged table gives no picture. The
// strike nearest above the size asked is taken, else the largest.
std::optional<StrikePicture> strikePicture(hb_blob_t* table, unsigned glyphCount, uint32_t glyph, float pixelsPerEm)
{
    unsigned size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(hb_blob_get_data(table, &size));
    // Font tables store numbers with the high byte first. These readers do no checking, so each
    // use must follow a test against size.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]); };
    auto u32 = [&](size_t at) { return static_cast<size_t>(u16(at)) << 16 | u16(at + 2); };
    if (!bytes || size < 8 || glyph >= glyphCount)
        return std::nullopt;
    const size_t strikes = u32(4);
    // Written as a division so that a huge strike count cannot overflow a multiplication.
    if (strikes > (size - 8) / 4)
        return std::nullopt;
    std::optional<StrikePicture> best;
    for (size_t i = 0; i < strikes; ++i) {
        const size_t strike = u32(8 + 4 * i);
        // A strike begins with 4 bytes, its pixels per em and resolution, followed by one 4-byte
        // offset per glyph and one more at the end. The next glyph's offset marks where this one's
        // data stops, which is why 8 bytes must fit.
        const size_t entry = strike + 4 + 4 * size_t(glyph);
        if (strike + 4 > size || entry + 8 > size)
            continue;
        const size_t start = strike + u32(entry), end = strike + u32(entry + 4);
        // The glyph's data begins with 8 bytes, two origin offsets and a type tag. Offsets of 100
        // and 160 therefore leave 52 bytes of picture, while two equal offsets mean there is none
        // in this strike.
        if (end > size || start + 8 > end)
            continue;
        const char* format = nullptr;
        if (std::memcmp(bytes + start + 4, "jpg ", 4) == 0)
            format = "JPEG";
        else if (std::memcmp(bytes + start + 4, "tiff", 4) == 0)
            format = "TIFF";
        else
            continue;
        // The origin offsets are signed: the cast turns 0xFFF6 into -10.
        StrikePicture picture{reinterpret_cast<const char*>(bytes + start + 8), static_cast<unsigned>(end - start - 8),
            format, static_cast<int16_t>(u16(start)), static_cast<int16_t>(u16(start + 2)), u16(strike)};
        // bitmapPicture divides by this value.
        if (picture.ppem == 0)
            continue;
        if (!best || betterStrike(static_cast<float>(picture.ppem), static_cast<float>(best->ppem), pixelsPerEm))
            best = picture;
    }
    return best;
}

// The strike nearest above the size asked, else the largest; -1 when the face has none.
int chooseStrike(FT_Face face, float pixelsPerEm)
{
    int best = -1;
    float bestPpem = 0.0f;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        // FreeType gives the size in 64ths of a pixel: 6976 is 109 pixels per em.
        const float ppem = static_cast<float>(face->available_sizes[i].y_ppem) / 64.0f;
        if (ppem <= 0.0f)
            continue;
        if (best < 0 || betterStrike(ppem, bestPpem, pixelsPerEm)) {
            best = i;
            bestPpem = ppem;
        }
    }
    return best;
}

// Starts from 0 so that a metric the font lacks reads as 0, which the constructor's fallbacks test
// for.
int metric(hb_font_t* font, hb_ot_metrics_tag_t tag)
{
    hb_position_t value = 0;
    hb_ot_metrics_get_position(font, tag, &value);
    return value;
}

} // namespace

std::shared_ptr<FontFace> FontFace::open(const FontFile& file, bool simulateBold, bool simulateItalic)
{
    // Held while the face is loaded, so two threads asking for the same face get one object. If
    // loading throws, the slot stays empty and the next call tries again.
    std::lock_guard lock(registryMutex());
    FaceKey key{file.path, file.index, simulateBold, simulateItalic};
    auto& slot = registry()[key];
    if (auto face = slot.lock())
        return face;
    std::shared_ptr<FontFace> face(new FontFace(file, simulateBold, simulateItalic));
    slot = face;
    return face;
}

// Loads the file into both libraries, notes which kinds of colour glyph it has and settles the
// metrics. It throws when either library cannot open the file, or when the face has neither
// outlines nor colour bitmaps.
FontFace::FontFace(const FontFile& file, bool simulateBold, bool simulateItalic)
    : fontFile(file), bold(simulateBold), italic(simulateItalic), handles(std::make_unique<Handles>())
{
    if (FT_Init_FreeType(&handles->library) != 0)
        throw std::runtime_error("FreeType could not start.");
    if (FT_New_Face(handles->library, file.path.c_str(), file.index, &handles->face) != 0)
        throw std::runtime_error("font file cannot be read: " + file.path);

    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.path.c_str());
    if (!blob)
        throw std::runtime_error("font file cannot be read: " + file.path);
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(file.index));
    // The HarfBuzz face keeps its own reference to the blob, as the font does to the face further
    // down, so the local references are given up at once.
    hb_blob_destroy(blob);
    colorLayersPresent = hb_ot_color_has_layers(hbFace);
    // HarfBuzz hands out PNG pictures only; FreeType decodes a strike's other colour
    // bitmaps (uncompressed BGRA) itself.
    colorBitmapsPresent = hb_ot_color_has_png(hbFace)
        || (FT_HAS_COLOR(handles->face) && FT_HAS_FIXED_SIZES(handles->face));
    colorDocumentsPresent = hb_ot_color_has_svg(hbFace);
    const unsigned faceUpem = hb_face_get_upem(hbFace);
    handles->font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // A colour emoji font may hold pictures only, no outlines; it still draws.
    if (!FT_IS_SCALABLE(handles->face) && !colorBitmapsPresent)
        throw std::runtime_error("font file cannot be read: " + file.path);
    int upem = faceUpem > 0 ? static_cast<int>(faceUpem) : 1000;
    // With the scale equal to the units per em, HarfBuzz reports advances, offsets and extents in
    // design units.
    hb_font_set_scale(handles->font, upem, upem);
    // An immutable font can be read by several threads, so measuring and shaping do not take the
    // mutex.
    hb_font_make_immutable(handles->font);

    faceMetrics.unitsPerEm = upem;
    faceMetrics.ascent = metric(handles->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    // HarfBuzz gives the descender as a negative height below the baseline; it is kept here as a
    // positive distance.
    faceMetrics.descent = -metric(handles->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
    faceMetrics.lineGap = metric(handles->font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP);
    if (faceMetrics.ascent <= 0 && faceMetrics.descent <= 0) {
        faceMetrics.ascent = handles->face->ascender;
        faceMetrics.descent = -handles->face->descender;
    }
    faceMetrics.strikeoutPosition = metric(handles->font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
    faceMetrics.strikeoutThickness = metric(handles->font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
    // Without a usable thickness the line is made up: with 1000 units per em and an ascent of 880
    // it is 50 thick at a height of 264.
    if (faceMetrics.strikeoutThickness <= 0) {
        faceMetrics.strikeoutThickness = std::max(1, upem / 20);
        faceMetrics.strikeoutPosition = faceMetrics.ascent * 3 / 10;
    }
    faceMetrics.underlinePosition = metric(handles->font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
    faceMetrics.underlineThickness = metric(handles->font, HB_OT_METRICS_TAG_UNDERLINE_SIZE);
}

FontFace::~FontFace() = default;

// Returns 0, the font's missing-glyph shape, when the character is not mapped.
uint32_t FontFace::glyphIndex(char32_t codePoint) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(handles->font, codePoint, &glyph))
        return 0;
    return glyph;
}

uint32_t FontFace::verticalGlyphIndex(char32_t codePoint) const
{
    {
        std::lock_guard lock(mutex);
        auto found = verticalGlyphs.find(codePoint);
        if (found != verticalGlyphs.end())
            return found->second;
    }
    // Shaping top to bottom applies the font's vertical forms.
    hb_buffer_t* buffer = hb_buffer_create();
    uint32_t text = static_cast<uint32_t>(codePoint);
    hb_buffer_add_utf32(buffer, &text, 1, 0, 1);
    hb_buffer_guess_segment_properties(buffer);
    // Replaces the direction guessed from the script, while keeping the guessed script and
    // language.
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    hb_shape(handles->font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    // After shaping, codepoint holds a glyph index. If the character became several glyphs or
    // none, its ordinary glyph is used instead.
    uint32_t glyph = count == 1 ? info[0].codepoint : glyphIndex(codePoint);
    hb_buffer_destroy(buffer);
    // The lock was released during shaping, so another thread may have stored the same answer
    // meanwhile; emplace then leaves that entry alone.
    std::lock_guard lock(mutex);
    verticalGlyphs.emplace(codePoint, glyph);
    return glyph;
}

// Combines HarfBuzz's advances with the ink box to get the four side bearings. The box comes from
// the extents, else from a bitmap strike, else it is empty; a simulated style then replaces it
// with the altered outline's box. It takes no lock itself, because outline and strikeBitmap do.
GlyphMetrics FontFace::glyphMetrics(uint32_t glyph) const
{
    GlyphMetrics m;
    hb_font_t* font = handles->font;
    m.advanceWidth = hb_font_get_glyph_h_advance(font, glyph);
    m.advanceHeight = -hb_font_get_glyph_v_advance(font, glyph);
    hb_position_t originX = 0, originY = 0;
    hb_font_get_glyph_v_origin(font, glyph, &originX, &originY);
    m.verticalOriginY = originY;
    hb_glyph_extents_t extents{};
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (hb_font_get_glyph_extents(font, glyph, &extents) && extents.width != 0) {
        xMin = extents.x_bearing;
        xMax = extents.x_bearing + extents.width;
        yMax = extents.y_bearing;
        // HarfBuzz's extents run downward, so height is normally negative: a top of 700 and a
        // height of -710 put the bottom at -10.
        yMin = extents.y_bearing + extents.height;
    } else if (auto bitmap = colorBitmapsPresent ? strikeBitmap(glyph, static_cast<float>(faceMetrics.unitsPerEm), false)
                                                 : std::nullopt) {
        // A bitmap HarfBuzz cannot measure: its box at one pixel per design unit (y down).
        xMin = static_cast<int>(std::floor(bitmap->box.left));
        xMax = static_cast<int>(std::ceil(bitmap->box.right));
        yMax = static_cast<int>(std::ceil(-bitmap->box.top));
        yMin = static_cast<int>(std::floor(-bitmap->box.bottom));
    } else {
        // No ink (a space): an empty box on the baseline at the origin.
        xMin = xMax = 0;
        yMin = yMax = 0;
    }
    // HarfBuzz measures the file's own shape, without the simulated weight or slant. A glyph with
    // no outline keeps the box found above.
    if (bold || italic) {
        DrawRect box = outline(glyph).bounds();
        if (!outline(glyph).isEmpty()) {
            xMin = static_cast<int>(std::floor(box.left));
            xMax = static_cast<int>(std::ceil(box.right));
            yMax = static_cast<int>(std::ceil(-box.top));
            yMin = static_cast<int>(std::floor(-box.bottom));
        }
    }
    m.leftSideBearing = xMin;
    m.rightSideBearing = m.advanceWidth - xMax;
    // With a vertical origin at 880, ink from -80 to 800 and an advance height of 1000, the top
    // bearing is 80 and the bottom one 1000 - 960 = 40.
    m.topSideBearing = m.verticalOriginY - yMax;
    m.bottomSideBearing = m.advanceHeight - (m.verticalOriginY - yMin);
    return m;
}

const DrawPath& FontFace::outline(uint32_t glyph) const
{
    std::lock_guard lock(mutex);
    auto found = outlines.find(glyph);
    if (found != outlines.end())
        return found->second;
    // The entry is made before loading, so a glyph that fails to load or has no outline is
    // remembered as an empty path.
    DrawPath& path = outlines[glyph];
    path.setWinding(true);
    FT_Face face = handles->face;
    // Unscaled and unhinted loading gives the shape in design units, so one cached outline serves
    // every size. The mutex stays held because the load overwrites the face's single glyph slot.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0
        && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* source = &face->glyph->outline;
        if (bold) {
            // With 1000 units per em the strength is 41. Emboldening grows the shape to the right
            // and upward, so it is moved back by half, 20 units, to spread the growth over both
            // sides.
            FT_Pos strength = faceMetrics.unitsPerEm / 24;
            FT_Outline_EmboldenXY(source, strength, strength);
            FT_Outline_Translate(source, -strength / 2, -strength / 2);
        }
        if (italic) {
            // In 16.16 fixed point, where 0x10000 is 1: x becomes x + 0.2y, so a point 700 above
            // the baseline moves 140 to the right. It runs before the callbacks flip y; afterwards
            // the slant would lean left.
            FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kObliqueShear * 0x10000), 0, 0x10000};
            FT_Outline_Transform(source, &shear);
        }
        FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        OutlineSink sink{&path};
        FT_Outline_Decompose(source, &funcs, &sink);
        // The last contour has no following moveTo to close it.
        if (sink.open)
            path.closeFigure();
    }
    return path;
}

// Tries the colour sources in turn, stopping at the first that has this glyph, and caches the
// answer. The lock is released during the search since strikeBitmap takes the same mutex.
bool FontFace::isColorGlyph(uint32_t glyph) const
{
    if (!colorLayersPresent && !colorBitmapsPresent && !colorDocumentsPresent)
        return false;
    {
        std::lock_guard lock(mutex);
        auto found = colorGlyphs.find(glyph);
        if (found != colorGlyphs.end())
            return found->second;
    }
    bool color = colorLayersPresent
        && hb_ot_color_glyph_get_layers(hb_font_get_face(handles->font), glyph, 0, nullptr, nullptr) > 0;
    if (!color && colorDocumentsPresent) {
        hb_blob_t* document = hb_ot_color_glyph_reference_svg(hb_font_get_face(handles->font), glyph);
        color = hb_blob_get_length(document) > 0;
        hb_blob_destroy(document);
    }
    if (!color && colorBitmapsPresent) {
        hb_blob_t* png = hb_ot_color_glyph_reference_png(handles->font, glyph);
        color = hb_blob_get_length(png) > 0;
        hb_blob_destroy(png);
        if (!color) {
            hb_blob_t* sbix = hb_face_reference_table(hb_font_get_face(handles->font), HB_TAG('s', 'b', 'i', 'x'));
            // Size 0 is enough here, as the question is whether any strike holds the glyph and not
            // which fits best.
            color = strikePicture(sbix, hb_face_get_glyph_count(hb_font_get_face(handles->font)), glyph, 0.0f)
                        .has_value();
            hb_blob_destroy(sbix);
        }
        if (!color)
            color = strikeBitmap(glyph, 0.0f, false).has_value();
    }
    std::lock_guard lock(mutex);
    colorGlyphs.emplace(glyph, color);
    return color;
}

std::vector<ColorLayer> FontFace::colorLayers(uint32_t glyph) const
{
    std::vector<ColorLayer> out;
    if (!colorLayersPresent)
        return out;
    hb_face_t* face = hb_font_get_face(handles->font);
    // With no output array the call just returns the number of layers. The second call fills the
    // array and writes back how many it stored.
    unsigned count = hb_ot_color_glyph_get_layers(face, glyph, 0, nullptr, nullptr);
    std::vector<hb_ot_color_layer_t> layers(count);
    hb_ot_color_glyph_get_layers(face, glyph, 0, &count, layers.data());
    layers.resize(count);
    const std::vector<DrawColor> colors = palette();
    for (const hb_ot_color_layer_t& layer : layers) {
        ColorLayer entry;
        entry.glyph = layer.glyph;
        // 0xFFFF, and any index the palette does not hold, take the text's colour.
        entry.foreground = layer.color_index >= colors.size();
        if (!entry.foreground)
            entry.color = colors[layer.color_index];
        out.push_back(entry);
    }
    return out;
}

// Reads the font's first palette, with channels brought from 0..255 to 0..1. A font without
// palettes gives an empty list, which makes every layer in colorLayers take the text's colour.
std::vector<DrawColor> FontFace::palette() const
{
    hb_face_t* face = hb_font_get_face(handles->font);
    unsigned count = hb_ot_color_palette_get_colors(face, 0, 0, nullptr, nullptr);
    std::vector<hb_color_t> entries(count);
    hb_ot_color_palette_get_colors(face, 0, 0, &count, entries.data());
    std::vector<DrawColor> colors;
    for (unsigned i = 0; i < count; ++i) {
        const hb_color_t c = entries[i];
        colors.push_back({hb_color_get_red(c) / 255.0f, hb_color_get_green(c) / 255.0f,
            hb_color_get_blue(c) / 255.0f, hb_color_get_alpha(c) / 255.0f});
    }
    return colors;
}

std::optional<ColorPicture> FontFace::colorPicture(uint32_t glyph, float pixelsPerEm, const DrawColor& text) const
{
    if (colorDocumentsPresent) {
        // A document that is absent, refused or lacks the glyph's element falls through to the
        // bitmaps.
        if (auto picture = documentPicture(glyph, pixelsPerEm, text))
            return picture;
    }
    return bitmapPicture(glyph, pixelsPerEm);
}

std::optional<ColorPicture> FontFace::documentPicture(uint32_t glyph, float pixelsPerEm, const DrawColor& text) const
{
    hb_blob_t* blob = hb_ot_color_glyph_reference_svg(hb_font_get_face(handles->font), glyph);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // The bytes are copied into a string, so the blob can be released before they are parsed.
    std::optional<std::string> bytes = length > 0 ? unpackDocument(data, length) : std::nullopt;
    hb_blob_destroy(blob);
    if (!bytes)
        return std::nullopt;
    // A document the font carries is outside input like any SVG file: read with the same
    // checks, and a refused one leaves the glyph to its outline.
    try {
        SvgImage document = SvgImage::fromBytes(*bytes);
        document.resolveColors(palette(), text);
        const double scale = pixelsPerEm / static_cast<double>(faceMetrics.unitsPerEm);
        // One document may describe several glyphs; OpenType gives each an element whose id is
        // "glyph" and the glyph index. The scale takes design units to pixels: 32 pixels per em
        // over 1024 units is 0.03125.
        auto drawn = document.renderElement("glyph" + std::to_string(glyph), scale);
        if (!drawn)
            return std::nullopt;
        return ColorPicture{std::move(drawn->first), drawn->second, document.usesContextColor()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Looks for a PNG through HarfBuzz, then a JPEG or TIFF strike, then a bitmap FreeType can decode.
// The image keeps its stored size; box says where and how large it is to be drawn at the size
// asked.
std::optional<ColorPicture> FontFace::bitmapPicture(uint32_t glyph, float pixelsPerEm) const
{
    if (!colorBitmapsPresent)
        return std::nullopt;
    hb_blob_t* png = hb_ot_color_glyph_reference_png(handles->font, glyph);
    unsigned length = 0;
    const char* data = hb_blob_get_data(png, &length);
    QImage image;
    if (length > 0)
        image.loadFromData(reinterpret_cast<const uchar*>(data), static_cast<int>(length), "PNG");
    hb_blob_destroy(png);
    DrawRect box;
    hb_glyph_extents_t extents{};
    if (!image.isNull()) {
        if (!hb_font_get_glyph_extents(handles->font, glyph, &extents) || extents.width == 0 || extents.height == 0)
            return std::nullopt;
        // The extents place the picture in design units, y up from the baseline.
        const float k = pixelsPerEm / static_cast<float>(faceMetrics.unitsPerEm);
        // At 20 pixels per em and 1000 units k is 0.02: a top of 800 with a height of -1000 gives
        // a box from -16 to 4, with y down.
        box = {extents.x_bearing * k, -extents.y_bearing * k, (extents.x_bearing + extents.width) * k,
            -(extents.y_bearing + extents.height) * k};
    } else {
        hb_face_t* face = hb_font_get_face(handles->font);
        hb_blob_t* sbix = hb_face_reference_table(face, HB_TAG('s', 'b', 'i', 'x'));
        if (auto strike = strikePicture(sbix, hb_face_get_glyph_count(face), glyph, pixelsPerEm)) {
            // Decoded before the table is released below, because the strike's data points into
            // it.
            image.loadFromData(reinterpret_cast<const uchar*>(strike->data), static_cast<int>(strike->length),
                strike->format);
            // The strike's offsets place the picture's bottom-left corner in its own pixels, y up.
            const float k = pixelsPerEm / static_cast<float>(strike->ppem);
            // With a strike of 100 pixels per em drawn at 50, k is 0.5: an origin 10 below the
            // baseline puts the bottom at 5, and a picture 100 high puts the top at -45.
            box.left = static_cast<float>(strike->originX) * k;
            box.bottom = -static_cast<float>(strike->originY) * k;
            box.right = box.left + static_cast<float>(image.width()) * k;
            box.top = box.bottom - static_cast<float>(image.height()) * k;
        }
        hb_blob_destroy(sbix);
    }
    if (image.isNull())
        return strikeBitmap(glyph, pixelsPerEm, true);
    if (image.width() > Canvas::kMaxSide || image.height() > Canvas::kMaxSide)
        return std::nullopt;
    ColorPicture picture{Canvas(image.width(), image.height(), CanvasFormat::Bgra8), box};
    picture.image.impl().image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

// Loads a glyph from FreeType's nearest strike and accepts it only as a BGRA bitmap within the
// canvas limit. With withImage false just the box matters, which serves measuring and the colour
// test. The lock lasts to the end because the bitmap read here lives in the shared slot.
std::optional<ColorPicture> FontFace::strikeBitmap(uint32_t glyph, float pixelsPerEm, bool withImage) const
{
    std::lock_guard lock(mutex); // the face's size and glyph slot are shared
    FT_Face face = handles->face;
    const int strike = chooseStrike(face, pixelsPerEm);
    if (strike < 0 || FT_Select_Size(face, strike) != 0 || FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0)
        return std::nullopt;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The row length is compared with width times 4 so that the copy below stays within each row.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP || bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0
        || bitmap.rows == 0 || !bitmap.buffer || bitmap.width > unsigned(Canvas::kMaxSide)
        || bitmap.rows > unsigned(Canvas::kMaxSide) || std::abs(bitmap.pitch) < static_cast<int>(bitmap.width) * 4)
        return std::nullopt;
    // The strike's pixels scaled to the size asked; the bitmap's top-left corner lies
    // bitmap_left right of the origin and bitmap_top above the baseline.
    const float k = pixelsPerEm / (static_cast<float>(face->available_sizes[strike].y_ppem) / 64.0f);
    // A strike of 128 pixels per em drawn at 32 gives k = 0.25: a bitmap_top of 100 puts the top
    // at -25, and 128 rows put the bottom at 7.
    const float left = static_cast<float>(slot->bitmap_left) * k, top = -static_cast<float>(slot->bitmap_top) * k;
    const DrawRect box{left, top, left + static_cast<float>(bitmap.width) * k, top + static_cast<float>(bitmap.rows) * k};
    // A single-pixel canvas stands in when no image is wanted, which spares the full-size memory.
    ColorPicture picture{Canvas(withImage ? static_cast<int>(bitmap.width) : 1, withImage ? static_cast<int>(bitmap.rows) : 1,
                             CanvasFormat::Bgra8),
        box};
    if (!withImage)
        return picture;
    // FreeType hands these pixels out premultiplied by alpha (B, G, R, A bytes), as the
    // canvas holds them: they are copied, not converted, or every soft edge would be
    // multiplied by its alpha twice and darken. A channel above its alpha (a damaged
    // font) is held at the alpha.
    QImage image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), QImage::Format_ARGB32_Premultiplied);
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        // A negative pitch means the rows are stored bottom first, so they are taken in reverse to
        // fill the image from the top.
        const unsigned char* from = bitmap.pitch > 0 ? bitmap.buffer + static_cast<size_t>(y) * bitmap.pitch
                                                     : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - y) * -bitmap.pitch;
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
        for (unsigned x = 0; x < bitmap.width; ++x, from += 4) {
            const unsigned a = from[3];
            // Packs the bytes into the 0xAARRGGBB value Qt uses. With an alpha of 128, a red of
            // 200 is stored as 128.
            to[x] = a << 24 | std::min<unsigned>(from[2], a) << 16 | std::min<unsigned>(from[1], a) << 8
                | std::min<unsigned>(from[0], a);
        }
    }
    picture.image.impl().image = std::move(image);
    return picture;
}

// Shapes a whole run at once, so ligatures and kerning apply. Each result holds a glyph index, the
// UTF-16 position in text that it came from, and its advance and offset in design units. Vertical
// runs go top to bottom, others left to right.
std::vector<ShapedGlyph> FontFace::shape(std::u16string_view text, bool vertical) const
{
    std::vector<ShapedGlyph> out;
    if (text.empty())
        return out;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
        static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
    hb_shape(handles->font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    out.reserve(count);
    // HarfBuzz counts y upward, so moving down a vertical line is a negative advance; negating it
    // and the y offset gives values that grow downward.
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, position[i].x_advance, -position[i].y_advance,
            position[i].x_offset, -position[i].y_offset});
    hb_buffer_destroy(buffer);
    return out;
}

} // namespace Platform
