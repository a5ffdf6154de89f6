/*
 * Runs the text typed into the effect as a script on the object's picture. createCommonResource
 * prepares a source with a name and engine but no text, shareResource takes over the one of
 * another instance, and filterVideo adds the current text for each run.
 */
#include "effect/filter/ScriptEdit.h"

#include "effect/EffectItemText.h"
#include "effect/ScriptEffect.h"
#include "media/ResourceBuffer.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"スクリプト制御";

enum Item { kScript };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::text(u"スクリプト"),
    };
    return table;
}

} // namespace

ScriptEdit::ScriptEdit()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"アニメーション効果", itemTable())
{
}

void ScriptEdit::createCommonResource()
{
    auto source = std::make_shared<ScriptSource>();
    source->name = kName;
    // Without a finder, or when it throws, the source is still stored, with its engine left as
    // constructed.
    if (ScriptEffect::engine().find) {
        try {
            source->engine = ScriptEffect::engine().find(std::nullopt);
        } catch (const std::exception& e) {
            System::Log::warn("Effect::ScriptEdit::createCommonResource", "%s", e.what());
        }
    }
    common = source;
}

void ScriptEdit::shareResource(const EffectBase& other)
{
    if (const auto* edit = dynamic_cast<const ScriptEdit*>(&other))
        common = edit->common;
}

void ScriptEdit::filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::ResourceBuffer>& in)
{
    // Moved before the check, so the picture passes through unchanged when there is no common
    // source.
    out = std::move(in);
    if (!common)
        return;
    // A copy, since the common source is const and may be shared with instances that hold other
    // text.
    ScriptSource source = *common;
    source.text = System::WideToUtf8(table.text(kScript).text);
    ScriptEffect::runSource(*this, source, ScriptOrigin::kScriptControl, section, out);
}

const EffectKind ScriptEdit::kind{67, kName, &registerBuiltin<ScriptEdit>};

} // namespace Effect
