/*
 * Shows a folder view beneath a row of navigation buttons and a path field. Navigation ends in the
 * folder view, whose path callback then updates the back and forward lists, the path field and the
 * pane's titles. The bookmarks are one list shared by the panes: the pane with index 0 loads it
 * when created and saves it when destroyed, and adding or removing one fires an event that makes
 * each pane refresh its path field.
 */
#include "component/ExplorerComponent.h"

#include <algorithm>
#include <filesystem>

#include "component/PopupEntries.h"
#include "control/ButtonControl.h"
#include "control/EditControl.h"
#include "control/ExplorerControl.h"
#include "dialog/DialogItemText.h"
#include "dialog/InputDialogs.h"
#include "dialog/MessageBox.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "window/ListBox.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

constexpr uint32_t kEnterKey = 13;

// Glyphs as strokes of a tenth of the icon's size.
using Line = Media::RenderTarget::IconLine;
// The first stroke is the shaft, and the other two start from its left end to form the arrow head.
// The next two glyphs are built the same way.
const std::vector<Line> kLeftLines{{0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.3f, 0.1f},
    {0.25f, 0.5f, 0.45f, 0.7f, 0.1f}};
const std::vector<Line> kRightLines{{0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.3f, 0.1f},
    {0.75f, 0.5f, 0.55f, 0.7f, 0.1f}};
const std::vector<Line> kUpLines{{0.5f, 0.25f, 0.5f, 0.75f, 0.1f}, {0.5f, 0.25f, 0.3f, 0.45f, 0.1f},
    {0.5f, 0.25f, 0.7f, 0.45f, 0.1f}};
// The six strokes form a closed outline that ends where it began, at 0.18, 0.28; the slanted
// second stroke makes the folder's tab.
const std::vector<Line> kFolderLines{{0.18f, 0.28f, 0.4f, 0.28f, 0.1f}, {0.4f, 0.28f, 0.5f, 0.38f, 0.1f},
    {0.5f, 0.38f, 0.82f, 0.38f, 0.1f}, {0.82f, 0.38f, 0.82f, 0.72f, 0.1f}, {0.82f, 0.72f, 0.18f, 0.72f, 0.1f},
    {0.18f, 0.72f, 0.18f, 0.28f, 0.1f}};
// The shapes point at the line lists above and the buttons point at the shapes, so both stay at
// namespace scope to outlive the panes.
const Media::RenderTarget::IconShape kBackGlyph{nullptr, nullptr, &kLeftLines};
const Media::RenderTarget::IconShape kForwardGlyph{nullptr, nullptr, &kRightLines};
const Media::RenderTarget::IconShape kParentGlyph{nullptr, nullptr, &kUpLines};
const Media::RenderTarget::IconShape kFolderGlyph{nullptr, nullptr, &kFolderLines};

// The program's folders of the "アプリケーションデータ" menu.
struct DataFolder {
    const char16_t* label;
    // Kept in its unexpanded form; browse() expands it when the entry is chosen.
    const char16_t* folder;
};
constexpr DataFolder kDataFolders[] = {
    {u"アプリケーションデータフォルダ", u"%AppData%/"},
    {u"スクリプトフォルダ", u"%Script%/"},
    {u"プラグインフォルダ", u"%Plugin%/"},
    {u"図形ファイルフォルダ", u"%Figure%/"},
    {u"遷移画像ファイルフォルダ", u"%Transition%/"},
    {u"エイリアスファイルフォルダ", u"%Alias%/"},
    {u"初期値・プリセットフォルダ", u"%Default%/"},
    {u"バックアップファイルフォルダ", u"%Backup%/"},
    {u"ログファイルフォルダ", u"%Log%/"},
    {u"言語ファイルフォルダ", u"%Language%/"},
};

// Whether the last load stopped at a broken section (its file is then kept before a rewrite).
bool loadStoppedEarly = false;

// Folders are compared as plain strings and cut at forward slashes, so a backslash left in a path
// would keep it from matching its bookmark.
std::u16string slashes(std::u16string path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

bool hasLineBreak(const std::u16string& text) { return text.find_first_of(u"\r\n") != std::u16string::npos; }

std::string number(int value) { return std::to_string(value); }

} // namespace

// The one list behind the panes, made on first use. Code that adds or removes entries has to fire
// kBookmarksChanged, or the panes go on showing old names.
std::vector<ExplorerComponent::Bookmark>& ExplorerComponent::bookmarks()
{
    static std::vector<Bookmark> list;
    return list;
}

std::u16string ExplorerComponent::bookmarkFile() { return System::FileName::expand(u"%AppData%/explorer.ini"); }

