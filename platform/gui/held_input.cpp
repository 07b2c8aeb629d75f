// The user's input is taken one command at a time: input that comes while a command the user gave
// still waits to be taken (a click after another one while the program was busy) reaches the
// windows only once the program has taken that command and is back for more. It then meets the
// windows as that command left them, so a click on a control the command disabled or hid does
// nothing, and the control keeps its state.
//
// Qt leaves input unread while the program repaints during a long command, but one call that
// takes input delivers all it has read: what comes after the input that gave a command is held
// here, at the window it was given to, and given to that window again later, where Qt sends it on
// as it would the live event (to a drop-down that holds the keyboard and the mouse by then). A
// close the window manager asks for, a new size it gives, and text an input method gives wait in
// the same line.
//
// Which held input a window the command opened takes is the job of opened_windows.cpp.

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "platform/gui/registry.h"

namespace gui::detail {
namespace {

// What a held event is given to: the window it came to, or one a command opened since, with the
// top left corner of its inner area where the window manager placed it on the screen.
struct Target {
    QWindow* window = nullptr;
    bool opened = false;
    QPoint openedAt;
};
using Delivery = std::function<void(const Target& to)>;

struct HeldInput {
    QPointer<QWindow> window;
    QEvent::Type type;
    Delivery deliver;
    quint64 given = 0;       // when the user gave it, on the window system's clock (ms)
    QPoint globalPosition;   // where, for the mouse and the wheel
    bool makesDoubleClick = false;  // a press the double click after it stands for
};

std::deque<HeldInput>& heldInput()
{
    static std::deque<HeldInput> held;
    return held;
}

// Qt gives no input to a window a modal dialog blocks (the dialog's own windows and drop-downs are
// not blocked).
bool blockedByModalDialog(QWindow* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) {
            for (QWidget* w = top; w; w = w->parentWidget())
                if (w == modal)
                    return false;
            return true;
        }
    return false;
}

// Held input is being given on (giving), with this modal dialog up (null: none), and a piece of it
// is being delivered (replaying).
bool giving = false;
bool replaying = false;
QPointer<QWidget> givingUnder;
bool dialogReplayQueued = false;
// Qt marks the press that makes a double click, and the window takes it in (it becomes the button
// held down) without passing it on to the control: a press made afresh has no mark, so the control
// is kept from seeing it here.
bool keepPressFromControl = false;

// Inside the giving on of held input, and not in the loop of a modal dialog that a piece given on
// has opened (a box a file dialog shows): that loop waits for the user as the program's own does,
// and takes held input of its own.
bool givingHere() { return giving && QApplication::activeModalWidget() == givingUnder; }

// Item views lay their items out (their rows, their scroll range) on a timer that the program,
// back waiting for input, would have let run before the live event came.
class PendingItemLayout : public QAbstractItemView {
public:
    static void doneIn(QAbstractItemView* view) { (view->*&PendingItemLayout::executeDelayedItemsLayout)(); }
};

void layOutItemViews()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->isVisible())
            PendingItemLayout::doneIn(view);
}

// As the window system delivers it (sendEvent would make it the program's own).
void deliver(QWindow* window, QEvent* event) { QCoreApplication::instance()->notify(window, event); }

