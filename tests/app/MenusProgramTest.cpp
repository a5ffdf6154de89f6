// The Edit, Display, Setting and Etc menus through the real program in automation mode: the
// steps choose items, press keys and list menus; the answers fill the dialogs by their titles.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/ProgramRun.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

// A 64 x 48, 30 fps scene with one figure on frames 0 to 99 of layer 0.
const std::string kProject = "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
                             "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
                             "video.scale=1\r\naudio.rate=48000\r\ncursor.frame=0\r\n"
                             "[0]\r\nlayer=0\r\nframe=0,99\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n";

std::string runWith(ProgramRun& program, const fs::path& data, const std::string& answers, const std::string& ini,
    const fs::path& project = {})
{
    // The caller's text is appended behind the [Logger] section, so it has to open with a section
    // header of its own; a bare key would land in [Logger].
    program.writeFile(data / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n" + ini);
    program.writeFile(program.root / "answers.json", answers);
    program.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((program.root / "answers.json").string()));
    program.start(project.empty() ? QStringList{} : QStringList{QString::fromStdString(project.string())});
    // Waits up to two minutes. EXPECT is used because the fatal ASSERT macros cannot stand in a
    // function that returns a value; a failed run therefore still returns its log, and the
    // caller's checks go on.
    EXPECT_TRUE(program.waitForExit(120000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    return program.allLogText(data / "Log");
}

// Takes the data folder from the ProgramRun. A call with four arguments can fit both overloads,
// because fs::path and std::string convert into each other here. The argument that already is an
// fs::path decides: in second place it is the data folder, in fourth place the project.
std::string runWith(ProgramRun& program, const std::string& answers, const std::string& ini = {},
    const fs::path& project = {})
{
    return runWith(program, program.dataFolder(), answers, ini, project);
}

// A plain substring search, so the caller pins the edges: "\nSave project\tCtrl+S\n" matches only
// a whole menu line, while a part without line breaks may match in the middle of one.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Two steps for the answers array: the menu entry that opens the save dialog, then the path that
// answers it. The text ends in a comma, so another step must follow it in the array. The path goes
// in unescaped and must hold no quote or backslash.
std::string saveAs(const fs::path& path)
{
    return R"({"menu": ["ファイル", "プロジェクトを別名で保存"]}, {"dialog": "save", "path": ")" + path.string() + R"("},)";
}

} // namespace

// One run saves the project after each operation, and the saved files, not the log, show what the
// key did. The Edit menu is listed before any key is pressed, as the later steps give its entries
// something to work on.
TEST(MenusProgram, EditMenuGreysWithoutTargetsAndItsKeysMoveDeleteUndoAndRedo)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    const fs::path moved = program.root / "moved.tvp2", deleted = program.root / "deleted.tvp2",
                   restored = program.root / "restored.tvp2", redone = program.root / "redone.tvp2";
    // The last menu step is an ordinary escaped literal because its entry name ends in a
    // parenthesis followed by a quote, the very pair that would close the raw string. The
    // std::string around it lets the pieces be joined with +.
    const std::string log = runWith(program, R"([
        {"show": ["編集"]},
        {"menu": ["編集", "元に戻す"]},
        {"key": "PgDown"},
        )" + saveAs(moved) + R"(
        {"key": "Home"},
        {"key": "Tab"},
        {"key": "Delete"},
        )" + saveAs(deleted) + R"(
        {"key": "Ctrl+Z"},
        )" + saveAs(restored) + R"(
        {"key": "Ctrl+Shift+Z"},
        )" + saveAs(redone) + R"(
        {"show": ["編集", "移動"]},
        )" + std::string("{\"menu\": [\"編集\", \"クリップボードにイメージをコピー(背景透過)\"]}") + R"(
    ])", "", project);
    // In the listing a lone "-" is a separator, a tab stands before the shortcut, and " (greyed)"
    // ends a disabled entry. The lines are matched as one block, so their order counts as well.
    EXPECT_TRUE(has(log, "automation menu [編集]\n移動\n-\nオブジェクトを切り取り\tCtrl+X (greyed)\n"
                         "オブジェクトをコピー\tCtrl+C (greyed)\nオブジェクトを貼り付け\tCtrl+V (greyed)\n"
                         "オブジェクトを削除\tDelete (greyed)\nオブジェクトを複製\tCtrl+D (greyed)\n")) << log;
    for (const char* greyed : {"オブジェクトを左側に詰める (greyed)", "オブジェクトを切り取りして詰める\tCtrl+Shift+X (greyed)",
             "オブジェクトを切り出し\tCtrl+T (greyed)", "オブジェクトの長さを変更 (greyed)",
             "オブジェクトの表示・非表示 (greyed)"})
        EXPECT_TRUE(has(log, std::string("\n") + greyed + "\n")) << greyed << log;
    // Nothing to undo yet (the log line of the whole menu is cut before its end).
    EXPECT_TRUE(has(log, "automation menu disabled [編集>元に戻す]")) << log;
    // The listing spells the key PageDown, while the step that presses it says PgDown.
    EXPECT_TRUE(has(log, "\nカスタムフレーム次移動A\tPageDown\n")) << log;
    // The project starts with cursor.frame=0 and the settings name no amount, so one PgDown moves
    // by the default of 5 frames.
    EXPECT_TRUE(has(program.readFile(moved), "cursor.frame=5\r\n")) << program.readFile(moved);
    // [0.0] is the section of the figure's first effect; when it is missing from the saved file,
    // the object itself is gone. The undo check below wants it back with its effect name, and the
    // redo check wants it gone again.
    EXPECT_FALSE(has(program.readFile(deleted), "[0.0]"));
    EXPECT_TRUE(has(program.readFile(restored), "[0.0]\r\neffect.name=図形"));
    EXPECT_FALSE(has(program.readFile(redone), "[0.0]"));
    // Frame 0, not 5: Home took the cursor back after the first save.
    EXPECT_TRUE(has(log, "copy frame image to clipboard frame=0 format=87")) << log;
    EXPECT_FALSE(has(log, "[ERROR]")) << log;
}

