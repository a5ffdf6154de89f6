// The menu bar of the running program:
// - a language switch (the five menus and their shortcut commands built again, and every
//   other pane told) against building the same number of QMenu items by hand (aim: the
//   switch under 30 ms);
// - the refresh as the Edit menu opens (every enable, check and caption handler run, the
//   item lists rebuilt) against a QAction enable toggle per item (aim: under 0.5 ms).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ProgramBench.h"
#include "platform/ui/TopWindow.h"
#include "system/TranslateService.h"

namespace {

// Median milliseconds of rounds of f.
double medianOf(int rounds, const std::function<void()>& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(ProgramBench::millisecondsOf(f));
    return ProgramBench::percentile(times, 0.5);
}

void report(const char* what, double ours, const char* anchorName, double anchor, const char* aim)
{
    std::printf("%-34s %9.3f ms   %-36s %9.3f ms   ratio %6.2f   (aim %s)\n", what, ours, anchorName, anchor,
        anchor > 0 ? ours / anchor : 0.0, aim);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string project = "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=1280\nvideo.height=720\n"
                                "video.rate=30\nvideo.scale=1\naudio.rate=48000\n";
    return ProgramBench::runOnProject(argc, argv, project, [] {
        QMenuBar* bar = Window::WindowService::get()->mainWindowHandle()->widget()->findChild<QMenuBar*>();
        if (!bar || bar->actions().size() < 2 || !bar->actions()[1]->menu()) {
            std::printf("no menu bar\n");
            return;
        }
        int items = 0;
        for (QAction* top : bar->actions())
            if (QMenu* menu = top->menu())
                for (QAction* a : menu->findChildren<QAction*>())
                    items += a->isSeparator() ? 0 : 1;

        auto* translate = Translate::TranslateService::get();
        const double switchMs = medianOf(30, [&] {
            translate->setLanguageName(u"");
            translate->buildLanguageMenu();
        });
        const double handBuilt = medianOf(30, [&] {
            QMenu menu;
            for (int i = 0; i < items; ++i)
                menu.addAction(QString::number(i));
        });
        report("language switch, five menus", switchMs,
            ("QMenu with " + std::to_string(items) + " items").c_str(), handBuilt, "< 30 ms");

        QMenu* edit = bar->actions()[1]->menu();
        const QList<QAction*> editActions = edit->actions();
        const double refreshMs = medianOf(200, [&] { Q_EMIT edit->aboutToShow(); });
        const double toggles = medianOf(200, [&] {
            for (QAction* a : editActions)
                a->setEnabled(!a->isEnabled());
        });
        report("Edit menu refresh on opening", refreshMs,
            ("enable toggle of its " + std::to_string(editActions.size()) + " items").c_str(), toggles, "< 0.5 ms");
    });
}
