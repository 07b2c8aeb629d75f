// Where the window manager puts a window the program has just shown. The manager frames the window
// (a title bar above it) and places it, and tells the window where it went; until then Qt knows
// only the place the program asked for, often one title bar higher than the user sees the window.
// Some managers (kwin) map the window in a frame not yet placed and move the frame after, and Qt
// may then take the frame's first place for the window's for a while: where the window is, is asked
// of the X server itself.

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/gui/registry.h"

namespace gui::detail {
namespace {
// A manager that has not placed the window by then (a busy machine can take seconds) is taken
// never to say more: the held input goes on by where the window is.
constexpr int placementWaitLimitMs = 10000;

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t* x11Connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The top left corner of the window's inner area as the X server has it now, in Qt's coordinates
// (Qt scales a screen's pixels about its top left corner, which it keeps); nothing while the window
// is not on the screen.
std::optional<QPoint> serverPlace(QWidget* window, xcb_connection_t* connection)
{
    const auto id = static_cast<xcb_window_t>(window->winId());
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr), &std::free);
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry)
        return std::nullopt;
    const XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0),
                                        nullptr),
        &std::free);
    if (!origin)
        return std::nullopt;
    const QPoint native(origin->dst_x, origin->dst_y);
    const QScreen* screen = window->screen();
    if (!screen)
        return native;
    const QPoint corner = screen->geometry().topLeft();
    return corner + (native - corner) / screen->devicePixelRatio();
}

// The window is on the screen at the place Qt has for it: the manager put it where the program
// asked, or has told Qt where else it put it. (A frame not yet placed shows it somewhere else.)
bool placed(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return window->windowHandle()->isExposed();
    const std::optional<QPoint> place = serverPlace(window, connection);
    return place && (*place - window->geometry().topLeft()).manhattanLength() <= 1;
}
}  // namespace

QRect placeOnScreen(QWidget* window)
{
    std::optional<QPoint> place;
    if (xcb_connection_t* connection = x11Connection(); connection && window->windowHandle())
        place = serverPlace(window, connection);
    return {place.value_or(window->geometry().topLeft()), window->size()};
}

// Only what the window system says comes in meanwhile: the user's input waits where it is.
void awaitManagerPlacement(QWidget* window)
{
    const QPointer<QWidget> watched = window;
    if (!window->windowHandle() || placed(window))
        return;
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(placementWaitLimitMs);
    while (limit.isActive()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (!watched || !watched->isVisible() || !watched->windowHandle() || placed(watched))
            return;
    }
}

}  // namespace gui::detail
