// Windows a command opens while the user's input is held, and which of that input each one takes.
//
// A window the command opens (a dialog, an owned window, or a box such a dialog opens in turn)
// takes the held input the user gave once it would have been up, had the program been idle: the
// command's own time to open it, counted from the input that gave the command, on the window
// system's clock of the input. Input given before that was aimed at the windows behind it, as a
// window the program opens of itself after a long exchange takes none of the input given during
// the exchange. The claim lasts as long as the input held then: input that comes once the hold is
// over was given to the window the user saw. Pointer input meets such a window where the window
// manager placed it, as the user saw it.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "platform/gui/registry.h"

namespace gui::detail {
namespace {

// The user's time of the input the program took last, and the program's own clock then: the time
// the user would see now had the program been idle, taking every piece of input as it came.
struct TakenInput {
    quint64 given = 0;
    qint64 takenAtMs = 0;
};
TakenInput lastTaken;

qint64 programClockMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

quint64 userTimeNow() { return lastTaken.given + static_cast<quint64>(programClockMs() - lastTaken.takenAtMs); }

// Windows opened while input was held, and the user's time by which each would have been up.
struct OpenedWindow {
    QPointer<QWidget> window;
    quint64 upBy = 0;
    bool takesKeyboard = false;
    bool placementAwaited = false;
};

std::vector<OpenedWindow>& openedWindows()
{
    static std::vector<OpenedWindow> opened;
    return opened;
}

bool isPointerInput(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove || type == QEvent::Wheel;
}

}  // namespace

void inputTaken(quint64 given)
{
    if (given != 0)
        lastTaken = {given, programClockMs()};
}

quint64 lastInputTaken() { return lastTaken.given; }

void userCommandTaken() { lastTaken.takenAtMs = programClockMs(); }

bool isKeyboardInput(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
           type == QEvent::InputMethod;
}

namespace {
void windowOpening(QWidget* window, bool takesKeyboard)
{
    auto& opened = openedWindows();
    std::erase_if(opened, [window](const OpenedWindow& o) { return !o.window || o.window == window; });
    if (!inputHeld())
        return;
    const quint64 upBy = userTimeNow();
    holdInputSentSoFar();
    opened.push_back({window, upBy, takesKeyboard});
    // A dialog takes it once its own loop runs.
    QTimer::singleShot(0, window, replayHeldInputInDialog);
}

// Every window shown while input is held: the program's own and those Qt opens for a dialog (the
// box a file dialog shows), drop-downs and tips apart, and the main window, which holds none.
class WindowShowing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && widget->parentWidget() && type != Qt::Popup && type != Qt::ToolTip)
            windowOpening(widget, !widget->testAttribute(Qt::WA_ShowWithoutActivating));
        return false;
    }
};
}  // namespace

void installOpenedWindowWatch() { QCoreApplication::instance()->installEventFilter(new WindowShowing(qApp)); }

void holdIsOver() { openedWindows().clear(); }

// Once for each window: a manager that never says where it put one costs one wait, not one a click.
void awaitPlacementOfWindowsMeeting(QEvent::Type type, quint64 given)
{
    if (!isPointerInput(type))
        return;
    auto& opened = openedWindows();
    for (std::size_t i = 0; i < opened.size(); ++i) {
        OpenedWindow& candidate = opened[i];
        if (candidate.placementAwaited || !candidate.window || candidate.upBy > given || !candidate.window->isVisible())
            continue;
        candidate.placementAwaited = true;
        awaitManagerPlacement(candidate.window);  // the list may change meanwhile: it is looked at afresh
    }
}

// Up by the time the input was given, and the one with the keyboard (the last opened to take it)
// or the one under the pointer (the last opened there).
QWidget* openedWindowMeeting(QEvent::Type type, quint64 given, QPoint globalPosition)
{
    auto& opened = openedWindows();
    std::erase_if(opened, [](const OpenedWindow& o) { return !o.window; });
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        QWidget* window = it->window;
        if (it->upBy > given || !window->isVisible() || !window->windowHandle())
            continue;
        if (isKeyboardInput(type) && it->takesKeyboard)
            return window;
        if (isPointerInput(type) && placeOnScreen(window).contains(globalPosition))
            return window;
    }
    return nullptr;
}

namespace {
// A window made active here that goes before the manager has made it active: the manager never
// took the keyboard from the window that had it, and tells Qt nothing more, so Qt is told that
// window has it again (or else the program's windows would stay inactive to Qt: no control would
// hear that it gained the keyboard).
class GiveBackActivation : public QObject {
public:
    GiveBackActivation(QWidget* window, QWidget* before) : QObject(window), before_(before)
    {
        window->installEventFilter(this);
    }
    ~GiveBackActivation() override { giveBack(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            giveBack();
            deleteLater();
        }
        return false;
    }

private:
    void giveBack()
    {
        QWidget* active = QApplication::activeWindow();
        if (before_ && before_->isVisible() && (!active || active == parent() || !active->isVisible()))
            QApplication::setActiveWindow(before_);
        before_ = nullptr;
    }
    QPointer<QWidget> before_;
};
}  // namespace

// The live key would have come once the window manager had made the window active (the program
// asked it to when it opened the window): its control with the keyboard has it, a field reached by
// Tab has its text selected. The manager's answer comes after the held input, so the window is
// made active here as that answer would make it. (Qt 6.5 deprecates setActiveWindow for
// activateWindow, which only asks the manager, too late for the held key.)
void makeActiveAsTheManagerWould(QWidget* window)
{
    if (window->isActiveWindow())
        return;
    QWidget* before = QApplication::activeWindow();
    if (!before && window->parentWidget())
        before = window->parentWidget()->window();
    new GiveBackActivation(window, before);
    QApplication::setActiveWindow(window);
}

}  // namespace gui::detail
