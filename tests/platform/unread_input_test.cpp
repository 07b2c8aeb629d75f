// Input the X server sent while some was held, but which the program had not read yet when a
// command it held opened a question, reaches the question as it would on the idle program. Qt
// drops input for a window a modal one blocks before any filter of ours sees it, so this shows
// only on an X server: the test skips elsewhere and runs under Xvfb from
// tests/x11/window_layer_check.sh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <string>

#include "platform/gui/gui.h"
#include "tests/platform/held_input_support.h"

namespace {

constexpr int mainWindow = 0, askButton = 1;
constexpr xcb_keycode_t returnKey = 36;  // Xvfb's keyboard

// A key as the X server sends it to the window with the keyboard, left unread in the connection.
void sendKey(QWidget* window, xcb_keycode_t key, quint32 time)
{
    xcb_connection_t* connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = key;
        event.time = time;
        event.event = static_cast<xcb_window_t>(window->winId());
        event.same_screen = 1;
        xcb_send_event(connection, 0, event.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

}  // namespace

TEST(UnreadInputTest, KeysSentBeforeAQuestionOpensButReadAfterReachIt)
{
    gui::initialise();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (tests/x11/window_layer_check.sh)";
    gui::closeAllWindows();
    ASSERT_TRUE(gui::openWindow(mainWindow, {0, 0, 300, 200}, "Main", gui::withMenuAndStatus));
    gui::button(mainWindow, askButton, {10, 10, 100, 30}, "Отключить");
    gui::showWindow(mainWindow, true);
    QWidget* main = gui::windowWidget(mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 20000));
    for (int round = 0; round < 3; ++round)
        gui::pollEvent();

    // A click on the button the program has not taken yet, and a key behind it: both held.
    QWidget* button = gui::widgetOf(askButton);
    const QPointF at = button->mapTo(main, button->rect().center());
    const QPointF global = main->mapToGlobal(at);
    const quint64 clickTime = 1000000;
    giveAt(main->windowHandle(),
           QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, {}), clickTime);
    giveAt(main->windowHandle(),
           QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, {}), clickTime + 1);
    giveAt(main->windowHandle(), QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier), clickTime + 100);
    giveAt(main->windowHandle(), QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, {}), clickTime + 110);
    ASSERT_EQ(gui::pollEvent().id, askButton);

    // Return, given well after the question would have been up, sent by the server before the
    // question opens, read after.
    sendKey(main, returnKey, static_cast<quint32>(clickTime + userPauseMs));
    EXPECT_EQ(answerToQuestion(10000), "Да");
    gui::closeAllWindows();
}
