// The text window inside the program's start-up, holding a text object of 20,000 characters
// (400 lines): one keystroke is the character inserted, the edit transaction with its undo
// step, the relayout and the editor's repaint (aim: median at most 5 ms,
// p95 within twice the median), beside copying a full-HD 32-bit frame with memcpy; and the
// resident size over 1,000 keystrokes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ProgramBench.h"
#include "component/EffectTextSettingComponent.h"
#include "component/EffectTextSettingControl.h"
#include "edit/Scene.h"
#include "system/Singleton.h"

namespace {

using ProgramBench::millisecondsOf;
using ProgramBench::percentile;
using ProgramBench::residentKb;
using ProgramBench::settledResidentKb;

// What 1,000 keystrokes may keep: the undo steps (at most UndoMax, each the changed middle of
// the text) and the allocator's slack.
constexpr long kKeptBudgetKb = 4096;
constexpr double kMedianBudgetMs = 5.0;

// 400 lines of 49 characters and a line break each: 20,000 characters, saved with "\n".
std::string project()
{
    std::string line;
    for (int i = 0; i < 49; ++i)
        line += char('a' + i % 26);
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += line + "\\n";
    return "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=1280\nvideo.height=720\n"
           "video.rate=30\nvideo.scale=1\naudio.rate=48000\n"
           "[0]\nlayer=0\nframe=0,599\n[0.0]\neffect.name=テキスト\nテキスト="
        + text + "\n[0.1]\neffect.name=標準描画\n";
}

double anchorCopy()
{
    static std::vector<char> from(1920 * 1080 * 4, 1), to(1920 * 1080 * 4);
    return millisecondsOf([&] { std::memcpy(to.data(), from.data(), from.size()); });
}

} // namespace

int main(int argc, char** argv)
{
    return ProgramBench::runOnProject(argc, argv, project(), [] {
        auto* edit = Edit::EditService::get();
        auto& pane = *System::Singleton<Component::EffectTextSettingComponent>::get();
        edit->setFocusObject(edit->getCurrentScene()->getLayerEntry(0).objects.front());
        Window::WindowService::get()->showClient(&pane);
        auto& editor = pane.editor();
        if (!editor.hasTarget()) {
            std::printf("the text window holds no target\n");
            return;
        }
        editor.setFocus(true);
        editor.setCaret(int32_t(editor.text.size() / 2));
        std::printf("text %zu characters, editor %d x %d\n", editor.text.size(), editor.fullRect.width,
            editor.fullRect.height);

        // A character typed and taken back again, so the text keeps its length.
        auto keystroke = [&](int i) { editor.onChar(i % 2 == 0 ? u'x' : char16_t(8)); };
        for (int i = 0; i < 20; ++i)
            keystroke(i);
        std::vector<double> keys;
        for (int i = 0; i < 200; ++i)
            keys.push_back(millisecondsOf([&] { keystroke(i); }));
        std::vector<double> anchors;
        for (int i = 0; i < 200; ++i)
            anchors.push_back(anchorCopy());
        const double median = percentile(keys, 0.5), anchor = percentile(anchors, 0.5);
        std::printf("keystroke median %8.3f ms (budget %.1f ms)  p95 %8.3f ms (budget %.1f ms)   memcpy 1920x1080x4 "
                    "%8.3f ms   ratio %.2f\n",
            median, kMedianBudgetMs, percentile(keys, 0.95), 2 * median, anchor, median / anchor);

        // Its parts: the layout (the changed line shaped again), the repaint, and the transaction
        // that writes the text into the item with its undo step.
        std::vector<double> layouts, paints, transactions;
        for (int i = 0; i < 100; ++i) {
            layouts.push_back(millisecondsOf([&] { editor.updateTextLayout(); }));
            paints.push_back(millisecondsOf([&] { editor.draw(); }));
            editor.text += u'x';
            transactions.push_back(millisecondsOf([&] { editor.applyText(); }));
            editor.text.pop_back();
            editor.applyText();
        }
        std::printf("parts: relayout %8.3f ms  repaint %8.3f ms  transaction %8.3f ms (medians)\n",
            percentile(layouts, 0.5), percentile(paints, 0.5), percentile(transactions, 0.5));

        // Each keystroke asks the preview for the text drawn again, a picture of some 140 MB
        // at this length with its canvas and upload on top: the kept figure is read with no
        // render under way.
        const long before = settledResidentKb();
        for (int i = 0; i < 1000; ++i)
            keystroke(i);
        const long inFlight = residentKb() - before, kept = settledResidentKb() - before;
        std::printf("resident over 1000 keystrokes %+ld kB (budget +%ld kB), %+ld kB before the last render ended\n",
            kept, kKeptBudgetKb, inFlight);
    });
}
