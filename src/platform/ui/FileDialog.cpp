#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <atomic>
#include <cstdlib>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

std::atomic<int> environmentAnswers{0};

// Each entry's label with its patterns in parentheses, once: the dialog takes the patterns
// from there. A label that names its patterns itself ("ProjectFile (*.tvp2)") loses that
// part first, so the patterns are those of the entry, separated as the dialog wants them.
QStringList nameFilters(const FileDialogRequest& request)
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList filters;
    for (const auto& [label, patterns] : request.filters) {
        QString pattern = toQString(patterns);
        pattern.replace(';', ' ');
        QString name = toQString(label);
        name.remove(trailingPatterns);
        filters << (name.isEmpty() ? pattern : name + " (" + pattern + ")");
    }
    return filters;
}

// A typed name without extension gets the default one, as the dialog itself does.
std::u16string withSuffix(const std::u16string& path, const std::u16string& suffix)
{
    if (suffix.empty() || !QFileInfo(toQString(path)).suffix().isEmpty())
        return path;
    return path + u"." + suffix;
}

void configure(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QStringList filters = nameFilters(request);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(std::clamp(request.filterIndex, 0, int(filters.size()) - 1)));
    }
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(toQString(request.defaultSuffix));
    if (!request.title.empty())
        dialog.setWindowTitle(toQString(request.title));
    // The whole path goes in: the folder and the name, never cut. A path without a folder
    // of its own (or with one that is gone) opens in the request's folder, else in home:
    // never in the folder the program happened to be started in.
    QString folder = QDir::homePath();
    if (!request.folder.empty() && QFileInfo(toQString(request.folder)).isDir())
        folder = toQString(request.folder);
    QString name;
    if (!request.path.empty() && acceptableFileName(request.path)) {
        const QFileInfo info(toQString(request.path));
        if (info.isAbsolute() && info.dir().exists())
            folder = info.absolutePath();
        name = info.fileName();
    }
    dialog.setDirectory(folder);
    if (!name.isEmpty())
        dialog.selectFile(name);
}