std::u16string ExplorerComponent::proposedName(const std::u16string& folder)
{
    std::u16string name = slashes(System::FileName::expand(folder));
    // Trailing slashes go first, otherwise the part after the last slash would be empty:
    // "C:\Work\clip.v2\" becomes "clip.v2" and, below, "clip". A lone "/" survives the loop but
    // ends as an empty name.
    while (name.size() > 1 && name.back() == u'/')
        name.pop_back();
    if (const size_t slash = name.rfind(u'/'); slash != std::u16string::npos)
        name = name.substr(slash + 1);
    // A dot in first place is no extension, so ".config" keeps its whole name.
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0)
        name.resize(dot);
    return name;
}

void ExplorerComponent::loadBookmarks()
{
    auto& list = bookmarks();
    list.clear();
    loadStoppedEarly = false;
    const std::u16string file = bookmarkFile();
    std::error_code ec;
    // With no file the list simply stays empty; this does not count as a broken load.
    if (!std::filesystem::exists(std::filesystem::path(System::WideToUtf8(file)), ec))
        return;
    try {
        System::IniFile ini;
        ini.loadFile(file);
        // The sections must be numbered from 0 without gaps: with 0, 1 and 3 in the file, reading
        // ends after 1. saveBookmarks() numbers them that way.
        for (int k = 0;; ++k) {
            const std::string name = "bookmark." + number(k);
            if (!ini.hasSection(name))
                break;
            auto section = ini.getSection(name);
            // Both values are read before the list grows, so a section that throws leaves no
            // half-filled bookmark behind.
            Bookmark b{section.getValue("name").toString(), slashes(section.getValue("path").toString())};
            list.push_back(std::move(b));
        }
    } catch (const std::exception&) {
        // A broken section ends the loading; what was read so far stays.
        loadStoppedEarly = true;
    }
}

void ExplorerComponent::saveBookmarks()
{
    const std::u16string file = bookmarkFile();
    // The destructor calls this, and an exception that escaped from there would end the program,
    // so failures are only logged.
    try {
        // The list then holds just the part that was read, and writing it would lose the rest; the
        // old file is copied beside itself first. If the copy throws, the flag stays set and the
        // file is not rewritten.
        if (loadStoppedEarly) {
            const std::filesystem::path from(System::WideToUtf8(file));
            std::filesystem::copy_file(from, from.string() + ".bak", std::filesystem::copy_options::overwrite_existing);
            loadStoppedEarly = false;
        }
        System::IniFile::Save writer(file);
        int k = 0;
        for (const Bookmark& b : bookmarks()) {
            writer.writeSection("bookmark." + number(k++));
            writer.writeValue("name", std::u16string_view(b.name));
            writer.writeValue("path", std::u16string_view(b.path));
        }
        writer.finish();
    } catch (const std::exception& e) {
        // The old file stays as it was.
        System::Log::warn("Component::ExplorerComponent::saveBookmarks", "bookmarks not saved.\n%s", e.what());
    }
}

ExplorerComponent::ExplorerComponent(int index)
    : WindowClientRenderTarget(u"メディアエクスプローラー:" + System::Utf8ToWide(number(index + 1)),
          "Window.explorer:" + number(index + 1),
          index == 0 ? System::StartupTables::firstExplorerPlacement
                     : System::StartupTables::furtherExplorerPlacement,
          Window::WindowClient::kDockOnly),
      instanceIndex(index)
{
    acceptsContextMenu = true;
    // The header height is also the side of the square buttons: with 24 they stand at 0, 24 and
    // 48, and the path field begins at 72.
    const int32_t h = Setting::SettingService::get()->layout().getValue("ExplorerHeaderHeight").toInt();
    auto iconButton = [&](int32_t x, const Media::RenderTarget::IconShape* glyph, const char16_t* tip) {
        auto b = std::make_unique<Control::IconButtonControl>(controls, x, 0, h, h);
        b->glyph = glyph;
        b->glyphBrush = &brush(Window::StyleBrushTable::kText);
        b->toolTip = tip;
        return b;
    };
    back = iconButton(0, &kBackGlyph, u"前に戻る");
    forward = iconButton(h, &kForwardGlyph, u"次に移動");
    parent = iconButton(2 * h, &kParentGlyph, u"親のフォルダに移動");
    path = std::make_unique<Control::EditControl>(controls, 3 * h, 0, -h, h);
    // The pattern matches characters outside 0x00 to 0x1F, so tabs and line breaks do not match.
    path->inputFilter = QRegularExpression(QStringLiteral("[^\\x00-\\x1f]"));
    bookmarkButton = iconButton(-h, &kFolderGlyph, u"ブックマークを表示");
    explorer = std::make_unique<Control::ExplorerControl>(controls, 0, h, 0, 0);
    explorer->loadSetting();

    back->action = [this](Control::ButtonControl&) { goBack(); };
    forward->action = [this](Control::ButtonControl&) { goForward(); };
    parent->action = [this](Control::ButtonControl&) { explorer->browseUp(); };
    bookmarkButton->action = [this](Control::ButtonControl&) { showBookmarkList(); };
    // Enter alone is handled here and opens the typed text as a folder; for other keys the filter
    // returns false.
    path->keyFilter = [this](Control::EditControl& field, uint32_t key) {
        if (key != kEnterKey)
            return false;
        browse(field.text);
        return true;
    };
    // Connected after loadSetting(), so a folder restored there does not pass through
    // onNavigated(); shownFolder is therefore set by hand below.
    explorer->onPathChanged = [this](Control::ExplorerControl&) { onNavigated(); };
    // The list covers most of the pane: a right click on it is a right click on the pane.
    explorer->onContextMenu = [this] { onContextMenu(0, 0); };
    // The listener captures this pane, so the destructor has to remove it.
    Event::EventService::get()->addListener<Event::kBookmarksChanged>(this, [this] { updatePathField(); });
    // Loading clears the shared list first, so a load by a later pane would throw away bookmarks
    // not yet saved. It comes before updatePathField() so that the field can show a bookmark's
    // name at once.
    if (index == 0)
        loadBookmarks();
    shownFolder = explorer->folderPath;
    controls.updateLayout();
    updatePathField();
}