// The amount comes from the settings file here, not from the dialog, and both directions are used,
// so that a wrong step in either one shows in the saved cursor.
TEST(MenusProgram, CustomMovesInSecondsFollowTheSceneRate)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    const fs::path moved = program.root / "moved.tvp2";
    // "1.5f" does not move; "1.5" seconds at 30 fps is 45 frames; letters do nothing.
    runWith(program, R"([
        {"key": "PgDown"},
        {"key": "PgDown"},
        {"key": "PgUp"},
        )" + saveAs(moved) + R"(
        {"show": ["編集"]}
    ])", "[Edit]\r\nCustomMoveFrameA=1.5\r\n", project);
    // The cursor goes 0, 45, 90 and back to 45, and 90 still lies within the figure's frames 0 to
    // 99. Without the PgUp the file would say 90.
    EXPECT_TRUE(has(program.readFile(moved), "cursor.frame=45\r\n")) << program.readFile(moved);
}

TEST(MenusProgram, DisplayMenuSkipsZoomEntriesThatAreNoIntegersAndSwitchesTheXyGrid)
{
    ProgramRun program;
    // The zoom list is read from system.conf, which runWith does not touch, so it can be written
    // ahead of the run.
    program.writeFile(program.dataFolder() / "system.conf", "[Config]\r\nPreviewZoom=0,abc,50,-5,100\r\n");
    const std::string log = runWith(program, R"([
        {"show": ["表示", "プレビュー編集の拡大表示"]},
        {"menu": ["表示", "グリッド(XY軸)の表示"]},
        {"show": ["表示"]}
    ])");
    EXPECT_TRUE(has(log, "[WARN] [Menu::DisplayMenu] PreviewZoom entry is no integer, skipped: abc")) << log;
    // Header, entries and separator are matched without a gap: 50 and 100 become lines, while abc
    // and -5 leave none and 0 gives no "0%" line.
    EXPECT_TRUE(has(log, "automation menu [表示>プレビュー編集の拡大表示]\nWindowSize\n50%\n100%\n-\nズームイン\t+ (NumPad)\n"))
        << log;
    EXPECT_TRUE(has(log, "set xy grid enable=1")) << log;
    // The listing shows the tick because the menu is shown after the step that switches the grid;
    // a listing made before it would not prove the switch.
    EXPECT_TRUE(has(log, "\nグリッド(XY軸)の表示 (checked)\n")) << log;
    EXPECT_TRUE(has(log, "automation menu [表示]\nレイヤー編集 (checked)\n")) << log;
    // The switch is still on at the next start.
    const std::string settings = program.readFile(program.dataFolder() / "tarvok2.ini");
    // The line break in front keeps a longer key that merely ends in GridXY from matching.
    EXPECT_TRUE(has(settings, "\r\nGridXY=1\r\n")) << settings;
}