// A save dialog hands back only a path whose folder exists: a name typed into a folder that
// is not there is refused where it was typed, with the toolkit's own words, and the dialog
// stays open for another name (the toolkit's dialog would take it and the write fail later).
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        if (acceptMode() == AcceptSave && !selectedFiles().isEmpty()) {
            const QFileInfo chosen(selectedFiles().front());
            if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
                QMessageBox::warning(this, window()->windowTitle(),
                    tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                        .arg(QDir::toNativeSeparators(chosen.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Keeps the strip under the file controls when the window changes size.
class StripLayout : public QObject {
public:
    StripLayout(QFileDialog& files, FileDialogStrip& strip, const FileDialogRequest& request)
        : files(files), strip(strip), request(request)
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            layout();
        return false;
    }
    void layout()
    {
        QWidget* window = strip.host->widget();
        files.setGeometry(0, 0, window->width(), std::max(window->height() - height, 0));
        // The strip's button takes the column of the accept button: where that is now, not
        // after the next turn of the loop.
        // Before the first showing a widget hears of no new size: its layouts are done again
        // here, or the places read are those of the size before.
        if (files.layout()) {
            files.layout()->invalidate();
            files.layout()->activate();
        }
        // Before the first showing, a part placed by that layout lays out its own buttons
        // only when it is shown: lay out the button box now, or the first place read is stale.
        if (auto* box = files.findChild<QDialogButtonBox*>(); box && box->layout()) {
            box->layout()->invalidate();
            box->layout()->activate();
        }
        if (request.onStripResized)
            request.onStripResized(strip);
    }
    QFileDialog& files;
    FileDialogStrip& strip;
    const FileDialogRequest& request;
    int height = 40;
};

StripLayout* stripLayout = nullptr;

std::optional<std::u16string> answerInAutomation(const FileDialogRequest& request)
{
    const std::u16string title = request.title.empty() ? (request.save ? u"save" : u"open") : request.title;
    log(2, "Platform::showFileDialog",
        std::string(request.save ? "save file dialog [" : "open file dialog [") + toQString(title).toStdString() + "]");
    // The file types it offers, as the dialog's type list would show them.
    if (!request.filters.empty())
        log(2, "Platform::showFileDialog", "file types [" + nameFilters(request).join(" | ").toStdString() + "]");
    auto answer = AutomationAnswers::instance().take(title);
    if (!answer) {
        const char* path = std::getenv("TARVOK2_AUTOMATION_SAVE");
        if (!request.save || !path || !*path || environmentAnswers.fetch_add(1) != 0)
            return std::nullopt;
        return fromQString(QString::fromUtf8(path));
    }
    if (!answer->press.empty() && request.onStripCreated) {
        DialogHost host(title, nullptr, {[](int32_t, int32_t, DialogControl*) {}, request.failure, {}});
        FileDialogStrip strip;
        strip.host = &host;
        strip.summary = host.createControl(DialogControlKind::Static, u"", FileDialogRequest::kSummaryId, 0, 0, 0, 0,
            {.rightAligned = true});
        strip.button = host.createControl(DialogControlKind::Button, u"", FileDialogRequest::kButtonId, 0, 0, 0, 0);
        request.onStripCreated(strip);
        if (strip.button->text() == answer->press && request.onStripCommand) {
            try {
                request.onStripCommand(strip, FileDialogRequest::kButtonId);
            } catch (const std::exception& e) {
                if (request.failure)
                    request.failure(e);
            }
        }
        if (request.onStripDestroyed)
            request.onStripDestroyed();
    }
    if (answer->button == u"Cancel" || !answer->path || answer->path->empty())
        return std::nullopt;
    log(2, "Platform::showFileDialog", "automation answer [" + toQString(title).toStdString() + "] OK");
    return withSuffix(*answer->path, request.defaultSuffix);
}

} // namespace

DialogRect FileDialogStrip::okButton() const
{
    if (!host)
        return {};
    auto* files = host->widget()->findChild<QFileDialog*>();
    auto* box = files ? files->findChild<QDialogButtonBox*>() : nullptr;
    QPushButton* ok = box ? box->button(files->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                    : QDialogButtonBox::Open)
                          : nullptr;
    if (!ok && box && !box->buttons().isEmpty())
        ok = qobject_cast<QPushButton*>(box->buttons().front());
    if (!ok)
        return {host->widget()->width() - 88, 0, 76, 24};
    const QPoint at = ok->mapTo(host->widget(), QPoint(0, 0));
    return {at.x(), at.y(), ok->width(), ok->height()};
}

void FileDialogStrip::setHeight(int height)
{
    if (stripLayout && stripLayout->height != height) {
        stripLayout->height = height;
        stripLayout->layout();
    }
}

bool acceptableFileName(const std::u16string& path)
{
    for (char16_t c : path)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

std::optional<std::u16string> showFileDialog(const FileDialogRequest& request)
{
    if (Application::answersDialogs() || !QApplication::instance())
        return answerInAutomation(request);
    if (!request.onStripCreated) {
        FileDialog dialog(mainWidget());
        configure(dialog, request);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return fromQString(dialog.selectedFiles().front());
    }

    // Our own window: the file controls above, the strip under them.
    std::optional<std::u16string> chosen;
    FileDialogStrip strip;
    DialogHost host(request.title, nullptr,
        {[&](int32_t id, int32_t, DialogControl*) {
             if (id == 2)
                 strip.host->end(0);
             else if (id >= FileDialogRequest::kButtonId && request.onStripCommand)
                 request.onStripCommand(strip, id);
         },
            request.failure, {}});
    strip.host = &host;
    // A dialog made with any flags is a window of its own; only as a plain widget does it
    // become a part of ours, so that the user sees one window.
    auto* files = new FileDialog(host.widget());
    files->setWindowFlags(Qt::Widget);
    configure(*files, request);
    QObject::connect(files, &QFileDialog::accepted, host.widget(), [&] {
        if (!files->selectedFiles().isEmpty())
            chosen = fromQString(files->selectedFiles().front());
        host.end(1);
    });
    QObject::connect(files, &QFileDialog::rejected, host.widget(), [&] { host.end(0); });
    strip.summary = host.createControl(DialogControlKind::Static, u"", FileDialogRequest::kSummaryId, 0, 0, 0, 0,
        {.rightAligned = true});
    strip.button = host.createControl(DialogControlKind::Button, u"", FileDialogRequest::kButtonId, 0, 0, 0, 0);
    StripLayout layout(*files, strip, request);
    stripLayout = &layout;
    host.widget()->installEventFilter(&layout);
    host.widget()->setWindowTitle(files->windowTitle());
    host.widget()->resize(files->sizeHint().width(), files->sizeHint().height() + layout.height);
    files->show();
    // Typing goes to the name, and replaces the one offered, as in a file dialog of its own.
    if (auto* name = files->findChild<QLineEdit*>("fileNameEdit")) {
        name->setFocus(Qt::OtherFocusReason);
        name->selectAll();
    }
    layout.layout();
    if (request.onStripCreated)
        request.onStripCreated(strip);
    // Wide enough for the summary on one line beside the button, as far as the screen allows:
    // the file controls alone would open it so narrow that the summary takes several lines.
    {
        QWidget* window = host.widget();
        // The summary spans from 8 pixels in to 8 pixels left of the button.
        const DialogRect ok = strip.okButton();
        const int wanted = window->width() + strip.summary->oneLineWidth() - (ok.x - 16);
        const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect();
        const int room = screen.isEmpty() ? wanted : screen.width() * 9 / 10;
        if (ok.width > 0 && wanted > window->width()) {
            window->resize(std::min(wanted, std::max(room, window->width())), window->height());
            // Not shown yet, the window hears of its new size only when it shows: the strip
            // follows the file controls now.
            layout.layout();
        }
    }
    host.exec();
    host.widget()->removeEventFilter(&layout);
    stripLayout = nullptr;
    if (request.onStripDestroyed)
        request.onStripDestroyed();
    return chosen;
}

} // namespace Platform
