/*
 * Edits a copy of the logger's settings and hands it back in one call on OK, so Cancel leaves the
 * logger as it was. The three level rows come from one helper, which ties a row's selected index
 * to the level number.
 */
#include "dialog/LogSettingDialog.h"

#include <algorithm>

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "system/Logger.h"

namespace Dialog {
namespace {

DialogItemListBox* addLevel(DialogTemplate& dialog, const std::u16string& label, int32_t level)
{
    // The order is the meaning: the position of a name is the number stored as the level, so
    // choosing WARN stores 3.
    static const char16_t* const kLevels[] = {u"NONE", u"VERBOSE", u"INFO", u"WARN", u"ERROR"};
    // A level outside the names is brought to the nearest one, so 7 opens as ERROR and -1 as NONE.
    auto* row = dialog.addListBox(label, std::clamp(level, 0, 4));
    for (const char16_t* name : kLevels)
        row->addItem(name);
    return row;
}

} // namespace

bool LogSettingDialog::show()
{
    auto* logger = System::Logger::get();
    if (!logger)
        return false;
    System::Logger::Settings values = logger->settings();
    auto* view = addLevel(*this, u"ログウィンドウの表示対象レベル", values.viewLogLevel);
    auto* file = addLevel(*this, u"ログファイルの記録対象レベル", values.fileLogLevel);
    auto* debugger = addLevel(*this, u"OutputDebugStringの出力対象レベル", values.debuggerLogLevel);
    auto* lines = addInteger(u"ログウィンドウの最大行数", values.maxViewLine, 1, 10000);
    auto* files = addInteger(u"ログファイルの最大ファイル数", values.maxFileNum, 1, 100);
    if (!create())
        return false;
    values.viewLogLevel = view->selected;
    values.fileLogLevel = file->selected;
    values.debuggerLogLevel = debugger->selected;
    values.maxViewLine = lines->value;
    values.maxFileNum = files->value;
    logger->setSettings(values);
    return true;
}

} // namespace Dialog
