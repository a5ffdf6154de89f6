#include "effect/object/FrameLoad.h"

#include "effect/EffectItemCheck.h"
#include "media/RenderBuffer.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"フレームバッファ";

enum Item : size_t { kKeepAlpha, kClear };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::check(u"アルファチャンネルを維持", true),
        Items::check(u"フレームバッファをクリア", false),
    };
    return table;
}

} // namespace

FrameLoad::FrameLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}
// The frame so far, as the objects below left it: copied as it is, or with its alpha set
// to 1; then, when asked, the frame is emptied so that they show only through this copy.
void FrameLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    Media::RenderBuffer* target = section.state.target;
    if (!target || !target->getTexture())
        return;
    if (table.check(kKeepAlpha).value)
        out = target->copyToResourceBuffer(true);
    else
        out = target->copyToResourceBuffer(false);
    if (!table.check(kClear).value)
        return;
    target->createRenderTargetView();
    static const float transparent[4] = {0, 0, 0, 0};
    auto& context = Media::Direct3DService::Get().context();
    auto lock = context.lock();
    context.clear(*target->getTexture(), transparent);
}

const EffectKind FrameLoad::kind{8, kName, &registerBuiltin<FrameLoad>};

} // namespace Effect
