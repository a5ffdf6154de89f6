// The timeline's display and editing options, which every timeline menu ends with, and the
// tempo-grid dialog.
#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/PopupEntries.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/GridDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "system/Log.h"
#include "system/SettingService.h"

namespace Component {

namespace {

// A toggle stores 1 for 0 and 0 for anything else.
int32_t toggled(int32_t value) { return value == 0 ? 1 : 0; }

} // namespace

// The check marks are a snapshot from when the menu is built, while each action toggles the value
// as it stands when clicked. The actions hold plain pointers, so pane and service must outlive the
// menu.
void EditComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    EditComponent* pane = this;
    Edit::EditService* service = edit;
    menu.push_back(checkItem(u"グリッド(BPM)の表示", tempoGrid != 0, [pane] {
        pane->tempoGrid = toggled(pane->tempoGrid);
        System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", pane->tempoGrid);
        pane->draw();
    }));
    menu.push_back(checkItem(u"音声波形の表示", displayWaveform != 0, [pane] {
        pane->displayWaveform = toggled(pane->displayWaveform);
        System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", pane->displayWaveform);
        pane->draw();
    }));
    menu.push_back(Window::MenuEntry::line());

    // A check item over an int option, repainting the pane after the change when asked.
    auto option = [pane](const std::u16string& text, int32_t& value, bool repaint) {
        // Keeps the address of the option itself, because the reference parameter ends with this
        // call. Pass members of the pane or the service, not locals.
        int32_t* target = &value;
        return checkItem(text, value != 0, [pane, target, repaint] {
            *target = toggled(*target);
            // Options passed with false change no pixels at once; the code that reads them picks
            // up the new value the next time.
            if (repaint)
                pane->draw();
        });
    };
    Window::MenuEntry options = menuItem(u"オプション", {});
    // A reference into options, so the entry may be moved into the menu only after the last item
    // has been added.
    auto& sub = options.submenu;
    sub.push_back(menuItem(u"グリッド(BPM)の設定", [pane] { pane->showTempoDialog(); }));
    sub.push_back(Window::MenuEntry::line());
    // Options reached through service belong to the edit service and are not among the keys the
    // pane's constructor binds.
    sub.push_back(option(u"選択オブジェクトの追従", service->moveFrameFollowFocusObject, false));
    sub.push_back(option(u"シングルクリックでオブジェクトをフォーカス(レイヤー)", service->singleClickFocusLayerObject, false));
    sub.push_back(option(u"クリック時にオブジェクトのグループを選択(レイヤー)", service->clickLayerObjectSelectGroup, false));
    sub.push_back(option(u"オブジェクトのスナップ(レイヤー)", service->layerObjectMoveSnap, false));
    sub.push_back(option(u"マウスホイールで縦スクロール(レイヤー)", layerWheelMode, false));
    sub.push_back(option(u"中間点追加・分割を現在のフレームで行う", service->addSectionSplitByCursorFrame, false));
    sub.push_back(option(u"動画ファイルのドラッグ＆ドロップ時に音声を分離", separateVideoAudio, false));
    sub.push_back(option(u"空のシーンへのドラッグ＆ドロップ時にシーン設定を合わせる", service->adjustSceneByDropFile, false));
    sub.push_back(option(u"音声波形を絶対値で表示", displayAbsoluteWaveform, true));
    sub.push_back(option(u"音声波形表示時はオブジェクト名を非表示", hideObjectNameWaveform, true));
    sub.push_back(option(u"オブジェクト名を常に先頭から表示", displayObjectNameFromHead, false));
    sub.push_back(option(u"オブジェクトの区間変更時に時間を表示", showMoveObjectTime, false));
    sub.push_back(option(u"対象レイヤー範囲を表示", displayLayerRange, true));
    // Not made with the helper, because moving the bars takes more than a repaint: new anchors
    // first, then resize to lay the controls out by them, then the drawing.
    sub.push_back(checkItem(u"スクロールバーを上側に表示", displayScrollBarUp != 0, [pane] {
        pane->displayScrollBarUp = toggled(pane->displayScrollBarUp);
        pane->placeScrollStrip();
        pane->resize();
        pane->draw();
    }));
    menu.push_back(std::move(options));
    WindowClient::addWindowMenu(menu);
}

void EditComponent::showTempoDialog()
{
    auto& s = scene();
    Dialog::GridTempDialog dialog;
    dialog.title = u"グリッド(BPM)の設定";
    // The returned items are read through these pointers after the dialog closes, so the dialog
    // object must stay in scope until then. The lower limit of 1 keeps the tempo above zero, while
    // a beat of 0 is accepted.
    const Dialog::DialogItemNumber* tempo = dialog.addNumber(u"テンポ", s.tempoBpm, 1, 1000);
    const Dialog::DialogItemInteger* beat = dialog.addInteger(u"拍子", s.tempoBeat, 0, 100);
    const Dialog::DialogItemNumber* offset = dialog.addNumber(u"基準時間", s.tempoOffset, -3600, 3600);
    // Leaving the dialog without accepting it changes neither the scene nor the settings.
    if (!dialog.create())
        return;
    System::Log::info("Component::EditComponent::showTempoDialog", "set tempo bpm=%f beat=%d offset=%f",
        tempo->value, beat->value, offset->value);
    // The edit begins after the dialog has closed, so it is not held open while the user types.
    // The flags on the section mark the time settings and objects as changed.
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.refreshTimeSetting = true;
    section.objectChanged = true;
    s.tempoBpm = float(tempo->value);
    s.tempoBeat = beat->value;
    s.tempoOffset = float(offset->value);
    // The settings are copied from the scene rather than the dialog, so both hold the same values
    // after the narrowing to float. Without a setting service the scene alone is changed.
    if (auto* settings = Setting::SettingService::get()) {
        settings->edit().tempoBeatPerMinute = s.tempoBpm;
        settings->edit().tempoBeatTime = s.tempoBeat;
        settings->edit().tempoOffsetTime = s.tempoOffset;
    }
}

} // namespace Component
