// The list-view rows and the shortcut key dialog beside what the same work costs without us:
// - sorting 1,000 lines by a column header against std::sort of the same texts with the
//   same comparison (aim: at most 1.5 times);
// - the shortcut key dialog with 300 commands made, filled, shown and closed (aim: under
//   50 ms), against a QDialog holding a QTableWidget of the same texts.
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>

#include "dialog/DialogItemListView.h"
#include "dialog/ShortcutKeyDialog.h"
#include "system/Text.h"
#include "window/ShortcutService.h"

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

} // namespace

int main(int argc, char** argv)
{
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::unsetenv("TARVOK2_AUTOMATION_ANSWERS");
    QApplication app(argc, argv);

    // Names as a menu holds them: words with numbers of varying width, mixed case.
    std::mt19937 random(7);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 1000; ++i)
        texts.push_back(System::Utf8ToWide((random() % 2 ? "Item " : "item ") + std::to_string(random() % 5000) +
            (random() % 3 ? "" : " (copy)")));
    std::vector<int32_t> lines(texts.size());
    std::iota(lines.begin(), lines.end(), 0);
    const double ours = microseconds(50, [&](int) { Dialog::DialogItemListViewBase::sortLines(lines, texts, true); });
    const double anchor = microseconds(50, [&](int) {
        std::vector<std::u16string> copy = texts;
        std::sort(copy.begin(), copy.end(),
            [](const std::u16string& a, const std::u16string& b) { return System::compareName(a, b) < 0; });
    });
    report("header sort, 1000 lines", ours, "std::sort, same comparison", anchor);

    const auto keyboard = std::filesystem::temp_directory_path() / "tarvok2-bench-keyboard.ini";
    Window::ShortcutService shortcuts(System::Utf8ToWide(keyboard.string()));
    for (int i = 0; i < 300; ++i)
        shortcuts.registerCommand(u"メニュー:コマンド " + System::Utf8ToWide(std::to_string(i)), 0, [] {});
    const double dialog = microseconds(20, [&](int) {
        Dialog::ShortcutKeyDialog shown;
        shown.title = u"ショートカットキーの設定";
        shown.show(shortcuts);
    });
    const double table = microseconds(20, [&](int) {
        QDialog plain;
        auto* widget = new QTableWidget(int(shortcuts.commands().size()), 2, &plain);
        int row = 0;
        for (const auto& command : shortcuts.commands()) {
            widget->setItem(row, 0, new QTableWidgetItem(QString::fromStdU16String(command.name)));
            widget->setItem(row++, 1, new QTableWidgetItem(QString()));
        }
        widget->setGeometry(12, 12, 600, 600);
        plain.resize(624, 660);
        plain.show();
        QApplication::processEvents();
        plain.close();
    });
    report("shortcut dialog, 300 commands", dialog, "QDialog with a QTableWidget", table);
    std::filesystem::remove(keyboard);
    return 0;
}
