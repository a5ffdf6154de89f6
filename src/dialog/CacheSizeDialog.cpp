/*
 * Builds one number field per cache setting from a table of labels, targets and limits, then
 * copies the results back on OK.
 */
#include "dialog/CacheSizeDialog.h"

#include <algorithm>

#include "dialog/DialogItemNumber.h"

namespace Dialog {

bool CacheSizeDialog::show(Values& values, int32_t installedMemory)
{
    // The smallest bound must stay reachable whatever the machine reports.
    const int32_t memory = std::max(installedMemory, 100);
    // value points into the caller's structure and serves as both the starting number and the
    // place for the result.
    struct Row {
        const char16_t* label;
        int32_t* value;
        int32_t min, max;
    };
    // With 64 MB reported, memory is 100, so the image row allows exactly 100.
    const Row rows[] = {
        {u"画像キャッシュサイズ [MB]", &values.image, 100, memory},
        {u"音声キャッシュサイズ [MB]", &values.audio, 10, memory},
        {u"音声波形キャッシュサイズ [MB]", &values.waveform, 10, memory},
        {u"モデルデータキャッシュサイズ [MB]", &values.model, 10, memory},
        {u"VRAMデータキャッシュサイズ [MB]", &values.vram, 0, 65536},
        {u"ファイルハンドルキャッシュ数", &values.fileHandleMax, 5, 200},
        {u"プレビュー再生のバッファリング時間 [ms]", &values.bufferTime, 100, 30000},
    };
    std::vector<DialogItemInteger*> fields;
    // Fields are added in row order, which lets the same index join a field to its target below.
    for (const Row& row : rows)
        fields.push_back(addInteger(row.label, *row.value, row.min, row.max));
    if (!create())
        return false;
    for (size_t i = 0; i < fields.size(); ++i)
        *rows[i].value = fields[i]->value;
    return true;
}

} // namespace Dialog