// A small script named xdg-open stands in for the desktop's opener and writes down how it was
// called. The folder path holds a blank, both kinds of quote and a command substitution, so a path
// that went through a shell would come out split or would leave a file behind.
TEST(MenusProgram, EtcMenuOpensFoldersAsOneArgumentOfXdgOpenAndShowsTheVersion)
{
    ProgramRun program(false);
    // A per-user data folder whose path a shell would split or run.
    const fs::path xdg = program.root / "x y'\"$(touch pwned)";
    // The data folder lies below XDG_DATA_HOME, which is set by hand here, so this test passes it
    // to runWith itself instead of relying on dataFolder().
    const fs::path data = xdg / "tarvok2";
    fs::create_directories(data / "Script");
    program.environment.insert("XDG_DATA_HOME", QString::fromStdString(xdg.string()));
    const fs::path bin = program.root / "bin", record = program.root / "opened.txt";
    // Each call adds one line with the number of arguments and the first of them. A path handed
    // over whole gives "1|" and the path; one split at its blank would give a count above 1. The
    // record file lies outside the oddly named folder, as its path stands in single quotes in the
    // script.
    program.writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.string() + "'\n");
    // The script needs its execute bit, or the search through PATH would not take it.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Put in front of the old PATH, so that this script is found before an installed xdg-open,
    // while the other tools stay within reach.
    program.environment.insert("PATH", QString::fromStdString(bin.string()) + ":" + program.environment.value("PATH"));
    const std::string log = runWith(program, data, R"([
        {"menu": ["その他", "アプリケーションデータ", "スクリプトフォルダ"]},
        {"menu": ["その他", "アプリケーションデータ", "図形ファイルフォルダ"]},
        {"menu": ["その他", "Webサイト", "Tarvok Plenar2 Webページ"]},
        {"menu": ["その他", "バージョン情報"]},
        {"menu": ["その他", "プラグイン情報"]},
        {"dialog": "プラグイン情報", "list": [{"sort": 0}]}
    ])", "");
    // The two openers run detached: wait for both lines, not just the first.
    const std::string expected = "1|" + (data / "Script").string() + "\n1|" + (data / "Figure").string() + "\n";
    // Polls for up to 200 times 50 ms, about 10 seconds. The length is compared and not the text,
    // because both orders of the two lines have the same length.
    std::string opened;
    for (int i = 0; i < 200 && opened.size() < expected.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (fs::exists(record))
            opened = program.readFile(record);
    }
    // Detached, they may also finish in either order.
    EXPECT_EQ(opened.size(), expected.size()) << opened;
    EXPECT_TRUE(has(opened, "1|" + (data / "Script").string() + "\n")) << opened;
    EXPECT_TRUE(has(opened, "1|" + (data / "Figure").string() + "\n")) << opened;
    // The touch in the folder's name has a relative path, so its file would appear in the working
    // directory of whichever shell ran it; both the run's root and the test's own directory are
    // looked at.
    EXPECT_FALSE(fs::exists(program.root / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    // No https address in the installation's settings: nothing opens.
    EXPECT_TRUE(has(log, "[WARN] [Menu::EtcMenu] web page address is not an https address")) << log;
    EXPECT_TRUE(has(log, "Tarvok Plenar2 2.0beta19")) << log;
    // No plugin is installed: the table is empty and still answers a header click.
    EXPECT_TRUE(has(log, "automation dialog [プラグイン情報]\n")) << log;
}

// The second dialog answer has no menu step before it: a refused value leaves the dialog open, and
// the next answer goes to that same dialog.
TEST(MenusProgram, BackupDialogRefusesZeroAndALowerMaximumDeletesTheOldestAtOnce)
{
    ProgramRun program;
    std::vector<fs::path> backups;
    for (int i = 1; i <= 8; ++i) {
        // The files are written in the order of the dates in their names, so name and time of
        // writing agree on which is oldest. The "0" in front of the digit holds for days up to 9.
        backups.push_back(program.dataFolder() / "Backup" / ("AutoBackup_2026-12-0" + std::to_string(i) + "_10-00-00-000.tvp2"));
        program.writeFile(backups.back(), kProject);
    }
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "バックアップ履歴の設定"]},
        {"dialog": "バックアップ履歴の設定", "rows": {"バックアップファイルの最大数": "0"}},
        {"dialog": "バックアップ履歴の設定", "rows": {"バックアップファイルの最大数": "5"}}
    ])");
    EXPECT_TRUE(has(log, "automation refused [バックアップ履歴の設定] 値が不正です (1 - 100)")) << log;
    // Eight files and a maximum of 5 leave three to delete: indexes 0 to 2, the days 01 to 03, are
    // gone, and 3 to 7 remain without a restart.
    for (size_t i = 0; i < backups.size(); ++i)
        EXPECT_EQ(fs::exists(backups[i]), i >= 3) << backups[i];
    EXPECT_TRUE(has(program.readFile(program.dataFolder() / "tarvok2.ini"), "AutoBackupFileMax=5\r\n"));
}

