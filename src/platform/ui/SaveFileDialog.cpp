/*
 * Shows a modal form with one editor per setting row, a combo box where the row has choices and a
 * spin box otherwise, and writes the values back on OK. The editors are kept in row order, so the
 * same index pairs an editor with its row when the values are read. On every path that answers
 * false the rows stay untouched.
 */
#include "platform/ui/SaveFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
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

} // namespace

bool showSettingRows(const std::u16string& title, std::vector<SettingRow>& rows)
{
    // Shown to a run that asks for its dialogs as a person sees them; other runs keep the values.
    if (Application::answersDialogs() || !QApplication::instance())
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
            // An index outside the choices leaves the combo box with nothing selected.
            combo->setCurrentIndex(row.value);
            form->addRow(toQString(row.label), combo);
            editors.push_back(combo);
        } else {
            auto* spin = new QSpinBox(&dialog);
            // The range goes in before the value: a new spin box spans 0 to 99 and would cut a
            // value of 300 down to 99. A value outside the row's own range is moved to its nearer
            // end.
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
        // The editor's type tells which kind of row it was. A combo box with nothing selected
        // reports -1, which is stored as 0, the first choice.
        if (auto* combo = qobject_cast<QComboBox*>(editors[i]))
            rows[i].value = std::max(combo->currentIndex(), 0);
        else if (auto* spin = qobject_cast<QSpinBox*>(editors[i]))
            rows[i].value = spin->value();
    }
    return true;
}

} // namespace Platform
