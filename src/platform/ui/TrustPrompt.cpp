/*
 * Puts one yes-or-no question about a file to the user, or answers it without a window, and
 * returns the choice as a bool. The unattended way is taken when the run answers dialogs itself or
 * no QApplication exists; it starts from a refusal, looks for a prepared answer and logs the
 * outcome. Otherwise a modal dialog is built on the stack and run to its end. Widgets and layouts
 * are made with plain new because their Qt parents delete them when the dialog goes out of scope.
 */
#include "platform/ui/TrustPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QLabel* plainLabel(const std::u16string& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(parent);
    // Qt's default guesses from the text whether it is rich text, so a path or key containing tags
    // would be rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setText(toQString(text));
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

bool showTrustPrompt(const TrustPromptTexts& texts)
{
    // Answered from the run's answers unless the run asks for its dialogs shown, as a
    // person sees them.
    if (Application::answersDialogs() || !QApplication::instance()) {
        // Declining is the default; only an answer of the run titled with the caption, its
        // button OK (as for every dialog, when none is named), "Yes" or the accept text,
        // trusts a file.
        bool accepted = false;
        // Outside automation mode no answer is looked up, so a missing QApplication alone always
        // ends in a refusal. An answer naming some other button also leaves it refused.
        if (Application::automationMode())
            if (const auto answer = AutomationAnswers::instance().take(texts.caption)) {
                const std::u16string& button = answer->button;
                accepted = button.empty() || button == u"OK" || button == u"Yes" || button == texts.accept;
            }
        const std::string line = "message box [" + toQString(texts.caption).toStdString() + "]\n"
            + toQString(texts.warning).toStdString() + "\n" + toQString(texts.key).toStdString() + "\n"
            + toQString(texts.path).toStdString() + "\n("
            + toQString(accepted ? texts.accept : texts.decline).toStdString() + ")";
        // The line ends with the text of the button that counted as pressed, in parentheses; the
        // advice and the note are left out.
        log(2, "Dialog::ConfirmTrustModule", line);
        return accepted;
    }
    QDialog dialog(mainWidget());
    dialog.setWindowTitle(toQString(texts.caption));
    auto* rows = new QVBoxLayout(&dialog);

    auto* warningRow = new QHBoxLayout;
    auto* icon = new QLabel(&dialog);
    const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &dialog).pixmap(size, size));
    warningRow->addWidget(icon, 0, Qt::AlignTop);
    warningRow->addWidget(plainLabel(texts.warning, &dialog), 1);
    rows->addLayout(warningRow);
    rows->addSpacing(4);

    auto* frame = new QFrame(&dialog);
    frame->setFrameShape(QFrame::Box);
    auto* frameRows = new QVBoxLayout(frame);
    frameRows->addWidget(plainLabel(texts.key, frame, true));
    QLabel* path = plainLabel(texts.path, frame);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frameRows->addWidget(path);
    rows->addWidget(frame);
    rows->addSpacing(8);

    rows->addWidget(plainLabel(texts.advice1, &dialog));
    rows->addWidget(plainLabel(texts.advice2, &dialog));
    rows->addSpacing(4);
    rows->addWidget(plainLabel(texts.note, &dialog, true));
    rows->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(toQString(texts.accept), &dialog);
    auto* decline = new QPushButton(toQString(texts.decline), &dialog);
    // Enter must not trust a file by accident.
    accept->setAutoDefault(false);
    // Push buttons in a dialog are auto-default unless told otherwise. With both switched off,
    // neither becomes the button that Enter presses.
    decline->setAutoDefault(false);
    buttons->addWidget(accept, 1);
    buttons->addWidget(decline);
    rows->addLayout(buttons);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(decline, &QPushButton::clicked, &dialog, &QDialog::reject);

    // Esc and closing the window end in Rejected, so the accept button is the only way to true.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace Platform