// The steps after the switch name the menu in the new language within the same run, so they find
// their entries only if the menus were rebuilt at once. The second half goes the other way, from a
// start in en back to the built-in texts.
TEST(MenusProgram, LanguageSwitchRebuildsTheMenusAndDefaultRestoresThem)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    program.writeFile(program.dataFolder() / "Language" / "en.tvl2",
        "[Menu]\r\nファイル=File\r\nプロジェクトを保存=Save project\r\n");
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "言語の設定"]},
        {"dialog": "言語の設定", "rows": {"言語": "en"}},
        {"show": ["File"]},
        {"menu": ["File", "Save project"]}
    ])", "", project);
    EXPECT_TRUE(has(log, "automation menu [File]\n")) << log;
    EXPECT_TRUE(has(log, "\nSave project\tCtrl+S\n")) << log;
    // The language file has no line for this entry, so it keeps its built-in name in the
    // translated menu.
    EXPECT_TRUE(has(log, "\nプロジェクトを開く\tCtrl+O\n")) << log;
    EXPECT_TRUE(has(log, "save project file : " + project.string())) << log;
    EXPECT_TRUE(has(program.readFile(program.dataFolder() / "tarvok2.ini"), "[Translate]\r\nLanguage=en\r\n"));

    ProgramRun again;
    again.writeFile(again.dataFolder() / "Language" / "en.tvl2", "[Menu]\r\nファイル=File\r\n");
    // The steps can still say 設定, because this language file translates only the title of the File
    // menu.
    const std::string back = runWith(again, R"([
        {"menu": ["設定", "言語の設定"]},
        {"dialog": "言語の設定", "rows": {"言語": "Default"}},
        {"show": ["ファイル"]}
    ])", "[Translate]\r\nLanguage=en\r\n");
    EXPECT_TRUE(has(back, "automation menu [ファイル]\n")) << back;
}

// Three runs share one ProgramRun on purpose: keyboard.ini outlives each of them, so the second
// run starts with the key that the first one saved and has something to reset.
TEST(MenusProgram, ShortcutKeysChangedInTheDialogAreSavedShownAndPressedAndResetToNothing)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    // Line 3: the File menu registers its commands first, its live lists without keys.
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "ショートカットキーの設定"]},
        {"dialog": "ショートカットキーの設定", "list": [{"line": 3, "set": "F2"}]},
        {"show": ["ファイル"]},
        {"key": "F2"}
    ])", "", project);
    // The whole file is compared, so it may hold the one changed shortcut and no line for a key
    // left at its default. The entry is named by its menu and its built-in text, and F2 is stored
    // as code 113.
    EXPECT_EQ(program.readFile(program.dataFolder() / "keyboard.ini"),
        "[shortcut.0]\r\nname=ファイル:プロジェクトを保存\r\ncode=113\r\n");
    EXPECT_TRUE(has(log, "\nプロジェクトを保存\tF2\n")) << log;
    EXPECT_TRUE(has(log, "save project file : " + project.string())) << log;

    const std::string reset = runWith(program, R"([
        {"menu": ["設定", "ショートカットキーの設定"]},
        {"dialog": "ショートカットキーの設定", "list": [{"menu": "全てのショートカットキーを標準に戻す"}]},
        {"show": ["ファイル"]}
    ])");
    EXPECT_EQ(program.readFile(program.dataFolder() / "keyboard.ini"), "");
    EXPECT_TRUE(has(reset, "\nプロジェクトを保存\tCtrl+S\n")) << reset;

    // Cancelled, nothing changes.
    const std::string cancelled = runWith(program, R"([
        {"menu": ["設定", "ショートカットキーの設定"]},
        {"dialog": "ショートカットキーの設定", "list": [{"line": 3, "set": "F3"}], "button": "Cancel"}
    ])");
    // Empty since the reset; had Cancel stored F3, a [shortcut.0] section would stand here.
    EXPECT_EQ(program.readFile(program.dataFolder() / "keyboard.ini"), "");
}

