#include "platform/ui/SaveFileDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QStringList>
#include <atomic>
#include <cstdlib>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::u16string fromQString(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

std::atomic<int> automationDialogs{0};

std::optional<std::u16string> automationAnswer(const SaveFileRequest& request)
{
    log(2, "Platform::showSaveFileDialog", "save file dialog [" + toQString(request.title).toStdString() + "]");
    const char* path = std::getenv("TARVOK2_AUTOMATION_SAVE");
    if (automationDialogs.fetch_add(1) != 0 || !path || !*path)
        return std::nullopt;
    return fromQString(QString::fromUtf8(path));
}

} // namespace

std::optional<std::u16string> showSaveFileDialog(const SaveFileRequest& request)
{
    if (Application::automationMode() || !QApplication::instance())
        return automationAnswer(request);

    QFileDialog dialog(mainWidget(), toQString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    QStringList filters;
    for (const auto& [label, patterns] : request.filters) {
        QString pattern = toQString(patterns);
        pattern.replace(';', ' ');
        filters << toQString(label) + " (" + pattern + ")";
    }
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(toQString(request.defaultExtension));

    if (!request.settingButton.empty()) {
        // The widget dialog lays itself out in a grid; the row goes under its last row.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* text = new QLabel(&dialog);
            text->setTextFormat(Qt::PlainText);
            text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            text->setText(toQString(request.settingText));
            auto* button = new QPushButton(toQString(request.settingButton), &dialog);
            button->setAutoDefault(false);
            const int row = grid->rowCount();
            grid->addWidget(text, row, 0, 1, grid->columnCount() - 1);
            grid->addWidget(button, row, grid->columnCount() - 1);
            QObject::connect(button, &QPushButton::clicked, &dialog, [&request, text] {
                guardedCall([&] {
                    if (request.onSetting)
                        text->setText(toQString(request.onSetting()));
                });
            });
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return fromQString(files.front());
}

int showChoiceMenu(const std::vector<std::u16string>& items, int checked)
{
    if (Application::automationMode() || !QApplication::instance())
        return -1;
    QMenu menu(mainWidget());
    QActionGroup group(&menu);
    group.setExclusive(true);
    std::vector<QAction*> actions;
    for (size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu.addAction(toQString(items[i]));
        if (checked >= 0) {
            action->setCheckable(true);
            action->setChecked(int(i) == checked);
            group.addAction(action);
        }
        actions.push_back(action);
    }
    QAction* chosen = menu.exec(QCursor::pos());
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen)
            return int(i);
    return -1;
}

bool showSettingRows(const std::u16string& title, std::vector<SettingRow>& rows)
{
    if (Application::automationMode() || !QApplication::instance())
        return false;
    QDialog dialog(mainWidget());
    dialog.setWindowTitle(toQString(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    std::vector<QWidget*> editors;
    for (const SettingRow& row : rows) {
        if (!row.choices.empty()) {
            auto* combo = new QComboBox(&dialog);
            for (const auto& choice : row.choices)
                combo->addItem(toQString(choice));
            combo->setCurrentIndex(row.value);
            form->addRow(toQString(row.label), combo);
            editors.push_back(combo);
        } else {
            auto* spin = new QSpinBox(&dialog);
            spin->setRange(row.minimum, row.maximum);
            spin->setValue(row.value);
            form->addRow(toQString(row.label), spin);
            editors.push_back(spin);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (auto* combo = qobject_cast<QComboBox*>(editors[i]))
            rows[i].value = std::max(combo->currentIndex(), 0);
        else if (auto* spin = qobject_cast<QSpinBox*>(editors[i]))
            rows[i].value = spin->value();
    }
    return true;
}

} // namespace Platform
