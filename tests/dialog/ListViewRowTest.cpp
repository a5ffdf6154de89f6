// The list-view row: our own sort by a column, check boxes whose item is the authority,
// the label editor over a cell, moving lines, and the typed item lists read back.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTableView>
#include <memory>

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"
#include "dialog/DialogTestSupport.h"
#include "dialog/MenuDefineDialog.h"

using namespace DialogTest;

namespace {

struct Entry : Dialog::DialogItemListViewBase::Item {
    Entry(std::u16string name, bool checked, bool locked = false) : name(std::move(name)), checked(checked), locked(locked) {}
    const char16_t* getText(int32_t column) override { return column == 0 ? name.c_str() : column == 1 ? label.c_str() : u""; }
    void loadEditor(int32_t, Dialog::DialogItem& editor) override { static_cast<Dialog::DialogItemComboBox&>(editor).text = label; }
    void storeEditor(int32_t, Dialog::DialogItem& editor) override { label = static_cast<Dialog::DialogItemComboBox&>(editor).text; }
    // A locked entry keeps its check whatever the list does.
    void setChecked(bool on) override
    {
        if (!locked)
            checked = on;
    }
    bool isChecked() const override { return checked; }
    std::u16string name, label;
    bool checked, locked;
};

struct Other : Dialog::DialogItemListViewBase::Item {
    const char16_t* getText(int32_t) override { return u"o"; }
    void loadEditor(int32_t, Dialog::DialogItem&) override {}
    void storeEditor(int32_t, Dialog::DialogItem&) override {}
};

using List = Dialog::DialogItemListView<Entry>;

// Runs a dialog with one list of the names answered with the operations; the list.
List* run(Dialog::DialogTemplate& dialog, std::initializer_list<const char16_t*> names, const std::string& ops,
    bool locked = false, bool ok = true)
{
    dialog.title = u"L";
    auto list = std::make_unique<List>(200, true);
    list->checkBoxes = true;
    list->addColumn(u"名前", 100);
    list->addLabelColumn();
    for (const char16_t* name : names)
        list->addItem(std::make_unique<Entry>(name, true, locked));
    List* raw = dialog.add(std::move(list));
    answers(R"([{"dialog": "L", "list": )" + ops + "}]");
    EXPECT_EQ(dialog.create(), ok);
    return raw;
}

std::u16string names(const std::vector<Entry*>& entries)
{
    std::u16string out;
    for (auto* e : entries)
        out += (out.empty() ? u"" : u",") + e->name;
    return out;
}

} // namespace

TEST(ListViewRow, HeaderClicksSortByTheColumnDigitsAsNumbersThenTheOtherWay)
{
    struct Case {
        std::string ops;
        std::u16string order;
    } cases[] = {
        {R"([{"sort": 0}])", u"a,X2,x9,x10"},
        {R"([{"sort": 0}, {"sort": 0}])", u"x10,x9,X2,a"},
        {R"([])", u"x10,x9,a,X2"},
    };
    for (const auto& c : cases) {
        Dialog::DialogTemplate dialog;
        List* list = run(dialog, {u"x10", u"x9", u"a", u"X2"}, c.ops);
        EXPECT_EQ(names(list->getItemViewList()), c.order) << c.ops;
        // The items' own order is the order they were added.
        EXPECT_EQ(names(list->getItemList()), u"x10,x9,a,X2");
    }
}

TEST(ListViewRow, ChecksFollowTheItemAndTheLabelEditorRefusesWhatNoFolderNameHolds)
{
    LogCapture log;
    Dialog::DialogTemplate dialog;
    List* list = run(dialog, {u"red", u"white"},
        R"([{"line": 0, "check": false}, {"line": 1, "set": "base.x"}, {"line": 1, "set": "base\\light"}])");
    const auto items = list->getItemList();
    EXPECT_FALSE(items[0]->checked);
    EXPECT_TRUE(items[1]->checked);
    EXPECT_EQ(items[1]->label, u"base\\light");
    EXPECT_NE(logText(log).find("使用できない文字が含まれています"), std::string::npos) << logText(log);

    // A control character never becomes part of a label (the settings file holds it): the
    // edit stays open, OK is refused and, with no further answer, the dialog is cancelled.
    Dialog::DialogTemplate controlDialog;
    List* control = run(controlDialog, {u"red"}, R"([{"line": 0, "set": "a\u0001b"}])", false, false);
    EXPECT_EQ(control->getItemList()[0]->label, u"");

    Dialog::DialogTemplate lockedDialog;
    List* locked = run(lockedDialog, {u"red"}, R"([{"line": 0, "check": false}])", true);
    EXPECT_TRUE(locked->getItemList()[0]->checked);
}

