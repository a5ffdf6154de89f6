/*
 * Keeps one label as the tooltip window, made at the first show and then reused, with its text and
 * position replaced each time. Hiding it keeps the text, so toolTipText still answers with the
 * last one and showing the same text again does not raise the change count. Until the first show
 * the queries find no label and answer false, empty or null.
 */
#include "platform/ui/ToolTipWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace Platform {
namespace {

constexpr qsizetype kMaxText = 1023;

QPointer<QLabel> label;
int changes = 0;

QLabel& window()
{
    if (!label) {
        // The tip opens just below the pointer, over what the user may click next: it
        // takes no input, so the press reaches the window under it.
        label = new QLabel(nullptr,
            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->setMargin(3);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setBackgroundRole(QPalette::ToolTipBase);
        label->setAutoFillBackground(true);
        // A widget must not outlive the application object, so the label goes when the loop ends.
        // The QPointer then reads null, and hiding or querying the tip afterwards finds no label.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete label.data(); });
    }
    return *label;
}

// The right edge of the desktop made of all screens.
int desktopRight()
{
    int right = 0;
    for (const QScreen* s : QGuiApplication::screens())
        right = std::max(right, s->geometry().x() + s->geometry().width());
    return right;
}

} // namespace

void showToolTipAt(int x, int y, const std::u16string& text)
{
    QLabel& w = window();
    const QString shown = QString::fromUtf16(text.data(), std::min<qsizetype>(static_cast<qsizetype>(text.size()), kMaxText));
    // The size has to follow the text here, since the edge check below uses the new width.
    if (w.text() != shown) {
        w.setText(shown);
        w.adjustSize();
        ++changes;
    }
    const int right = desktopRight();
    // Shifts the tip left until its right edge meets the desktop's: with right 1920, x 1900 and
    // width 100, the overhang is 80 and x becomes 1820. Without screens right is 0 and x stays.
    if (right > 0 && x + w.width() > right)
        x -= x + w.width() - right;
    w.move(x, y);
    if (!w.isVisible())
        w.show();
}

void hideToolTipWindow()
{
    if (label)
        label->hide();
}

bool toolTipVisible() { return label && label->isVisible(); }

std::u16string toolTipText()
{
    if (!label)
        return {};
    const QString t = label->text();
    return std::u16string(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
}

int toolTipTextChanges() { return changes; }

QWidget* toolTipWidget() { return label; }

} // namespace Platform
