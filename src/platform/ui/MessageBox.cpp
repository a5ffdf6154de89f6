#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"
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
} // namespace

MessageResult showMessageBox(const std::u16string& caption, const std::u16string& text, MessageIcon icon,
    MessageButtons buttons, MessageResult defaultResult)
{
    if (Application::automationMode() || !QApplication::instance()) {
        const std::string line =
            "message box [" + toQString(caption).toStdString() + "]\n" + toQString(text).toStdString();
        log(2, "Platform::showMessageBox", line);
        // Also where the log may not exist yet (a failed start) or not any more.
        std::fprintf(stderr, "%s\n", line.c_str());
        return defaultResult;
    }
    // Owned by the main window while it exists, so it stays in front of it.
    QMessageBox box(mainWidget());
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
    box.setDefaultButton(toButton(defaultResult));
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageResult::Ok;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Cancel: return MessageResult::Cancel;
    default: return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
    }
}

void beep() { QApplication::beep(); }

} // namespace Platform
