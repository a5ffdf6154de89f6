/*
 * Builds a modal form from the caller's fields, one line edit per field, and runs it until the
 * user accepts or cancels. OK copies the typed texts into a working copy and hands that to the
 * check. Only an accepted copy is written back, so after Cancel the caller's fields still hold
 * their old texts, even if the check saw and refused others before.
 */
#include "platform/ui/RowDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "platform/os/LogHook.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

} // namespace

bool runRowDialog(const std::u16string& title, std::vector<RowDialogField>& fields,
    const std::function<bool(const std::vector<RowDialogField>&, const std::vector<const QWidget*>&)>& check)
{
    log(2, "Platform::runRowDialog", "row dialog [" + toQString(title).toStdString() + "]");
    QDialog dialog(mainWidget());
    dialog.setWindowTitle(toQString(title));
    dialog.setObjectName("RowDialog");
    auto* form = new QFormLayout(&dialog);
    std::vector<QLineEdit*> edits;
    std::vector<const QWidget*> widgets;
    for (const RowDialogField& field : fields) {
        auto* label = new QLabel(toQString(field.label));
        label->setTextFormat(Qt::PlainText);
        auto* edit = new QLineEdit(toQString(field.text));
        // The pattern limits the characters, not their order: "1-2", "--" and an empty field all
        // pass, so a caller that needs a number must parse it in its check.
        if (field.numeric)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+0-9. ]*"), edit));
        form->addRow(label, edit);
        edits.push_back(edit);
        widgets.push_back(edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    std::vector<RowDialogField> current = fields;
    // Capturing the locals by reference holds because exec below returns only once the dialog has
    // closed. An empty check accepts at once.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        for (size_t i = 0; i < edits.size(); ++i)
            current[i].text = fromQString(edits[i]->text());
        if (!check || check(current, widgets))
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fields = current;
    return true;
}

} // namespace Platform