// One open dialog takes three answers. 99 is below the minimum of 100, and 30001 is above the
// maximum of 30000, so the first two are refused; the third is accepted and closes the dialog.
TEST(MenusProgram, CacheSizesRefuseValuesOutOfRangeAndLandInTheirSections)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "キャッシュサイズの設定"]},
        {"dialog": "キャッシュサイズの設定", "rows": {"画像キャッシュサイズ [MB]": "99"}},
        {"dialog": "キャッシュサイズの設定",
         "rows": {"画像キャッシュサイズ [MB]": "200", "プレビュー再生のバッファリング時間 [ms]": "30001"}},
        {"dialog": "キャッシュサイズの設定",
         "rows": {"プレビュー再生のバッファリング時間 [ms]": "1000", "VRAMデータキャッシュサイズ [MB]": "0",
                  "ファイルハンドルキャッシュ数": "7"}}
    ])");
    EXPECT_TRUE(has(log, "automation dialog [キャッシュサイズの設定]\n画像キャッシュサイズ [MB]=768\n音声キャッシュサイズ [MB]=64\n"
                         "音声波形キャッシュサイズ [MB]=64\nモデルデータキャッシュサイズ [MB]=64\n"
                         "VRAMデータキャッシュサイズ [MB]=384\n"
                         "ファイルハンドルキャッシュ数=20\nプレビュー再生のバッファリング時間 [ms]=500"))
        << log;
    EXPECT_TRUE(has(log, "automation refused [キャッシュサイズの設定] 値が不正です (100 - ")) << log;
    EXPECT_TRUE(has(log, "automation refused [キャッシュサイズの設定] 値が不正です (100 - 30000)")) << log;
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    // 200 was typed in the second, refused answer and not again in the third, so its being saved
    // shows that a refusal keeps what the other fields hold. 0 is a valid size for the VRAM cache.
    for (const char* line : {"ImageCacheSize=200\r\n", "VramCacheSize=0\r\n", "FileHandleMax=7\r\n", "BufferTime=1000\r\n"})
        EXPECT_TRUE(has(ini, line)) << line << ini;

    // Refusals that end in Cancel keep every value.
    runWith(program, R"([
        {"menu": ["設定", "キャッシュサイズの設定"]},
        {"dialog": "キャッシュサイズの設定", "rows": {"音声キャッシュサイズ [MB]": "9"}},
        {"dialog": "キャッシュサイズの設定", "rows": {"音声キャッシュサイズ [MB]": "20"}, "button": "Cancel"}
    ])");
    const std::string kept = program.readFile(program.dataFolder() / "tarvok2.ini");
    // runWith has rewritten the settings file without this key, so 64 is the default written by
    // this run and not a value left over from the first one.
    EXPECT_TRUE(has(kept, "AudioCacheSize=64\r\n")) << kept;
}

// Amounts ending in f are whole frames, as in the default 5f, and amounts without it are seconds,
// which may have a fraction. "1.5f" is therefore refused and "1.5" taken, and the key uses the new
// amount in the same run.
TEST(MenusProgram, GeneralSettingsRefuseAFrameAmountWithAFractionAndTheNextAmountMoves)
{
    ProgramRun program;
    const fs::path project = program.root / "p.tvp2";
    program.writeFile(project, kProject);
    const fs::path moved = program.root / "moved.tvp2";
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "共通操作の設定"]},
        {"dialog": "共通操作の設定", "rows": {"カスタムフレーム移動A": "1.5f"}},
        {"dialog": "共通操作の設定", "rows": {"カスタムフレーム移動A": "1.5"}},
        {"key": "PgDown"},
        )" + saveAs(moved) + R"(
        {"menu": ["設定", "画面の設定"]},
        {"dialog": "画面の設定", "rows": {"高DPI表示": "固定サイズ表示"}, "button": "Cancel"}
    ])", "", project);
    EXPECT_TRUE(has(log, "automation dialog [共通操作の設定]\nフレーム移動時の範囲選択=Shiftキーを押しながらフレーム移動した時\n"
                         "ダイアログをEnterキーで決定=決定ボタンが無い時のみ\n"
                         "Alt+左クリックドラックで右クリックドラック操作=しない\nカスタムフレーム移動A=5f\n"
                         "カスタムフレーム移動B=1\nカスタムフレーム移動C=30\nカスタムフレーム移動D=60"))
        << log;
    EXPECT_TRUE(has(log, "automation refused [共通操作の設定] 値が不正です")) << log;
    // 1.5 seconds at the scene's 30 fps are 45 frames, counted from frame 0; with the old amount
    // the file would say 5.
    EXPECT_TRUE(has(program.readFile(moved), "cursor.frame=45\r\n")) << program.readFile(moved);
    EXPECT_TRUE(has(log, "automation dialog [画面の設定]\n高DPI表示=拡大サイズ表示")) << log;
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    EXPECT_TRUE(has(ini, "CustomMoveFrameA=1.5\r\n")) << ini;
    // The screen dialog was answered with another choice and then Cancel, so the mode is still the
    // one that its listing showed.
    EXPECT_TRUE(has(ini, "HighDpiMode=1\r\n")) << ini;
}

