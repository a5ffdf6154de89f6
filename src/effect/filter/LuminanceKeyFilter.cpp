#include "effect/filter/LuminanceKeyFilter.h"

#include "effect/ChoiceLists.h"
#include "effect/filter/PixelConstantScope.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ルミナンスキー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"基準輝度", 2048, -4096, 8192, 1),
        Items::number(u"輝度範囲", 512, 0, 4096, 1),
        Items::select(u"モード", &ChoiceLists::luminanceKeyMode(), 0),
    };
    return table;
}

enum Item { kReference, kRange, kMode };

} // namespace

struct LuminanceKeyShaders {
    LuminanceKeyShaders() { key.loadEmbedded("luminance_key.frag"); }
    Media::PixelShader key;
};

std::shared_ptr<LuminanceKeyShaders> LuminanceKeyFilter::makeCommonResource()
{
    return std::make_shared<LuminanceKeyShaders>();
}

LuminanceKeyFilter::LuminanceKeyFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"抽出", itemTable())
{
}

Media::ResourceBufferPtr LuminanceKeyFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const struct {
        int32_t type;
        float offset;
        float range;
        float pad;
    } constants{selected(kMode), float(number(kReference, section) / 4096.0), float(number(kRange, section) / 4096.0),
        0.0f};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    // The mode as the pixel constant: an unknown one keeps nothing.
    PixelConstantScope scope{uint32_t(constants.type >= 0 && constants.type <= 5 ? constants.type : 6)};
    FilterPass::draw(shaders().key, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind LuminanceKeyFilter::kind{47, kName, &registerBuiltin<LuminanceKeyFilter>};

} // namespace Effect