TEST(ListViewRow, AnOpenEditorIsCommittedWhenTheFocusLeavesItAndNotBefore)
{
    LogCapture log;
    Dialog::DialogTemplate dialog;
    // Tab takes the focus out of a's editor; b's editor is still open when the lines are
    // logged, and OK commits it.
    List* list = run(dialog, {u"a", u"b"}, R"([{"line": 0, "type": "lab", "key": "Tab"}, {"line": 1, "type": "open"}])");
    EXPECT_NE(logText(log).find("automation list [L]\n[x] a\tlab\n[x] b\t\n"), std::string::npos) << logText(log);
    EXPECT_EQ(list->getItemList()[1]->label, u"open");
}

// Scrolling the list sideways moves the cells away from an open editor: it is committed
// before the lines are logged, up or down as well as sideways.
TEST(ListViewRow, AScrollCommitsTheOpenEditor)
{
    LogCapture log;
    Dialog::DialogTemplate dialog;
    run(dialog, {u"a", u"b"}, R"([{"line": 0, "type": "lab"}, {"scroll": 40}])");
    EXPECT_NE(logText(log).find("automation list [L]\n[x] a\tlab\n[x] b\t\n"), std::string::npos) << logText(log);
}

// The hand shows over what a press acts on: a check box, an editable cell, and any line of
// a list whose lines move by dragging.
TEST(ListViewRow, TheHandShowsOverCheckBoxesEditableCellsAndMovableLines)
{
    struct Probe : Dialog::DialogTemplate {
        void onCreated() override
        {
            auto* table = dialog()->widget()->findChild<QTableView*>();
            ASSERT_TRUE(table);
            table->resize(400, 200);
            auto shapeAt = [table](const QModelIndex& index, int dx) {
                const QRect cell = table->visualRect(index);
                const QPointF at(cell.left() + dx, cell.center().y());
                QMouseEvent move(QEvent::MouseMove, at, table->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
                QCoreApplication::sendEvent(table->viewport(), &move);
                return table->viewport()->cursor().shape();
            };
            const QModelIndex name = table->model()->index(0, 0), label = table->model()->index(0, 1);
            shapes = {shapeAt(name, 4), shapeAt(name, table->columnWidth(0) - 4), shapeAt(label, 8)};
        }
        std::vector<Qt::CursorShape> shapes;
    };
    for (bool movable : {false, true}) {
        Probe dialog;
        dialog.title = u"H";
        auto list = std::make_unique<List>(200, movable);
        list->checkBoxes = true;
        list->addColumn(u"名前", 100);
        list->addLabelColumn();
        list->addItem(std::make_unique<Entry>(u"a", true));
        dialog.add(std::move(list));
        answers(R"([{"dialog": "H", "button": "Cancel"}])");
        dialog.create();
        // Check box, the rest of the name, the label.
        const std::vector<Qt::CursorShape> expected = {
            Qt::PointingHandCursor, movable ? Qt::PointingHandCursor : Qt::ArrowCursor, Qt::PointingHandCursor};
        EXPECT_EQ(dialog.shapes, expected) << movable;
    }
}

TEST(ListViewRow, MovedLinesAreReadBackInTheirNewOrderAndAForeignItemIsRefused)
{
    Dialog::DialogTemplate dialog;
    dialog.title = u"M";
    auto list = std::make_unique<List>(200, true);
    list->addColumn(u"名前", 100);
    for (const char16_t* name : {u"a", u"b", u"c", u"d"})
        list->addItem(std::make_unique<Entry>(name, false));
    List* raw = dialog.add(std::move(list));
    raw->addContextEntry(u"先頭に移動", [raw] { raw->moveItem(raw->getItemLine(raw->contextItem), 0); });
    answers(R"([{"dialog": "M", "list": [{"line": 2, "menu": "先頭に移動"}, {"line": 3, "menu": "先頭に移動"}]}])");
    ASSERT_TRUE(dialog.create());
    EXPECT_EQ(names(raw->getItemViewList()), u"d,c,a,b");

    raw->addItem(std::make_unique<Other>());
    EXPECT_THROW(raw->getItemList(), std::runtime_error);
}

TEST(ListViewRow, GroupingByLabelKeepsTheFirstOccurrenceOrderOfTheLabels)
{
    struct Case {
        std::vector<std::u16string> labels;
        std::vector<size_t> order;
    } cases[] = {
        {{u"red", u"blue", u"red", u"green", u"blue"}, {0, 2, 1, 4, 3}},
        {{u"", u"a", u"", u"a"}, {0, 2, 1, 3}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dialog::MenuDefineDialog::groupedOrder(c.labels), c.order);
}
