#pragma once
// Text drawn with a font, decorations and optional script blocks: the whole text as one
// picture, or every character as an object of its own (optionally along the motion path).
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "effect/BuiltinEffect.h"
#include "media/TextDraw.h"

namespace Render {
class RenderSection;
}

namespace Effect {

class TextInput : public BuiltinEffect<TextInput> {
public:
    TextInput();
    static const EffectKind kind;

    // Where the text block sits on the object's position (origin factors of its size), how
    // short lines align, and the writing direction; one per choice of "文字揃え".
    struct Alignment {
        float originX, originY, lineAlignment;
        bool vertical;
    };
    // Edge width as a fraction of the size, shadow strength, rounded joins; one per choice
    // of "文字装飾".
    struct Decoration {
        float edge, shadow;
        bool rounded;
    };
    // Choices outside the tables give the first entry.
    static const Alignment& alignmentOf(int32_t choice);
    static const Decoration& decorationOf(int32_t choice);

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
    void updateItemStates() override;

    // The drawing parameters for a section; none: the items' first values at time 0.
    Media::TextDraw::Parameters prepareTextDraw(Render::RenderSection* section, const Alignment& alignment,
        const Decoration& decoration);
    // What one script block prints; a failing block prints nothing and logs a warning.
    std::u16string expandScript(Render::RenderSection* section, std::u16string_view block);
    // Every character through the object's filters and output on its own.
    void drawCharacterObjects(Render::RenderSection& section, Media::TextDraw& text, const Alignment& alignment);
    // Fits the object's length to the time its text needs to appear.
    bool fitObjectLength(const EffectRequest& request);

    // One script block "<?...?>": [begin, end) is the whole block, the script lies between.
    struct Block {
        size_t begin, end;
        std::u16string_view script(std::u16string_view text) const { return text.substr(begin + 2, end - begin - 4); }
    };
    // The first block at or after `from`. A linear scan: a NUL inside a block ends it unmatched.
    static std::optional<Block> findBlock(std::u16string_view text, size_t from);
    // The text with every block replaced by what the runner gives for it.
    static std::u16string expandBlocks(std::u16string_view text,
        const std::function<std::u16string(std::u16string_view script)>& run);
    // The one-line excerpt the timeline shows; cacheable is false for a text shown as it is.
    static std::u16string excerpt(std::u16string_view text, bool& cacheable);
    // round(seconds x rate / scale).
    static int32_t framesFor(double seconds, int32_t rate, int32_t scale);

    // Runs a block's script (UTF-8) for the effect and a section (none while fitting the
    // length) and gives what it printed; throws what the script raised. The script engine
    // installs it; without one every block fails with "not found script plugin.". Blocks
    // come from projects, aliases and default files: the runner must use the restricted
    // script state, also while fitting the length.
    using ScriptRunner = std::function<std::u16string(TextInput& effect, Render::RenderSection* section,
        const std::string& script)>;
    static void setScriptRunner(ScriptRunner runner);

private:
    // The excerpt is remembered with the text it was made from, so an undo that puts an
    // older text back never shows a stale name.
    mutable std::mutex nameMutex;
    mutable std::u16string nameSource;
    mutable std::u16string nameCache;
};

} // namespace Effect
