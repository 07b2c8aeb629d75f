// Input the window system has sent up to now, taken in. Qt reads the X connection in chunks, and
// drops input for a window a modal dialog blocks before any event filter sees it: input given to a
// stopped or starved program, still unread when a command opens a dialog, would be lost rather than
// held. A property changed on one of the program's windows comes back as an event behind every
// event the server sent before the change; once it is in, so is that input.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include "platform/gui/registry.h"
#include "platform/gui/x11_atom.h"
#include "platform/gui/x11_event.h"

namespace gui::detail {
namespace {

// Past this the server is taken not to answer; what came by then is taken in.
constexpr int markWaitLimitMs = 2000;

class MarkWatch : public QAbstractNativeEventFilter {
public:
    MarkWatch(xcb_window_t window, xcb_atom_t mark, QEventLoop& loop) : window_(window), mark_(mark), loop_(loop) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* change = x11EventOf<xcb_property_notify_event_t>(type, message, XCB_PROPERTY_NOTIFY);
        if (!change || change->window != window_ || change->atom != mark_)
            return false;
        loop_.quit();
        return true;
    }

private:
    xcb_window_t window_;
    xcb_atom_t mark_;
    QEventLoop& loop_;
};

}  // namespace

void takeInInputSentSoFar(QWindow* ours)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !ours || !ours->handle())
        return;
    xcb_connection_t* connection = x11->connection();
    static const xcb_atom_t mark = x11Atom(connection, "_PARAMORA_INPUT_MARK");
    if (mark == XCB_ATOM_NONE)
        return;
    const auto window = static_cast<xcb_window_t>(ours->winId());
    QEventLoop loop;
    MarkWatch watch(window, mark, loop);
    qApp->installNativeEventFilter(&watch);
    // Appending nothing changes nothing, yet the server reports the change.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, mark, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    QTimer::singleShot(markWaitLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    qApp->removeNativeEventFilter(&watch);
    // What came with the mark reaches its windows (and the hold) before anything else happens.
    QCoreApplication::processEvents();
}

}  // namespace gui::detail
