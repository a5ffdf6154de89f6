/*
 * Asks the user through a modal QMessageBox, or settles the question without one. In automation
 * mode, or when no QApplication exists, showMessageBox writes caption and text to the log and to
 * stderr, and automationResult picks the result: a prepared answer for that caption if its button
 * is one the box would have, otherwise the caller's default. In the other case the enums are
 * mapped to Qt's buttons and icons, and the pressed button is mapped back.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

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

QMessageBox::StandardButton toButton(MessageResult r)
{
    switch (r) {
    case MessageResult::Ok: return QMessageBox::Ok;
    case MessageResult::Cancel: return QMessageBox::Cancel;
    case MessageResult::Yes: return QMessageBox::Yes;
    case MessageResult::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}
// The answer given for the caption when it names a button the box has; else the default.
MessageResult automationResult(const std::u16string& caption, MessageButtons buttons, MessageResult defaultResult)
{
    // Also reached without automation, when no application object exists; prepared answers do not
    // count then.
    if (!Application::automationMode())
        return defaultResult;
    struct Choice {
        const char16_t* name;
        MessageResult result;
        bool offered;
    };
    // These flags repeat which buttons showMessageBox gives each MessageButtons value, so the two
    // must change together.
    const bool ok = buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel;
    const bool yesNo = buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel;
    const bool cancel = buttons == MessageButtons::OkCancel || buttons == MessageButtons::YesNoCancel;
    const Choice choices[] = {{u"OK", MessageResult::Ok, ok}, {u"Cancel", MessageResult::Cancel, cancel},
        {u"Yes", MessageResult::Yes, yesNo}, {u"No", MessageResult::No, yesNo}};
    auto offered = [&](const std::u16string& button) -> const Choice* {
        for (const Choice& c : choices)
            if (c.offered && button == c.name)
                return &c;
        return nullptr;
    };
    // An answer that names no button stands for OK, so it fits only boxes with an OK button.
    auto buttonOf = [](const AutomationAnswer& a) { return a.button.empty() ? std::u16string(u"OK") : a.button; };
    // An answer with a button this box lacks is left for a later box of the same title (a
    // warning at start-up before the question the answer is for).
    const auto answer = AutomationAnswers::instance().take(
        caption, [&](const AutomationAnswer& a) { return offered(buttonOf(a)) != nullptr; });
    if (!answer)
        return defaultResult;
    const std::u16string button = buttonOf(*answer);
    log(2, "Platform::showMessageBox",
        "automation answer [" + toQString(caption).toStdString() + "] " + toQString(button).toStdString());
    // The pointer is not null here because take was given a test that demands an offered button.
    return offered(button)->result;
}

} // namespace

MessageResult showMessageBox(const std::u16string& caption, const std::u16string& text, MessageIcon icon,
    MessageButtons buttons, MessageResult defaultResult)
{
    // Qt widgets cannot be created without a QApplication, so a message before it exists or after
    // it is gone takes this way too.
    if (Application::automationMode() || !QApplication::instance()) {
        const std::string line =
            "message box [" + toQString(caption).toStdString() + "]\n" + toQString(text).toStdString();
        log(2, "Platform::showMessageBox", line);
        // Also where the log may not exist yet (a failed start) or not any more.
        std::fprintf(stderr, "%s\n", line.c_str());
        return automationResult(caption, buttons, defaultResult);
    }
    // Owned by the main window while it exists, so it stays in front of it.
    QMessageBox box(mainWidget());
    // Qt would otherwise guess the format and could render text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(toQString(caption));
    box.setText(toQString(text));
    switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Must follow setStandardButtons: Qt looks the button up among those the box already has.
    box.setDefaultButton(toButton(defaultResult));
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    // When exec returns none of these buttons, an Ok box answers Ok and the others Cancel, so a
    // caller of a YesNo box must be ready for Cancel too.
    default: return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
    }
}

void beep() { QApplication::beep(); }

} // namespace Platform
