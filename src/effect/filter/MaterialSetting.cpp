#include "effect/filter/MaterialSetting.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"材質設定(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"光沢度", 70, 0, 100, 1),
    };
    return table;
}

enum Item { kGloss };

} // namespace

MaterialSetting::MaterialSetting()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"カメラ制御", itemTable())
{
}

Media::ResourceBufferPtr MaterialSetting::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    section.state.glossiness = float(number(kGloss, section) / 100.0);
    return input;
}

const EffectKind MaterialSetting::kind{71, kName, &registerBuiltin<MaterialSetting>};

} // namespace Effect
