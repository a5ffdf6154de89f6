/*
 * Turns menu items and shortcuts into operations on the current scene: cursor moves, object
 * commands, the frame range, focus changes, undo and cache disposal. Most object commands go
 * straight to EditCommand, with a predicate that tells whether the item is enabled. What is
 * decided here works on the scene's cursor, selection and focus, and changes to scene data are
 * made under an UpdateSection opened with beginEdit. Copying the frame image is the one command
 * that continues on another thread.
 */
#include "menu/EditMenu.h"

#include "cache/CacheService.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/ObjectList.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "media/ClipboardImage.h"
#include "media/RenderBuffer.h"
#include "menu/MenuRules.h"
#include "plugin/ModuleService.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Log.h"
#include "undo/UndoService.h"

namespace Menu {
namespace {

using Edit::EditCommand;
namespace Key {
// The two modifiers are bits above the key code and are combined with it by OR: Ctrl with 'Z' is
// 0x4000 | 0x5A = 0x405A, and with Shift added 0x605A.
constexpr int32_t kTab = 0x09, kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                  kRight = 0x27, kDown = 0x28, kDelete = 0x2E, kF5 = 0x74, kComma = 0xBC, kPeriod = 0xBE,
                  kOpenBracket = 0xDB, kCloseBracket = 0xDD, kCtrl = 0x4000, kShift = 0x2000;
}

// The edit service and a current scene must exist whenever an item runs or its enabled state is
// asked for; edit() and scene() dereference them directly.
Edit::EditService& edit() { return *Edit::EditService::get(); }
Edit::Scene& scene() { return *edit().getCurrentScene(); }

void moveTo(int32_t frame) { edit().setCurrentFrame(frame); }
// No limit is applied here: from frame 0 a step of -1 hands -1 to setCurrentFrame.
void moveBy(int32_t step) { moveTo(scene().cursorFrame + step); }

// Selected objects, or the focused object while it lies on a layer.
bool anyTarget()
{
    // Must stay the same condition as in targets(), or an enabled item could find nothing to work
    // on.
    auto& s = scene();
    return !s.selection.objects.empty() || (s.focusObject && s.focusObject->layer != -1);
}

std::vector<Edit::ObjectRef> targets()
{
    auto& s = scene();
    // A selection takes precedence: the focused object counts only when nothing is selected, even
    // if it is not among the selected ones. The caller gets its own list, unaffected by later
    // selection changes.
    if (!s.selection.objects.empty())
        return s.selection.objects;
    if (s.focusObject && s.focusObject->layer != -1)
        return {s.focusObject};
    return {};
}

bool rangeSet()
{
    auto& s = scene();
    // Both ends have to be set. Frame 0 is a valid end, so the test is for negative values and not
    // for zero.
    return s.rangeStart >= 0 && s.rangeEnd >= 0;
}

void setRange(std::pair<int32_t, int32_t> range)
{
    auto& s = scene();
    // An unchanged range returns before beginEdit, so it starts no edit.
    if (s.rangeStart == range.first && s.rangeEnd == range.second)
        return;
    Edit::UpdateSection section;
    edit().beginEdit(section);
    s.rangeStart = range.first;
    s.rangeEnd = range.second;
    // Set while the section is still in scope, to mark what this edit changed.
    section.frameRangeChanged = true;
}

Undo::UndoService* undo() { return edit().getUndoService(); }

// which runs from 0 to 3 for A to D and is not checked. The pointer leads to the service's own
// text, so a changed amount applies at the next move.
std::u16string* customAmount(int32_t which)
{
    auto& e = edit();
    std::u16string* amounts[] = {&e.customMoveFrameA, &e.customMoveFrameB, &e.customMoveFrameC, &e.customMoveFrameD};
    return amounts[which];
}

// The current frame rendered on the video worker and put on the clipboard from the main
// thread: 24-bit BGR, or BGRA with its alpha.
void copyFrameImage(bool alpha)
{
    auto* render = Render::RenderService::get();
    if (!render)
        return;
    const int32_t format = alpha ? 87 : 88;
    // The frame number is read now, so moving the cursor afterwards does not change which image is
    // copied. The callback runs later and therefore captures plain values only.
    render->videoWorker().requestTask(Render::kOneOffTask, scene().cursorFrame,
        [format, alpha](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
            // Caught inside the task, so that a failed conversion ends in a log line and does not
            // leave the callback on the worker.
            try {
                if (auto image = target.getImageBuffer(format, alpha)) {
                    System::Log::info("Menu::EditMenu", "copy frame image to clipboard frame=%d format=%d", frame, format);
                    Media::ClipboardImage::post(std::move(image));
                }
            } catch (const std::exception& e) {
                System::Log::error("Menu::EditMenu", "copy frame image failed: %s", e.what());
            }
        });
}

} // namespace

void EditMenu::moveCustom(int32_t which, int32_t direction)
{
    auto& s = scene();
    // Text that yields no frame count leaves the cursor where it is. The sum is made in 64 bits
    // and then clamped: frame 2147483000 plus 1000 would overflow 32 bits and becomes 2147483647.
    if (const auto frames = MenuRules::customMoveFrames(*customAmount(which), s.videoRate, s.videoScale))
        moveTo(int32_t(std::clamp(int64_t(s.cursorFrame) + int64_t(direction) * *frames, int64_t(INT32_MIN),
            int64_t(INT32_MAX))));
}

void EditMenu::setRangeStart()
{
    auto& s = scene();
    // The rule returns a whole pair, so the end is written along with the start.
    setRange(MenuRules::rangeWithStart(s.rangeStart, s.rangeEnd, s.cursorFrame, s.lastFrame));
}

void EditMenu::setRangeEnd()
{
    auto& s = scene();
    setRange(MenuRules::rangeWithEnd(s.rangeStart, s.rangeEnd, s.cursorFrame));
}

// -1 at both ends is the unset state that rangeSet() tests for.
void EditMenu::clearRange() { setRange({-1, -1}); }

void EditMenu::cycleFocus()
{
    auto& s = scene();
    const int32_t c = s.cursorFrame;
    const int32_t n = int32_t(s.layers.size());
    if (n <= 0)
        return;
    const auto& focus = s.focusObject;
    // Starts one layer below the focus in the list if the focused object covers the cursor,
    // otherwise at layer 0. With four layers and the focus on layer 1, the order is 2, 3, 0, 1.
    int32_t layer = focus && focus->layer >= 0 && focus->start <= c && c <= focus->end ? focus->layer + 1 : 0;
    for (int32_t i = 0; i < n; ++i, ++layer) {
        // Also needed on the first pass: a focus on the last layer starts with layer equal to n.
        if (layer >= n)
            layer = 0;
        if (auto found = s.layers[size_t(layer)]->findObjectAtFrame(c)) {
            // The search can come round to the focused object itself when nothing else lies under
            // the cursor; the focus is then left alone.
            if (found != focus)
                edit().setFocusObject(found);
            return;
        }
    }
}

// Stays within the focused object's layer; a positive direction looks after the object, any other
// value before it. At either end of the layer neither focus nor cursor changes.
void EditMenu::selectNeighbour(int32_t direction)
{
    auto& s = scene();
    const auto focus = s.focusObject;
    if (!focus || focus->layer < 0 || size_t(focus->layer) >= s.layers.size())
        return;
    const auto& entry = *s.layers[size_t(focus->layer)];
    Edit::ObjectRef found;
    if (direction > 0) {
        // For an object on frames 100 to 199 the search starts from 200; an index equal to the
        // size means nothing follows.
        const size_t at = entry.lowerBound(focus->end + 1);
        if (at < entry.objects.size())
            found = entry.objects[at];
    } else {
        // The index is one past the wanted object, hence at - 1, and 0 means nothing precedes.
        const size_t at = entry.upperBound(focus->start - 1);
        if (at > 0)
            found = entry.objects[at - 1];
    }
    if (!found || found == focus)
        return;
    edit().setFocusObject(found);
    moveTo(found->start);
}

void EditMenu::toggleShown()
{
    const auto range = targets();
    if (range.empty() || range.front()->effects.empty())
        return;
    // The first effect of the first target decides for all: if it is disabled, every target is
    // enabled, otherwise every target is disabled. A mixed selection thus ends up uniform.
    EditCommand::setEnableObject(range, range.front()->effects.front()->disabled);
}

void EditMenu::discardCaches()
{
    Edit::UpdateSection section;
    edit().beginEdit(section);
    section.rebuildScene = true;
    section.objectChanged = true;
    if (auto* caches = Cache::CacheService::get())
        caches->discardCaches();
    // Scripts are registered before the trust list is saved, so that the saved list includes what
    // was accepted during registration.
    if (auto* effects = Effect::EffectService::get())
        effects->registerScripts();
    // A script trusted on this walk is kept as trusted: it is not asked about again at the
    // next start.
    if (auto* modules = Plugin::ModuleService::get())
        modules->saveTrustList();
}

void EditMenu::initialize()
{
    using Key::kCtrl;
    using Key::kShift;
    {
        Submenu moves(*this, u"移動");
        moves.add(u"次のフレームに移動", [] { moveBy(1); }, Key::kRight);
        moves.add(u"前のフレームに移動", [] { moveBy(-1); }, Key::kLeft);
        moves.add(u"次のセクションに移動", &EditCommand::moveToNextSectionPoint, Key::kDown);
        moves.add(u"前のセクションに移動", &EditCommand::moveToPrevSectionPoint, Key::kUp);
        moves.add(u"先頭のフレームに移動", [] { moveTo(0); }, Key::kHome);
        moves.add(u"最後のフレームに移動", [] { moveTo(scene().lastFrame); }, Key::kEnd);
        // Without a range this goes to frame 0, and the next item to the last frame.
        moves.add(u"選択開始フレームに移動", [] { moveTo(rangeSet() ? scene().rangeStart : 0); }, 0);
        moves.add(u"選択終了フレームに移動", [] { moveTo(rangeSet() ? scene().rangeEnd : scene().lastFrame); }, 0);
        moves.separator();
        static const char16_t* const kCustom[4][2] = {
            {u"カスタムフレーム次移動A", u"カスタムフレーム前移動A"},
            {u"カスタムフレーム次移動B", u"カスタムフレーム前移動B"},
            {u"カスタムフレーム次移動C", u"カスタムフレーム前移動C"},
            {u"カスタムフレーム次移動D", u"カスタムフレーム前移動D"},
        };
        // Column 0 moves forward and column 1 back. Only pair A has keys; the others pass 0. The
        // index is captured by value because the callbacks outlive the loop.
        for (int32_t i = 0; i < 4; ++i) {
            moves.add(kCustom[i][0], [i] { moveCustom(i, 1); }, i == 0 ? Key::kPageDown : 0);
            moves.add(kCustom[i][1], [i] { moveCustom(i, -1); }, i == 0 ? Key::kPageUp : 0);
        }
        moves.separator();
        moves.add(u"指定時間に移動", &EditCommand::jumpToTime, 0);
    }
    addSeparator();
    addItem(u"オブジェクトを切り取り", [] { EditCommand::cutObject(false); }, kCtrl | 'X', anyTarget);
    addItem(u"オブジェクトをコピー", &EditCommand::copyObject, kCtrl | 'C', anyTarget);
    // Without a timeline pane the paste lands at the current frame.
    addItem(u"オブジェクトを貼り付け", [] { EditCommand::pasteObject(); }, kCtrl | 'V', &EditCommand::canPaste);
    addItem(u"オブジェクトを削除", &EditCommand::deleteObject, Key::kDelete, anyTarget);
    addItem(u"オブジェクトを複製", &EditCommand::duplicateObject, kCtrl | 'D', anyTarget);
    addItem(u"オブジェクトを分割", [] { EditCommand::splitObject(scene().cursorFrame); }, 'S',
        &EditCommand::canSplitObject);
    addSeparator();
    addItem(u"オブジェクトを左側に詰める", &EditCommand::removeObjectLeftGap, 0, anyTarget);
    addItem(u"オブジェクトを切り取りして詰める", [] { EditCommand::cutObject(true); }, kCtrl | kShift | 'X', anyTarget);
    // Needs a range as well as a target, unlike the commands around it.
    addItem(u"オブジェクトを切り出し", &EditCommand::trimObject, kCtrl | 'T', [] { return anyTarget() && rangeSet(); });
    addItem(u"オブジェクトの長さを変更", &EditCommand::changeObjectLength, 0, anyTarget);
    addSeparator();
    addItem(u"クリップボードにイメージをコピー", [] { copyFrameImage(false); }, 0);
    addItem(u"クリップボードにイメージをコピー(背景透過)", [] { copyFrameImage(true); }, 0);
    addSeparator();
    addItem(u"オブジェクトの中間点を追加", [] { EditCommand::createSection(scene().cursorFrame); }, 'P',
        &EditCommand::canCreateSection);
    addItem(u"オブジェクトの中間点を削除", [] { EditCommand::deleteSection(scene().cursorFrame); }, 0,
        &EditCommand::canDeleteSection);
    addSeparator();
    addItem(u"オブジェクトのグループ化", &EditCommand::setGroup, kCtrl | 'G', &EditCommand::canSetGroup);
    addItem(u"オブジェクトのグループ解除", &EditCommand::clearGroup, kCtrl | kShift | 'G', &EditCommand::canClearGroup);
    addSeparator();
    addItem(u"オブジェクトの表示・非表示", &EditMenu::toggleShown, 0, anyTarget);
    addSeparator();
    {
        Submenu range(*this, u"フレーム範囲選択");
        range.add(u"現在のフレームを選択開始フレームにする", &EditMenu::setRangeStart, Key::kOpenBracket);
        range.add(u"現在のフレームを選択終了フレームにする", &EditMenu::setRangeEnd, Key::kCloseBracket);
        range.add(u"フレーム範囲選択を解除", &EditMenu::clearRange, 0, rangeSet);
    }
    addSeparator();
    addItem(u"現在のフレームのオブジェクトを選択", &EditMenu::cycleFocus, Key::kTab);
    addItem(u"次のオブジェクトを選択", [] { selectNeighbour(1); }, Key::kPeriod);
    addItem(u"前のオブジェクトを選択", [] { selectNeighbour(-1); }, Key::kComma);
    addSeparator();
    // canUndo is asked again when the command runs, so it does nothing on an empty history
    // whatever state the item last showed.
    addItem(u"元に戻す", [] {
        if (auto* u = undo(); u && u->canUndo())
            u->undo();
    }, kCtrl | 'Z', [] { return undo() && undo()->canUndo(); });
    addItem(u"やり直し", [] {
        if (auto* u = undo(); u && u->canRedo())
            u->redo();
    }, kCtrl | kShift | 'Z', [] { return undo() && undo()->canRedo(); });
    addSeparator();
    addItem(u"キャッシュを破棄", &EditMenu::discardCaches, Key::kF5);
}

} // namespace Menu