// Mouse and wheel events share their point with the device's current one, which later input moves
// on: their values are kept and the event is made afresh for the window, at the same point of the
// screen. A key event or a close is its own; an input method's text goes to whatever has the
// keyboard then (in the window a command opened, where it goes there), as it would have live.
Delivery deliveryOf(const QEvent* given)
{
    const QEvent::Type type = given->type();
    if (type != QEvent::Wheel && !dynamic_cast<const QMouseEvent*>(given)) {
        std::shared_ptr<QEvent> own(given->clone());
        if (type == QEvent::InputMethod)
            return [own](const Target& to) {
                QObject* focus = to.opened ? to.window->focusObject() : QGuiApplication::focusObject();
                if (focus)
                    QCoreApplication::sendEvent(focus, own.get());
            };
        return [own](const Target& to) { deliver(to.window, own.get()); };
    }
    const auto* event = static_cast<const QInputEvent*>(given);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const quint64 timestamp = event->timestamp();
    if (type == QEvent::Wheel) {
        const auto* wheel = static_cast<const QWheelEvent*>(event);
        const QPointingDevice* device = wheel->pointingDevice();
        const QPointF position = wheel->position(), global = wheel->globalPosition();
        const QPoint pixels = wheel->pixelDelta(), angle = wheel->angleDelta();
        const Qt::MouseButtons buttons = wheel->buttons();
        const Qt::ScrollPhase phase = wheel->phase();
        const bool inverted = wheel->inverted();
        const Qt::MouseEventSource source = wheel->source();
        return [=](const Target& to) {
            const QPointF at = to.opened ? global - QPointF(to.openedAt) : position;
            QWheelEvent again(at, global, pixels, angle, buttons, modifiers, phase, inverted, source, device);
            again.setTimestamp(timestamp);
            deliver(to.window, &again);
        };
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const QPointF position = mouse->position(), scene = mouse->scenePosition(), global = mouse->globalPosition();
    const QPointingDevice* device = mouse->pointingDevice();
    const Qt::MouseButton button = mouse->button();
    const Qt::MouseButtons buttons = mouse->buttons();
    return [=](const Target& to) {
        const QPointF at = to.opened ? global - QPointF(to.openedAt) : position;
        QMouseEvent again(type, at, to.opened ? at : scene, global, button, buttons, modifiers, device);
        again.setTimestamp(timestamp);
        deliver(to.window, &again);
    };
}

// When the user gave the event (the window system's time); one without a time of its own (a close,
// an input method's text) came right after the input before it.
quint64 timeGiven(const QEvent* event, const std::deque<HeldInput>& heldBefore)
{
    if (const auto* input = dynamic_cast<const QInputEvent*>(event); input && input->timestamp() != 0)
        return input->timestamp();
    return heldBefore.empty() ? lastInputTaken() : heldBefore.back().given;
}

QPoint globalPositionOf(const QEvent* event)
{
    if (const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event))
        return pointer->globalPosition().toPoint();
    return {};
}

// What the window system gives a window of the user's own doing. A touch screen or a tablet comes
// as mouse events, as no control of ours takes their own. Before a key press, Qt asks the window
// whether the key is a shortcut (a drop-down takes Return that way); the program has no shortcuts
// of its own, so the question waits with the key and nothing is done by it meanwhile.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// An input method gives its text to whatever has the keyboard; everything else comes to a window.
// (Qt passes a window's events on to its widgets, which are then no longer the user's.)
bool isGivenByTheWindowSystem(const QObject* receiver, QEvent::Type type)
{
    return type == QEvent::InputMethod || receiver->isWindowType();
}

QWindow* windowOf(QObject* receiver)
{
    if (receiver->isWindowType())
        return static_cast<QWindow*>(receiver);
    return static_cast<QWidget*>(receiver)->window()->windowHandle();
}

// Input goes to the window the window system gave it to, which then finds the control under the
// cursor or with the keyboard; held, it waits there, and anything that comes after it waits behind
// it. A question box (a modal dialog) takes its answer at once, the program being inside a command
// waiting for it, once the input held before it has been given.
class InputHold : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (keepPressFromControl && event->type() == QEvent::MouseButtonPress && receiver->isWidgetType()) {
            keepPressFromControl = false;
            return true;
        }
        if ((replaying && givingHere()) || !isUserInput(event->type()) ||
            !isGivenByTheWindowSystem(receiver, event->type()))
            return false;
        auto& held = heldInput();
        const bool inDialog = QApplication::activeModalWidget() != nullptr;
        if (held.empty() && (inDialog || !userEventPending())) {
            inputTaken(timeGiven(event, held));
            return false;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            const auto press = std::find_if(held.rbegin(), held.rend(),
                                            [](const HeldInput& h) { return h.type == QEvent::MouseButtonPress; });
            if (press != held.rend())
                press->makesDoubleClick = true;
        }
        held.push_back({windowOf(receiver), event->type(), deliveryOf(event), timeGiven(event, held),
                        globalPositionOf(event)});
        if (inDialog && !dialogReplayQueued) {
            dialogReplayQueued = true;
            QTimer::singleShot(0, qApp, replayHeldInputInDialog);
        }
        // A held close has closed nothing yet; a key held is no shortcut, and waits as the window's.
        if (event->type() == QEvent::Close)
            event->ignore();
        else if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return true;
    }
};

