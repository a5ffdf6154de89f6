#include "effect/filter/DeinterlaceFilter.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"インターレース解除";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::select(u"解除方法", &ChoiceLists::deinterlaceMode(), 0),
    };
    return table;
}

} // namespace

struct DeinterlaceFilterShaders {
    DeinterlaceFilterShaders() { pass.loadEmbedded("deinterlace.frag"); }
    Media::PixelShader pass;
};

std::shared_ptr<DeinterlaceFilterShaders> DeinterlaceFilter::makeCommonResource()
{
    return std::make_shared<DeinterlaceFilterShaders>();
}

DeinterlaceFilter::DeinterlaceFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

Media::ResourceBufferPtr DeinterlaceFilter::process(Media::ResourceBufferPtr input, Render::RenderSection&)
{
    const struct {
        int32_t type;
        int32_t pad[3];
    } constants{selected(0), {}};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().pass, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind DeinterlaceFilter::kind{57, kName, &registerBuiltin<DeinterlaceFilter>};

} // namespace Effect
