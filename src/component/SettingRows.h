#pragma once
// Where the tool windows (colour, text) meet the settings window: a change written from a
// tool window shows in the settings window by redrawing the rows of the items it wrote,
// not the whole pane. Start-up binds it to the settings window, which runs the transaction
// (commit) while leaving its other rows be and then draws those rows; unbound, the commit
// runs alone.
#include <functional>
#include <vector>

namespace Effect {
class EffectItem;
}

namespace Component {

struct SettingRows {
    using Written = std::vector<const Effect::EffectItem*>;
    using Change = std::function<void(const Written& written, const std::function<void()>& commit)>;
    static Change change;

    static void show(const Written& written, const std::function<void()>& commit)
    {
        if (change)
            change(written, commit);
        else
            commit();
    }
};

} // namespace Component