// Gives held input on while the condition holds, each piece where the live one would have gone.
template <typename Condition>
void giveHeldInputWhile(Condition goOn)
{
    auto& held = heldInput();
    // A modal dialog that a piece given here opens gives on the held input after it in its loop;
    // this giving goes on once that dialog has closed.
    const bool outerGiving = giving, outerReplaying = replaying, outerKeepPress = keepPressFromControl;
    const QPointer<QWidget> outerUnder = givingUnder;
    giving = true;
    replaying = false;
    givingUnder = QApplication::activeModalWidget();
    while (!held.empty() && goOn()) {
        // Pointer input meets a window opened meanwhile where the window manager placed it, as the
        // user saw it: live, the manager had placed and shown it before the user pointed into it.
        awaitPlacementOfWindowsMeeting(held.front().type, held.front().given);
        // The live event would have found done what the program left to Qt (rows a table shows
        // through a queued call, layouts, a repaint, the rows and scroll range an item view lays
        // out on its timer): the program was back waiting for it. Only that work is done here:
        // what else the window system gave since (a change of focus, a crossing) and other timers
        // come after the held input, as they came after it live, and never between a held press
        // and its release.
        QCoreApplication::sendPostedEvents();
        layOutItemViews();
        if (!goOn())
            break;
        HeldInput next = std::move(held.front());
        held.pop_front();
        Target to{next.window, false, {}};
        QWidget* opened = next.type == QEvent::Resize || next.type == QEvent::Close
                              ? nullptr
                              : openedWindowMeeting(next.type, next.given, next.globalPosition);
        if (opened) {
            to = {opened->windowHandle(), true, placeOnScreen(opened).topLeft()};
            if (isKeyboardInput(next.type))
                makeActiveAsTheManagerWould(opened);
        }
        // A window hidden meanwhile would have been given nothing, nor one a dialog blocks.
        if (!to.window || !to.window->isVisible() || (next.type != QEvent::Resize && blockedByModalDialog(to.window)))
            continue;
        inputTaken(next.given);
        replaying = true;
        keepPressFromControl = next.makesDoubleClick;
        next.deliver(to);
        replaying = keepPressFromControl = false;
    }
    giving = outerGiving;
    replaying = outerReplaying;
    keepPressFromControl = outerKeepPress;
    givingUnder = outerUnder;
    if (held.empty())
        holdIsOver();
}

bool takingInSentInput = false;

}  // namespace

// Inside a dialog's own loop, held input goes on as long as that dialog is open: the program waits
// in it for the user. (Not while the input sent so far is being taken in: the window that is
// opening gives it on once it is open; nor while held input is given on outside the dialog.)
void replayHeldInputInDialog()
{
    dialogReplayQueued = false;
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && !givingHere() && !takingInSentInput)
        giveHeldInputWhile([dialog] { return dialog->isVisible() && QApplication::activeModalWidget() == dialog; });
}

// Input given while some is held was given before the window a command opens now could take it:
// all the window system has sent so far joins the hold, aimed where it came, before the window (a
// modal one blocking those it came to) opens.
void holdInputSentSoFar()
{
    auto& held = heldInput();
    if (takingInSentInput || held.empty())
        return;
    QWindow* ours = held.back().window;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!ours && top->isVisible() && top->windowHandle())
            ours = top->windowHandle();
    // A window a held piece opens as it is delivered: what comes meanwhile is held behind it.
    const bool wasReplaying = std::exchange(replaying, false);
    takingInSentInput = true;
    takeInInputSentSoFar(ours);
    takingInSentInput = false;
    replaying = wasReplaying;
}

void installInputHold() { QCoreApplication::instance()->installEventFilter(new InputHold); }

void replayHeldInput()
{
    giveHeldInputWhile([] { return !userEventPending(); });
}

bool inputHeld() { return !heldInput().empty(); }

// What the program does on a change the window system made stays to be done: only input goes.
void dropHeldInput()
{
    auto& held = heldInput();
    std::erase_if(held, [](const HeldInput& h) { return h.type != QEvent::Resize; });
    if (held.empty())
        holdIsOver();
}

bool takeTurnBehindInput(QWindow* window, std::function<void()> act)
{
    auto& held = heldInput();
    if ((replaying && givingHere()) || (held.empty() && !userEventPending()))
        return false;
    held.push_back({window, QEvent::Resize, [act = std::move(act)](const Target&) { act(); },
                    held.empty() ? lastInputTaken() : held.back().given, {}});
    return true;
}

}  // namespace gui::detail