// Four dialogs are cancelled before the log dialog is confirmed, three of them with a changed row,
// so that the settings file is written at the end and would carry any value that slipped through.
TEST(MenusProgram, LogSettingsStoreTheLevelAsItsIndexAndCancelledDialogsChangeNothing)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "バックアップ履歴の設定"]},
        {"dialog": "バックアップ履歴の設定", "rows": {"ファイル履歴の最大数": "3"}, "button": "Cancel"},
        {"menu": ["設定", "キャッシュサイズの設定"]},
        {"dialog": "キャッシュサイズの設定", "rows": {"画像キャッシュサイズ [MB]": "300"}, "button": "Cancel"},
        {"menu": ["設定", "共通操作の設定"]},
        {"dialog": "共通操作の設定", "rows": {"カスタムフレーム移動B": "2"}, "button": "Cancel"},
        {"menu": ["設定", "言語の設定"]},
        {"dialog": "言語の設定", "button": "Cancel"},
        {"menu": ["設定", "ログの設定"]},
        {"dialog": "ログの設定", "rows": {"ログファイルの記録対象レベル": "NONE"}}
    ])");
    // runWith writes FileLogLevel=2, which the dialog shows as INFO; choosing NONE stores 0.
    EXPECT_TRUE(has(log, "automation dialog [ログの設定]\nログウィンドウの表示対象レベル=INFO\n"
                         "ログファイルの記録対象レベル=INFO\n")) << log;
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    for (const char* line : {"FileLogLevel=0\r\n", "HistoryFileMax=10\r\n", "ImageCacheSize=768\r\n",
             "CustomMoveFrameB=1\r\n"})
        EXPECT_TRUE(has(ini, line)) << line << ini;
}

TEST(MenusProgram, InputPluginOrderAndExtensionsLandInTheirSectionsAndAnEmptyTextRestoresTheDefaults)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "入力プラグインの設定"]},
        {"dialog": "入力プラグインの設定", "list": [{"line": 3, "menu": "先頭に移動"}, {"line": 0, "set": "*.WAV; *.Foo"}]}
    ])");
    EXPECT_TRUE(has(log, "automation dialog [入力プラグインの設定]\nUncompressed Image File Reader\tbmp,tga\n"
                         "WIC image file reader\tpng,jpg,bmp,gif\nAVI/AVI2 File Reader\tavi\nWave File Reader\twav\n"))
        << log;
    // "*.WAV; *.Foo" becomes one extension: the stars, dots, blank and semicolon are dropped and
    // the letters made small, which leaves "wavfoo". Only a comma parts extensions, as the
    // readers' own lists show.
    EXPECT_TRUE(has(log, "[Audio] wavfoo -> [Wave File Reader]")) << log;
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    // A reader's priority is its line in the list, so moving the last one to the top pushes each
    // of the other three down by one.
    for (const char* section : {"[Input.Wave File Reader]\r\npriority=0\r\next=wavfoo\r\n",
             "[Input.Uncompressed Image File Reader]\r\npriority=1\r\n", "[Input.WIC image file reader]\r\npriority=2\r\n",
             "[Input.AVI/AVI2 File Reader]\r\npriority=3\r\n"})
        EXPECT_TRUE(has(ini, section)) << section << ini;

    // A text with nothing an extension may hold gives the reader its own extensions again
    // (the settings file starts afresh, so the reader is last once more).
    runWith(program, R"([
        {"menu": ["設定", "入力プラグインの設定"]},
        {"dialog": "入力プラグインの設定", "list": [{"line": 3, "set": "x"}, {"line": 3, "set": " ;*."}]}
    ])", "[Input.Wave File Reader]\r\next=foo\r\n");
    const std::string restored = program.readFile(program.dataFolder() / "tarvok2.ini");
    // The key stays with an empty value. It stands before priority because the settings file
    // already held ext when the run began; in the first run both keys were new and priority came
    // first.
    EXPECT_TRUE(has(restored, "[Input.Wave File Reader]\r\next=\r\npriority=3\r\n")) << restored;
}

