// The text input's picture for one frame of a full-HD scene: a 60-character text with an
// edge, revealed at 10 characters a second, once the glyph cache is warm. Printed beside
// a copy of one full-HD working-format frame (memcpy) measured in the same run.
#include <QApplication>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "effect/object/ObjectCatalogue.h"
#include "effect/object/TextInput.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "system/Config.h"
#include "system/FileName.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds per frame over frames 0..299 (the reveal grows, then the whole text shows).
double textFrames(Effect::TextInput& effect, Edit::Scene& scene, const Edit::ObjectRef& object, int rounds)
{
    // One clock spans all rounds, so the result is a mean over rounds × 100 drawn frames and a
    // single slow frame is averaged in, not reported apart.
    const auto start = Clock::now();
    int frames = 0;
    for (int r = 0; r < rounds; ++r)
        for (int frame = 0; frame < 300; frame += 3, ++frames) {
            Render::RenderSection section(&scene, frame);
            section.setObject(object);
            std::unique_ptr<Media::ResourceBuffer> out;
            effect.inputVideo(out, section);
        }
    // Flushed before the clock is read, so the cost of handing on the queued GPU commands counts
    // towards the frames that queued them.
    Media::Direct3DService::Get().context().flush();
    return millisecondsSince(start) / frames;
}

// Mean time of one copy; count is the divisor, so it must be above zero.
double copyFrames(int count)
{
    // Four 16-bit channels make 8 bytes a pixel: 1920 x 1080 x 8 = 16,588,800 bytes.
    const size_t bytes = size_t(1920) * 1080 * 8;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        // One source byte changes before each pass, so no copy repeats the one before and the
        // compiler has no reason to merge them.
        from[size_t(i) % bytes] = static_cast<unsigned char>(i);
        std::memcpy(to.data(), from.data(), bytes);
    }
    // The volatile read makes the copied data count as used; without it the optimiser could drop
    // the copies.
    volatile unsigned char sink = to[size_t(count) % bytes];
    (void)sink;
    return millisecondsSince(start) / count;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TARVOK2_AUTOMATION", "1");
    QApplication app(argc, argv);
    // On Unix QApplication takes the locale from the environment, so the decimal point is restored
    // after it.
    std::setlocale(LC_NUMERIC, "C");
    const auto folder = std::filesystem::temp_directory_path() / "tarvok2-bench-text-input";
    std::filesystem::create_directories(folder);
    System::FileName::setVariableList({{u"%AppInstall%", folder.u16string()}, {u"%AppData%", folder.u16string()}});
    auto user = System::Config::acquireUserDocument();
    Media::Direct2DService::acquire();
    Media::Direct3DService::acquire();
    Effect::EffectService::acquire(Effect::ObjectCatalogue::kinds());
    {
        // The scene, object and effect live in this inner block so that they are destroyed before
        // the services are released below.
        Edit::Scene scene(0, 0);
        scene.width = 1920;
        scene.height = 1080;
        scene.videoRate = 30;
        scene.videoScale = 1;
        auto effect = std::make_shared<Effect::TextInput>();
        Edit::ObjectRef object = scene.createObject(0, 0, 299);
        object->effects.push_back(effect);
        scene.rebuild();
        // Items are found by name and cast unchecked, so each name must belong to an item of the
        // type it is cast to.
        for (auto* item : effect->items) {
            if (item->name == u"テキスト")
                static_cast<Effect::EffectItemText*>(item)->text = u"吾輩は猫である。名前はまだ無い。Tarvok Plenar\n"
                                                                   u"どこで生れたかとんと見当がつかぬ。ABCDEFGHIJ";
            if (item->name == u"表示速度")
                static_cast<Effect::EffectItemNumber*>(item)->setValue(0, 10);
            if (item->name == u"サイズ")
                static_cast<Effect::EffectItemNumber*>(item)->setValue(0, 56);
            if (item->name == u"文字装飾")
                static_cast<Effect::EffectItemSelect*>(item)->value = 3; // 縁取り文字
        }
        // One round visits the same 100 frames as the measured rounds, so their glyphs have been
        // drawn before timing starts.
        textFrames(*effect, scene, object, 1); // warms the glyph cache
        const double text = textFrames(*effect, scene, object, 5);
        const double copy = copyFrames(200);
        std::printf("text input, 60 characters, edge, 10 per second, 1080p scene: %.3f ms per frame (aim < 5 ms)\n",
            text);
        std::printf("anchor: memcpy of one 1080p RGBA16F frame: %.3f ms\n", copy);
        std::printf("ratio text / anchor: %.2f\n", text / copy);
    }
    // Released in the reverse order of acquisition.
    Effect::EffectService::release();
    Media::Direct3DService::release();
    Media::Direct2DService::release();
    user.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
