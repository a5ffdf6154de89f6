// Template dialogs and the File menu's lists beside what Qt alone does:
// - an 8-row template dialog made, laid out, shown and closed, against a QDialog built by
//   hand with the same widgets at the same places (aim: at most 1.5 times);
// - the memory of 1,000 such open-close cycles (aim: under 1 MB of growth);
// - the refresh of the menu bar with a list of 100 recent projects (aim: under 2 ms),
//   against filling a plain QMenu with 100 actions.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Resident.h"
#include "dialog/DialogTemplate.h"
#include "platform/ui/AutomationAnswers.h"
#include "window/WindowMenuManager.h"

namespace {

template <class F>
double microseconds(int rounds, F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        f(i);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

void report(const char* what, double ours, const char* anchorName, double anchor)
{
    std::printf("%-36s %10.2f us   %-34s %10.2f us   ratio %.2f\n", what, ours, anchorName, anchor, ours / anchor);
}

using BenchMemory::residentKb;

// Eight labelled number rows; automation has no answer for it, so it is cancelled once shown.
void templateDialog()
{
    Dialog::DialogTemplate dialog;
    dialog.title = u"bench";
    for (int i = 0; i < 8; ++i)
        dialog.addInteger(u"値" + std::u16string(1, char16_t(u'0' + i)), i, 0, 100);
    dialog.create();
}

void handBuiltDialog()
{
    QDialog dialog;
    dialog.setWindowTitle("bench");
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(QString::fromUtf8("値") + QString::number(i), &dialog);
        label->setGeometry(12, 12 + i * 27, 40, 21);
        auto* edit = new QLineEdit(QString::number(i), &dialog);
        edit->setGeometry(60, 12 + i * 27, 300, 21);
    }
    auto* ok = new QPushButton("OK", &dialog);
    ok->setGeometry(280, 240, 84, 21);
    dialog.setFixedSize(384, 275);
    dialog.show();
    dialog.done(0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::unsetenv("TARVOK2_AUTOMATION_ANSWERS");
    QApplication app(argc, argv);

    const int rounds = 300;
    for (int i = 0; i < 20; ++i) {
        templateDialog();
        handBuiltDialog();
    }
    const double ours = microseconds(rounds, [](int) { templateDialog(); });
    const double anchor = microseconds(rounds, [](int) { handBuiltDialog(); });
    report("8-row template dialog, open+close", ours, "hand-built QDialog, same widgets", anchor);

    QApplication::processEvents();
    const long before = residentKb();
    for (int i = 0; i < 1000; ++i) {
        templateDialog();
        if (i % 50 == 0)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    const long after = residentKb();
    std::printf("%-36s %10ld kB   (aim: under 1024 kB)\n", "growth over 1000 open-close cycles", after - before);

    Window::WindowMenuManager bar;
    std::vector<std::u16string> recent;
    for (int i = 0; i < 100; ++i)
        recent.push_back(u"/home/user/projects/a&b/project_" + std::u16string(1, char16_t(u'A' + i % 26)) + u".tvp2");
    Window::BaseMenu submenu(bar.menu(Window::WindowMenuManager::kFile), u"最近使ったプロジェクト");
    bar.addItemList(submenu, 100, [](int32_t) {}, [&recent] { return recent; });
    const double refresh = microseconds(rounds, [&](int) { bar.refreshMenuState(); });
    QMenu plain;
    const double fill = microseconds(rounds, [&](int) {
        plain.clear();
        for (const auto& path : recent)
            plain.addAction(QString::fromUtf16(path.data(), qsizetype(path.size())));
    });
    report("menu refresh, 100 recent (aim <2 ms)", refresh, "100 actions into a plain QMenu", fill);
    return 0;
}
