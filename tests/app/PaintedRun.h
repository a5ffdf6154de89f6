#pragma once
// The real program on an X server with what its controls paint: every text a control draws
// is written with its place on the screen (the automation's painted-text log), so a test
// reads what shows, where, and in what order, from the program itself.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace TestSupport {

// A text a control drew: its place on the screen and the text, in drawing order.
struct Painted {
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    int centreY() const { return y + height / 2; }
};

inline std::vector<Painted> readPainted(const std::filesystem::path& file)
{
    std::vector<Painted> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Painted p;
        if (!(fields >> p.x >> p.y >> p.width >> p.height))
            continue;
        fields.get();
        std::getline(fields, p.text);
        out.push_back(p);
    }
    return out;
}

class PaintedRun {
public:
    // settings: more sections of tarvok2.ini (the pane's place, say); prepare: writes more of
    // the installation (keys, dialog answers) before the program starts.
    PaintedRun(const QString& display, const std::string& project, const std::string& settings = {},
        const std::function<void(ProgramRun&)>& prepare = {})
        : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(paintedFile().string()));
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
        // The main window's own layout: the settings docked at the right, as a new user has it.
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=40\r\ny=40\r\nw=1600\r\nh=900\r\n"
            "[Setting]\r\nSliderMoveMode=0\r\n[Edit]\r\nEditResume=1\r\n" + settings);
        if (prepare)
            prepare(run);
        const std::filesystem::path file = run.root / "p.tvp2";
        run.writeFile(file, project);
        run.start({QString::fromStdString(file.string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
            && !mainWindowShown(display, run, "^p\\.tvp2").isNull();
        settle();
    }
    std::filesystem::path paintedFile() const { return run.root / "painted.txt"; }
    std::vector<Painted> painted() const { return readPainted(paintedFile()); }
    // Waits until the program has handled the input sent so far and drawn what it asked for,
    // then until drawing that comes later (a frame rendered on a worker) has been quiet for
    // a while. A drawing that repeats the one before it word for word (an open field's caret
    // blinking) is not news: it does not hold the wait open.
    void settle() const
    {
        EXPECT_TRUE(inputHandled(display, run)) << "the program did not come to the input";
        QElapsedTimer timer;
        timer.start();
        std::error_code ec;
        auto size = std::filesystem::file_size(paintedFile(), ec);
        std::string lastDrawing;
        QElapsedTimer quiet;
        quiet.start();
        while (timer.elapsed() < kScreenWaitMs && quiet.elapsed() < 1200) {
            QThread::msleep(100);
            const auto now = std::filesystem::file_size(paintedFile(), ec);
            if (now == size)
                continue;
            std::string drawing;
            if (now > size) {
                std::ifstream in(paintedFile(), std::ios::binary);
                in.seekg(static_cast<std::streamoff>(size));
                drawing.resize(now - size);
                in.read(drawing.data(), static_cast<std::streamsize>(drawing.size()));
                drawing.resize(static_cast<size_t>(in.gcount()));
            }
            if (drawing.empty() || drawing != lastDrawing)
                quiet.restart();
            lastDrawing = std::move(drawing);
            size = now;
        }
    }
    // Sends the input and returns once the program has handled it.
    void input(const QStringList& args)
    {
        EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString();
    }
    void clickAt(int x, int y)
    {
        input({"mousemove", QString::number(x), QString::number(y)});
        input({"click", "1"});
        settle();
    }
    std::string finish()
    {
        EXPECT_TRUE(run.terminate());
        return run.readFile(run.dataFolder() / "resume.tvp2");
    }
    std::string save() { return saveWithCtrlS(display, run, run.root / "p.tvp2"); }

    QString display;
    ProgramRun run;
    bool started = false;
};

// The last drawing of a row's name, and what the row drew last right of it on its line.
struct Row {
    Painted name;
    std::optional<Painted> value;
};

inline std::optional<Row> rowOf(const std::vector<Painted>& painted, const std::string& name, size_t from)
{
    std::optional<Row> row;
    size_t nameAt = from;
    for (size_t i = from; i < painted.size(); ++i)
        if (painted[i].text == name) {
            row = Row{painted[i], std::nullopt};
            nameAt = i;
        }
    if (!row)
        return row;
    // The value is the first column right of the name on its line (a row may show more
    // after it, such as a colour's components); the last text drawn there is what shows.
    // The column is taken from the row's last drawing: while the pane scrolled, other rows
    // were drawn on this line before it.
    auto onLine = [&](const Painted& p) {
        return p.x > row->name.x + row->name.width && p.x < row->name.x + 600
            && std::abs(p.centreY() - row->name.centreY()) <= 3;
    };
    int column = -1;
    for (size_t first : {nameAt, from}) {
        for (size_t i = first; i < painted.size(); ++i)
            if (onLine(painted[i]) && (column < 0 || painted[i].x + painted[i].width / 2 < column))
                column = painted[i].x + painted[i].width / 2;
        if (column >= 0)
            break;
    }
    for (size_t i = from; i < painted.size(); ++i)
        if (onLine(painted[i]) && painted[i].x <= column && column <= painted[i].x + painted[i].width)
            row->value = painted[i];
    return row;
}

// Text on the screen: enough pixels of the style's text colour inside the place it was drawn.
inline bool textShows(const QImage& screen, const Painted& p)
{
    int lit = 0;
    for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x)
            if (near(screen.pixel(x, y), 0xe0, 0xe0, 0xe0, 40))
                ++lit;
    return lit >= 3;
}

// What the rows of the settings window show now, name by name: the value drawn beside the
// name, checked on the screen too ("" when the name or the value is missing or covered).
inline std::string shown(PaintedRun& program, const std::string& name, size_t from, const std::filesystem::path& png)
{
    const std::optional<Row> row = rowOf(program.painted(), name, from);
    if (!row || !row->value)
        return "";
    if (!shoot(program.display, png))
        return "no screenshot";
    const QImage screen(QString::fromStdString(png.string()));
    if (!textShows(screen, row->name))
        return "name covered";
    if (!textShows(screen, row->value->text == "" ? row->name : *row->value))
        return "value covered";
    return row->value->text;
}

// The last drawing of a text, if any was drawn after `from`.
inline std::optional<Painted> lastPainted(const std::vector<Painted>& painted, const std::string& text, size_t from = 0)
{
    std::optional<Painted> found;
    for (size_t i = from; i < painted.size(); ++i)
        if (painted[i].text == text)
            found = painted[i];
    return found;
}

} // namespace TestSupport