ExplorerComponent::~ExplorerComponent()
{
    if (instanceIndex == 0)
        saveBookmarks();
    // The listener reads the path field and the folder view, so it must be gone before they are
    // destroyed. The controls then go in the reverse order of their creation.
    Event::EventService::get()->removeListeners(this);
    explorer.reset();
    bookmarkButton.reset();
    path.reset();
    parent.reset();
    forward.reset();
    back.reset();
}

const std::u16string& ExplorerComponent::currentFolder() const { return explorer->folderPath; }

// Needs an exact match of the path string and gives null for a folder without a bookmark. The
// pointer leads into the shared list, so use it before anything adds, removes or sorts entries.
const ExplorerComponent::Bookmark* ExplorerComponent::bookmarkOf(const std::u16string& folder) const
{
    for (const Bookmark& b : bookmarks())
        if (b.path == folder)
            return &b;
    return nullptr;
}

void ExplorerComponent::onNavigated()
{
    const std::u16string& now = explorer->folderPath;
    // Back and forward maintain the lists themselves and set historyMove to be left out here. A
    // repeated folder and the empty one before the first navigation are not recorded either. Going
    // from A to B gives back [A]; after going back, forward is [B]; opening C from there puts A in
    // back and drops B.
    if (!historyMove && now != shownFolder && !shownFolder.empty()) {
        backList.push_back(shownFolder);
        forwardList.clear();
    }
    shownFolder = now;
    updatePathField();
}

// Typed paths, bookmarks and the data folder entries come through here, so the text may hold
// backslashes and unexpanded folder names.
void ExplorerComponent::browse(const std::u16string& folder)
{
    // Only folders open: a file's path, or anything that is not a folder, leads the view to
    // the desktop folder.
    explorer->browseTo(System::FileName::expand(slashes(folder)));
}

void ExplorerComponent::goBack()
{
    if (backList.empty())
        return;
    forwardList.push_back(explorer->folderPath);
    // Taken as a copy, since pop_back() destroys the element.
    const std::u16string target = backList.back();
    backList.pop_back();
    // The flag covers only the path callbacks that arrive before browseTo() returns.
    historyMove = true;
    explorer->browseTo(target);
    historyMove = false;
}

void ExplorerComponent::goForward()
{
    // Mirrors goBack() with the two lists exchanged, so a step back followed by a step forward
    // restores both.
    if (forwardList.empty())
        return;
    backList.push_back(explorer->folderPath);
    const std::u16string target = forwardList.back();
    forwardList.pop_back();
    historyMove = true;
    explorer->browseTo(target);
    historyMove = false;
}

void ExplorerComponent::updatePathField()
{
    const Bookmark* b = bookmarkOf(currentFolder());
    path->setText(b ? b->name : currentFolder());
    // The text is set even while the pane is hidden; only the drawing is left out.
    if (!isHidden())
        draw();
}

std::u16string ExplorerComponent::getTitle() const
{
    // A bookmark's name comes before the folder, and the window's own title is the last resort
    // when no folder is set.
    if (const Bookmark* b = bookmarkOf(currentFolder()))
        return b->name;
    if (!currentFolder().empty())
        return currentFolder();
    return Window::menuText(title());
}

std::u16string ExplorerComponent::getTabTitle() const
{
    if (const Bookmark* b = bookmarkOf(currentFolder()))
        return b->name;
    const std::u16string& folder = currentFolder();
    if (!folder.empty()) {
        // The tab has room for the last part only: "C:/Work/Clips" shows as "Clips", and a path
        // without a slash is shown whole.
        const size_t slash = folder.find_last_of(u'/');
        return slash == std::u16string::npos ? folder : folder.substr(slash + 1);
    }
    return Window::menuText(title());
}

