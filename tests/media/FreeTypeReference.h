/*
 * Loads one face of a font file, reports a character's metrics in pixels and adds its anti-aliased
 * coverage to a float alpha plane. Both start from unscaled font units and apply one factor, so no
 * hinting enters the numbers. Loading a character replaces the face's single glyph slot, so its
 * contents must be used before the next load.
 */
#pragma once
// Glyphs rasterised by FreeType alone, placed by the font's own metrics: the reference
// that text drawing is compared with.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace DrawTest {

class FreeTypeReference {
public:
    FreeTypeReference(const std::string& path, int index, float pixelSize) : size(pixelSize)
    {
        if (FT_Init_FreeType(&library) || FT_New_Face(library, path.c_str(), index, &face))
            throw std::runtime_error("reference font not loaded");
        scale = size / static_cast<float>(face->units_per_EM);
    }
    ~FreeTypeReference()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
        // library.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    struct Glyph {
        float advanceX, advanceY, verticalOriginY;
    };

    Glyph metrics(char32_t c, bool vertical)
    {
        FT_Load_Char(face, c, FT_LOAD_NO_SCALE | (vertical ? FT_LOAD_VERTICAL_LAYOUT : 0));
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        // The vertical origin's height above the baseline is the outline's top plus the top
        // bearing: 800 + 80 units at 0.02 pixels per unit give 17.6.
        return {m.horiAdvance * scale, m.vertAdvance * scale, (box.yMax + m.vertBearingY) * scale};
    }
    float ascent() const { return face->ascender * scale; }

    // Adds the character's coverage with its origin (on the baseline) at (x, y), y down.
    void draw(std::vector<float>& alpha, int width, int height, char32_t c, float x, float y)
    {
        FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        FT_Outline* outline = &face->glyph->outline;
        // A 16.16 factor from font units to 26.6 pixels: at 0.02 pixels per unit, 500 units become
        // 640, which is 10 pixels.
        FT_Fixed s = static_cast<FT_Fixed>(scale * 64.0f * 65536.0f);
        FT_Matrix matrix{s, 0, 0, s};
        FT_Outline_Transform(outline, &matrix);
        FT_Outline_Translate(outline, static_cast<FT_Pos>(std::lround(x * 64.0f)),
            static_cast<FT_Pos>(std::lround((height - y) * 64.0f)));
        Target target{&alpha, width, height};
        FT_Raster_Params params{};
        // Clipping keeps negative x out of spans(), which tests only the right edge.
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = spans;
        params.user = &target;
        params.clip_box = {0, 0, width, height};
        FT_Outline_Render(library, outline, &params);
    }

private:
    struct Target {
        std::vector<float>* alpha;
        int width, height;
    };
    static void spans(int y, int count, const FT_Span* span, void* user)
    {
        auto* t = static_cast<Target*>(user);
        // FreeType counts rows upward: with a height of 100, its row 70 is row 29 here.
        int row = t->height - 1 - y;
        if (row < 0 || row >= t->height)
            return;
        for (int i = 0; i < count; ++i)
            for (int x = span[i].x; x < span[i].x + span[i].len && x < t->width; ++x) {
                float& a = (*t->alpha)[static_cast<size_t>(row) * t->width + x];
                a = std::min(1.0f, a + span[i].coverage / 255.0f);
            }
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float size, scale;
};

} // namespace DrawTest
