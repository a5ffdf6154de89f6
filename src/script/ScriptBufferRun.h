#pragma once
// The GPU-side script functions' view of the running script instance. Made at the start of
// a script function call; the pixel options and read cache it works on go back into the
// instance when the call ends, however it ends.
#include "script/ScriptBufferHost.h"

namespace Plugin {

class ScriptPluginInstance;

class ScriptBufferRun : public ScriptBufferHost {
public:
    explicit ScriptBufferRun(ScriptPluginInstance& run);
    ~ScriptBufferRun() override;
    ScriptBufferRun(const ScriptBufferRun&) = delete;
    ScriptBufferRun& operator=(const ScriptBufferRun&) = delete;

    Media::ResourceBuffer* objectImage() override;
    void setObjectImage(std::unique_ptr<Media::ResourceBuffer> image) override;
    Render::RenderSection& renderSection() override;
    std::shared_ptr<Media::ResourceBuffer>& drawingTarget() override;
    ScriptPixelOptions& pixelOptions() override { return options; }
    ScriptPixelCache& pixelCache() override { return cache; }
    void refreshObjectFields() override;
    void setDrawn() override;
    std::u16string_view scriptName() override;
    std::u16string_view scriptFolder() override;
    Media::PixelShader* findPixelShader(std::string_view name) override;
    Media::ComputeShader* findComputeShader(std::string_view name) override;

private:
    ScriptPluginInstance& run;
    ScriptPixelOptions options;
    ScriptPixelCache cache;
};

} // namespace Plugin