void ExplorerComponent::addBookmark(const std::u16string& folder)
{
    // The expanded form serves only the folder test; the bookmark stores the folder as passed, and
    // that string must equal the view's path for bookmarkOf() to find it.
    const std::u16string expanded = System::FileName::expand(folder);
    std::error_code ec;
    // A line break would break the bookmark file's lines; such a folder is refused.
    if (hasLineBreak(folder) || !std::filesystem::is_directory(std::filesystem::path(System::WideToUtf8(expanded)), ec)) {
        Dialog::showErrorText(u"このフォルダはブックマークに追加できません");
        return;
    }
    Dialog::InputStringDialog dialog;
    dialog.title = u"ブックマークの追加";
    auto* row = dialog.addText(proposedName(folder), true);
    if (!dialog.create())
        return;
    std::u16string name = row->text;
    // The name is written to a line of the bookmark file as well, so line breaks in it are dealt
    // with before it is stored.
    System::IniFile::cleanLineBreaks(name, "Component::ExplorerComponent::addBookmark", "(bookmark name)");
    auto& list = bookmarks();
    // Names are unique: a new bookmark replaces one of the same name, even if that led to another
    // folder.
    std::erase_if(list, [&](const Bookmark& b) { return b.name == name; });
    list.push_back({name, folder});
    Event::EventService::get()->list<Event::kBookmarksChanged>().fire();
}

void ExplorerComponent::removeBookmark(const std::u16string& folder)
{
    // Each entry with this path goes, whatever its name. The argument must not refer to a string
    // inside the list, because erasing moves the entries about.
    std::erase_if(bookmarks(), [&](const Bookmark& b) { return b.path == folder; });
    Event::EventService::get()->list<Event::kBookmarksChanged>().fire();
}

void ExplorerComponent::showBookmarkList()
{
    auto& list = bookmarks();
    if (list.empty()) {
        Window::ToolTips::showAtCursor(u"ブックマークを追加すると表示されます", 3000);
        return;
    }
    // This sorts the shared list itself, so the next save writes the bookmarks in this order.
    // Equal names keep their relative order.
    std::stable_sort(list.begin(), list.end(),
        [](const Bookmark& a, const Bookmark& b) { return System::compareName(a.name, b.name) < 0; });
    Window::ListBox::initialize();
    // The path is copied into the action, which thus does not depend on the list staying unchanged
    // while the box is open. The last argument is true for the folder now shown.
    for (const Bookmark& b : list)
        Window::ListBox::addItem(b.name, [this, target = b.path] { browse(target); }, b.path == currentFolder());
    // Below the row of the path field and the bookmark button.
    const Window::Rect& row = path->fullRect;
    const Window::Rect& button = bookmarkButton->fullRect;
    // The width runs from the left edge of the path field to the right edge of the button: a field
    // at 72 and a button at 300 that is 24 wide give 252.
    Window::ListBox::show(window, row.x, row.y, button.x + button.width - row.x, row.height, this);
}

void ExplorerComponent::onContextMenu(int32_t, int32_t)
{
    // A copy, so that the entries act on the folder the menu was opened for. Adding and removing
    // are enabled in turn, never both.
    const std::u16string folder = currentFolder();
    const bool marked = bookmarkOf(folder) != nullptr;
    std::vector<Window::MenuEntry> entries;
    entries.push_back(menuItem(u"ブックマークに追加", [this, folder] { addBookmark(folder); }, !marked));
    entries.push_back(menuItem(u"ブックマークから削除", [this, folder] { removeBookmark(folder); }, marked));
    entries.push_back(Window::MenuEntry::line());
    Window::MenuEntry data;
    data.text = Window::menuText(u"アプリケーションデータ");
    for (const DataFolder& d : kDataFolders)
        data.submenu.push_back(menuItem(d.label, [this, target = std::u16string(d.folder)] { browse(target); }));
    entries.push_back(std::move(data));
    entries.push_back(Window::MenuEntry::line());
    addWindowMenu(entries);
    showPopup(entries);
}

void ExplorerComponent::draw()
{
    drawPane(controls);
}

void ExplorerComponent::resize()
{
    // The visibility is settled between the layout and the view's own resize(), so that the view
    // already has the new state when it adapts.
    controls.updateLayout();
    // A hidden pane gives its folder view no room.
    if (isHidden())
        explorer->visible = false;
    else
        explorer->visible = true;
    explorer->resize();
}

void ExplorerComponent::recreateInstance()
{
    // The pane is created as dock only, so a request to rebuild its window is treated as an error.
    throw System::Exception::make("Component::ExplorerComponent::recreateClient", "not support floating window");
}

} // namespace Component
