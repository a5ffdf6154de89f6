// The export's input lock over the program's windows (the save dialog is tested with the
// dialogs).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/ui/InputLock.h"

using Platform::InputLock;

TEST(InputLock, SwallowsInputOfTheProgramsWindowsAndPassesStopRequestsOn)
{
    QWidget window;
    window.resize(40, 30);
    window.show();
    std::vector<InputLock::Request> requests;
    {
        InputLock lock([&](InputLock::Request r) { requests.push_back(r); });
        QWidget later; // opened during the export, like the prompt: not locked
        later.show();

        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        EXPECT_FALSE(close.isAccepted()); // the window stays
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&window, &letter);
        QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(&window, &right);
        QCloseEvent laterClose;
        QApplication::sendEvent(&later, &laterClose);
        EXPECT_TRUE(laterClose.isAccepted());
        // The requests arrive after the events that asked.
        EXPECT_TRUE(requests.empty());
        QApplication::processEvents();
        EXPECT_EQ(requests, (std::vector<InputLock::Request>{InputLock::Request::Close, InputLock::Request::Escape,
                                InputLock::Request::ContextMenu}));
    }
    // Unlocked: a close goes through again.
    QCloseEvent close;
    QApplication::sendEvent(&window, &close);
    EXPECT_TRUE(close.isAccepted());
}