// Only the range is changed in the dialog, yet the colour space is stored too: OK writes what the
// dialog shows, and the unknown name was shown as automatic, whose stored form is the empty text.
TEST(MenusProgram, OutputSettingsShowAnUnknownColourSpaceAsAutomaticAndStoreItEmpty)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "ファイル出力の設定"]},
        {"dialog": "ファイル出力の設定", "rows": {"YUVレンジ": "Full"}}
    ])", "[Direct3D]\r\nOutputYUVColorSpace=Nope\r\n");
    EXPECT_TRUE(has(log, "automation dialog [ファイル出力の設定]\nファイル出力完了時のサウンド=\nYUV色空間=自動\nYUVレンジ=Limited"))
        << log;
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    EXPECT_TRUE(has(ini, "\nOutputYUVColorSpace=\r\n")) << ini;
    EXPECT_TRUE(has(ini, "\nOutputYUVColorRange=1\r\n")) << ini;
}

TEST(MenusProgram, PresetColourOrderLabelsAndHiddenEntriesLandInTheirSections)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "プリセット色メニューの設定"]},
        {"dialog": "プリセット色メニューの設定", "list": [
            {"line": 1, "check": false}, {"line": 7, "menu": "先頭に移動"},
            {"line": 1, "set": "base.x"}, {"line": 1, "set": "base\\light"}]}
    ])");
    EXPECT_TRUE(has(log, "automation dialog [プリセット色メニューの設定]\n[x] white\t\n[x] red\t\n")) << log;
    EXPECT_TRUE(has(log, "使用できない文字が含まれています")) << log;
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    // Cuts out one section, from its header to the line break before the next header, so that a
    // key is not found in another colour's section. The + 2 keeps the last line's own break. A
    // missing section gives an empty string, on which the checks below fail.
    auto section = [&ini](const std::string& name) {
        const size_t at = ini.find("[" + name + "]\r\n");
        return at == std::string::npos ? std::string() : ini.substr(at, ini.find("\r\n[", at + 1) + 2 - at);
    };
    EXPECT_TRUE(has(section("Color.black"), "\norder=0\r")) << ini;
    EXPECT_TRUE(has(section("Color.white"), "\norder=1\r")) << ini;
    // The doubled backslash in the answers is JSON's escape for one, as the raw string passes both
    // on; here C++ escapes it. Both mean base\light.
    EXPECT_TRUE(has(section("Color.white"), "\nlabel=base\\light\r")) << ini;
    EXPECT_TRUE(has(section("Color.red"), "\nhide=1\r")) << ini;
    // Yellow was never touched, which shows that a colour left alone is written as well, as not
    // hidden.
    EXPECT_TRUE(has(section("Color.yellow"), "\nhide=0\r")) << ini;
}

// The extension cell's edit ends when the focus leaves it (Tab) and when Enter is released
// in it, though Enter does not confirm a dialog with an OK button; the lines are logged as
// the operations left them. The built-in readers have no settings: their entry is greyed.
TEST(MenusProgram, InputPluginCellsCommitOnLeavingAndOnEnterAndReadersWithoutSettingsGreyTheirEntry)
{
    ProgramRun program;
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "入力プラグインの設定"]},
        {"dialog": "入力プラグインの設定", "list": [
            {"line": 3, "type": "*.WAV; *.Foo", "key": "Tab"},
            {"line": 0, "type": "BMP,Tga,Xyz", "key": "Enter"},
            {"line": 2, "menu": "プラグインの設定"},
            {"line": 1, "type": "left open"}]}
    ])");
    EXPECT_TRUE(has(log, "automation list [入力プラグインの設定]\nUncompressed Image File Reader\tbmp,tga,xyz\n"
                         "WIC image file reader\tpng,jpg,bmp,gif\nAVI/AVI2 File Reader\tavi\nWave File Reader\twavfoo"))
        << log;
    EXPECT_TRUE(has(log, "automation context menu entry greyed [プラグインの設定]")) << log;
    EXPECT_TRUE(has(log, "automation answer [入力プラグインの設定] OK")) << log;
    // OK commits the edit left open.
    const std::string ini = program.readFile(program.dataFolder() / "tarvok2.ini");
    // "left open" loses its blank and is stored as leftopen, so text committed by OK is tidied
    // just as text committed by a key is.
    for (const char* section : {"[Input.Wave File Reader]\r\npriority=3\r\next=wavfoo\r\n",
             "[Input.Uncompressed Image File Reader]\r\npriority=0\r\next=bmp,tga,xyz\r\n",
             "[Input.WIC image file reader]\r\npriority=1\r\next=leftopen\r\n"})
        EXPECT_TRUE(has(ini, section)) << section << ini;
}

