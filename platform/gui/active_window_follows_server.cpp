// Qt judges which of the program's windows has the keyboard from the focus events the X server
// sends, and takes a window's focus for gone when one says so and none follows soon. A window
// manager running late on a loaded machine (acting on a window the program has already closed) can
// leave the program with no active window while the server's input focus is on one of its windows:
// its controls would hear no key until the user clicked. So whenever Qt finds none of the program's
// windows active, the server is asked where the focus is, and a window of ours that has it is made
// active again. (A disabled window the program waits on hands the focus on by itself.)

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "platform/gui/registry.h"

namespace gui::detail {
namespace {

xcb_window_t serverFocus(xcb_connection_t* connection)
{
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

bool waitsForAnother(const QWidget* window)
{
    for (const auto& [number, record] : windows())
        if (record.widget == window)
            return !record.enabled;
    return false;
}

QWidget* ourWindowWithTheFocus(xcb_connection_t* connection)
{
    const xcb_window_t focus = serverFocus(connection);
    if (focus == XCB_WINDOW_NONE)
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window->internalWinId() == focus && window->isVisible() && !window->isMinimized() &&
            type != Qt::Popup && type != Qt::ToolTip && !waitsForAnother(window))
            return window;
    }
    return nullptr;
}

}  // namespace

void installActiveWindowFollowsServer()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [connection](QWindow* now) {
        if (now)
            return;
        // Once Qt has done with the change: the server is asked afterwards, not in the middle of it.
        QTimer::singleShot(0, qApp, [connection] {
            if (QGuiApplication::focusWindow() || QApplication::activeWindow())
                return;
            if (QWidget* window = ourWindowWithTheFocus(connection))
                QApplication::setActiveWindow(window);
        });
    });
}

}  // namespace gui::detail
