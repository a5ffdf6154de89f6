/*
 * Three option dialogs that follow one pattern: fetch the services, build rows from their present
 * values, run create(), and copy the rows back only when it returns true. A missing service ends
 * the dialog before a row is made. The rows belong to the dialog, so the plain pointers kept here,
 * also inside the button's callback, are good as long as the dialog lives.
 */
#include "dialog/SettingDialogs.h"

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemText.h"
#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/Direct3DService.h"
#include "media/YUVformat.h"
#include "system/FileName.h"
#include "system/SettingService.h"

namespace Dialog {
namespace {

DialogItemListBox* addChoices(DialogTemplate& dialog, const std::u16string& label, int32_t value,
    std::initializer_list<const char16_t*> choices)
{
    // The position in the list is the stored value. A value outside the choices opens on the first
    // one: with two choices, 5 or -1 selects 0, and OK then stores that 0.
    auto* row = dialog.addListBox(label, value >= 0 && size_t(value) < choices.size() ? value : 0);
    for (const char16_t* choice : choices)
        row->addItem(choice);
    return row;
}

} // namespace

bool GeneralSettingDialog::show()
{
    auto* edit = Edit::EditService::get();
    auto* settings = Setting::SettingService::get();
    if (!edit || !settings)
        return false;
    auto* range = addChoices(*this, u"フレーム移動時の範囲選択", edit->moveFrameSelectRangeMode,
        {u"しない", u"Shiftキーを押しながらフレーム移動した時"});
    auto* enter = addChoices(*this, u"ダイアログをEnterキーで決定", settings->edit().enableEnterSubmit,
        {u"決定ボタンが無い時のみ", u"する"});
    auto* alt = addChoices(*this, u"Alt+左クリックドラックで右クリックドラック操作", edit->altLeftClickToRightClick,
        {u"しない", u"する"});
    // Pointers to the four service strings, in the same order as labels and rows, so that one
    // index ties label, row and destination together in both loops.
    std::u16string* amounts[] = {
        &edit->customMoveFrameA, &edit->customMoveFrameB, &edit->customMoveFrameC, &edit->customMoveFrameD};
    const char16_t* labels[] = {u"カスタムフレーム移動A", u"カスタムフレーム移動B", u"カスタムフレーム移動C", u"カスタムフレーム移動D"};
    DialogItemMoveFrameText* rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = addMoveFrameText(labels[i], *amounts[i]);
    addStatic(u"移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます");
    if (!create())
        return false;
    edit->moveFrameSelectRangeMode = range->selected;
    settings->edit().enableEnterSubmit = enter->selected;
    edit->altLeftClickToRightClick = alt->selected;
    for (int i = 0; i < 4; ++i)
        *amounts[i] = rows[i]->text;
    return true;
}

bool DislpaySettingDialog::show()
{
    auto* graphics = Media::Direct3DService::get();
    if (!graphics)
        return false;
    auto* mode = addChoices(*this, u"高DPI表示", graphics->HighDpiMode, {u"固定サイズ表示", u"拡大サイズ表示"});
    addStatic(u"アプリケーションの再起動後に反映されます");
    if (!create())
        return false;
    graphics->HighDpiMode = mode->selected;
    // Sets the frame the cursor is already on, so the position does not change.
    if (auto* edit = Edit::EditService::get())
        edit->setCurrentFrame(edit->getCurrentScene()->cursorFrame);
    return true;
}

bool OutputFileSettingDialog::show()
{
    auto* edit = Edit::EditService::get();
    auto* graphics = Media::Direct3DService::get();
    if (!edit || !graphics)
        return false;
    auto owned = std::make_unique<DialogItemFile>(u"ファイル出力完了時のサウンド", edit->outputCompleteSoundFile, false);
    owned->buttonCaption = u"ファイル";
    DialogItemFile* sound = add(std::move(owned));
    sound->buttonId = addButton([sound] {
        // Once the control exists, its text may be newer than the row's, so the file dialog starts
        // from what the user has typed.
        std::u16string path = sound->control ? sound->control->text() : sound->text;
        if (!showOpenFileDialog(path, System::FileName::makeFilterString(u"WavFile (*.wav)\0*.wav\0\0")))
            return;
        // Both copies are updated: the row's text is what OK stores, the control's is what the
        // user sees.
        sound->text = path;
        if (sound->control)
            sound->control->setText(path);
    });
    addMargin(2);
    const auto& table = Media::YUVformat::rgbToYuv();
    const int32_t known = table.find(graphics->OutputYUVColorSpace);
    // Row 0 is the automatic choice, so table entry n sits at row n + 1; entry 2, for example, is
    // selected as row 3. This needs the automatic item to be added before the table's entries.
    auto* space = addListBox(u"YUV色空間", graphics->OutputYUVColorSpace.empty() || known < 0 ? 0 : known + 1);
    space->addItem(u"自動");
    for (const auto& entry : table.entries)
        space->addItem(entry.name);
    auto* range = addChoices(*this, u"YUVレンジ", graphics->OutputYUVColorRange, {u"Limited", u"Full"});
    addStatic(u"ファイル出力時にYUVが利用される場合の設定です");
    if (!create())
        return false;
    edit->outputCompleteSoundFile = sound->text;
    // The name is stored, not the position. Row 0 gives the empty string, which the next opening
    // shows as automatic again.
    graphics->OutputYUVColorSpace =
        space->selected > 0 && size_t(space->selected) < space->choices.size() ? space->choices[size_t(space->selected)]
                                                                                : std::u16string();
    graphics->OutputYUVColorRange = range->selected;
    return true;
}

} // namespace Dialog
