#include "effect/filter/EdgeFilter.h"

#include "undo/UpdateFlags.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"エッジ抽出";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 1000, 0.1),
        Items::number(u"しきい値", 0, -100, 100, 0.01),
        Items::color(u"色", 0xffffff),
        // Each of the two edge kinds tells the filter when it changes: the one turned on
        // turns the other off.
        Items::notifying(Items::check(u"輝度エッジを抽出", true)),
        Items::notifying(Items::check(u"透明度エッジを抽出", false)),
    };
    return table;
}

enum Item { kLevel, kThreshold, kColor, kLumaEdges, kAlphaEdges };

} // namespace

struct EdgeShaders {
    EdgeShaders()
    {
        colour.loadEmbedded("edge_color.frag");
        luma.loadEmbedded("edge_luma.frag");
        alpha.loadEmbedded("edge_alpha.frag");
    }
    Media::PixelShader colour, luma, alpha;
};

std::shared_ptr<EdgeShaders> EdgeFilter::makeCommonResource()
{
    return std::make_shared<EdgeShaders>();
}

EdgeFilter::EdgeFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

bool EdgeFilter::onRequest(const EffectRequest& request)
{
    if (request.code != EffectRequest::kItemChanged)
        return false;
    auto& luma = table.check(kLumaEdges);
    auto& alpha = table.check(kAlphaEdges);
    if (luma.value && alpha.value) {
        const auto* changed = reinterpret_cast<const EffectItem*>(request.argument);
        (changed == &alpha ? luma : alpha).value = false;
        if (request.edit)
            request.edit->refreshAllSettings();
    }
    return true;
}

Media::ResourceBufferPtr EdgeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    EdgeShaders& s = shaders();
    Media::PixelShader& shader = checked(kLumaEdges) ? s.luma : checked(kAlphaEdges) ? s.alpha : s.colour;
    FilterPass::Color c;
    color(kColor, section, c);
    const struct {
        float color[4];
        float limit;
        float ratio;
        float pad[2];
    } constants{{c[0], c[1], c[2], c[3]}, float(number(kThreshold, section) / 100.0),
        float(number(kLevel, section) / 100.0), {}};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    FilterPass::draw(shader, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind EdgeFilter::kind{49, kName, &registerBuiltin<EdgeFilter>};

} // namespace Effect
