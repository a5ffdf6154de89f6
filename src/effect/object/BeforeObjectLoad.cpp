#include "effect/object/BeforeObjectLoad.h"

#include "media/ResourceBuffer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"直前オブジェクト";

// It has no parameters of its own.
std::span<const ItemDecl> itemTable() { return {}; }

} // namespace

BeforeObjectLoad::BeforeObjectLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}
// The video worker keeps the filtered picture of the object it drew last in this frame;
// the first input to take it has it, once.
void BeforeObjectLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    auto* render = Render::RenderService::get();
    if (!section.cache || !render)
        return;
    out = render->videoWorker().takePreviousImage();
}

const EffectKind BeforeObjectLoad::kind{10, kName, &registerBuiltin<BeforeObjectLoad>};

} // namespace Effect
