#include "effect/filter/CameraOption.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"カメラ制御オプション";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::select(u"オブジェクトの向き", &ChoiceLists::cameraOption(), 0),
        Items::check(u"裏面を表示しない", false),
    };
    return table;
}

enum Item { kFacing, kHideBack };

} // namespace

CameraOption::CameraOption()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"カメラ制御", itemTable())
{
}

Media::ResourceBufferPtr CameraOption::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    section.state.culling = checked(kHideBack);
    section.state.billboard = selected(kFacing);
    return input;
}

const EffectKind CameraOption::kind{72, kName, &registerBuiltin<CameraOption>};

} // namespace Effect