// The log keeps the program's own text of an error; the box shows the language file's.
TEST(MenusProgram, ErrorTextsAreLoggedInTheProgramsLanguageAndShownTranslated)
{
    // A step, so that the run ends after it.
    const std::string kShowFile = R"([{"show": ["ファイル"]}])";
    ProgramRun program;
    program.writeFile(program.dataFolder() / "Language" / "en.tvl2",
        "[Message]\r\n指定のファイルが存在しません=File not found\r\n");
    // The project path names a file that does not exist, which raises the error at start-up; the
    // path then follows the translated text in the box.
    const std::string log = runWith(program, kShowFile, "[Translate]\r\nLanguage=en\r\n", program.root / "missing.tvp2");
    EXPECT_TRUE(has(log, "[Dialog::showError] show error dialog.\n指定のファイルが存在しません")) << log;
    EXPECT_TRUE(has(log, "message box [Tarvok Plenar2]\nFile not found\n" + (program.root / "missing.tvp2").string()))
        << log;
    EXPECT_FALSE(has(log, "show error dialog.\nFile not found")) << log;

    ProgramRun posted;
    posted.writeFile(posted.dataFolder() / "Language" / "en.tvl2",
        "[Message]\r\nプロジェクトの読み込みに失敗しました=The project could not be read\r\n");
    // The project file is there but holds a layer index of -1, so this run fails while reading,
    // with a different message and a reason after the path.
    posted.writeFile(posted.root / "broken.tvp2", "[project]\r\nversion=2001900\r\n[layer.0]\r\nlayer=-1\r\n");
    const std::string later = runWith(posted, kShowFile, "[Translate]\r\nLanguage=en\r\n", posted.root / "broken.tvp2");
    EXPECT_TRUE(has(later, "show error dialog.\nプロジェクトの読み込みに失敗しました")) << later;
    // The translated text goes first; the file and why, from outside, follow as they are.
    EXPECT_TRUE(has(later, "message box [Tarvok Plenar2]\nThe project could not be read\n"
                               + (posted.root / "broken.tvp2").string() + "\ninvalid layer index."))
        << later;
}

// A language file named "Default" would be a second "Default" choice: it is not offered,
// and the named language survives an unchanged OK.
TEST(MenusProgram, LanguageChoicesHoldOneDefaultAndAnUnchangedOkKeepsTheLanguage)
{
    ProgramRun program;
    program.writeFile(program.dataFolder() / "Language" / "Default.tvl2", "[Menu]\r\nファイル=Fichier\r\n");
    program.writeFile(program.dataFolder() / "Language" / "en.tvl2", "[Menu]\r\nファイル=File\r\n");
    // The dialog step has neither rows nor a button, which confirms it with OK as it stands.
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "言語の設定"]},
        {"dialog": "言語の設定"},
        {"show": ["File"]}
    ])", "[Translate]\r\nLanguage=en\r\n");
    EXPECT_TRUE(has(log, "automation dialog [言語の設定]\n言語=en")) << log;
    EXPECT_TRUE(has(log, "language file not offered, its name is the built-in texts'")) << log;
    // The menu says File and not Fichier, so the file named Default took no part in the
    // translation.
    EXPECT_TRUE(has(log, "automation menu [File]\n")) << log;
    EXPECT_TRUE(has(program.readFile(program.dataFolder() / "tarvok2.ini"), "[Translate]\r\nLanguage=en\r\n"));
}

// The menu-order dialogs name their entries as the popups do: translated while a language
// file is active.
TEST(MenusProgram, MenuOrderDialogsShowTheEntriesTranslatedNames)
{
    ProgramRun program;
    program.writeFile(program.dataFolder() / "Language" / "en.tvl2",
        "[Effect]\r\n図形=Figure\r\n直線移動=Linear move\r\n");
    const std::string log = runWith(program, R"([
        {"menu": ["設定", "オブジェクト追加メニューの設定"]},
        {"dialog": "オブジェクト追加メニューの設定", "button": "Cancel"},
        {"menu": ["設定", "トラックバー移動メニューの設定"]},
        {"dialog": "トラックバー移動メニューの設定", "button": "Cancel"}
    ])", "[Translate]\r\nLanguage=en\r\n");
    // One name from each dialog: the figure from the object menu's list and the linear move from
    // the track bar's. The mark and the tab around the name tie the match to a list line.
    for (const char* line : {"\n[x] Figure\t", "\n[x] Linear move\t"})
        EXPECT_TRUE(has(log, line)) << line << log;
    // The built-in name must not appear as a list line either, or the entry would be shown under
    // both names.
    EXPECT_FALSE(has(log, "\n[x] 図形\t")) << log;
}
