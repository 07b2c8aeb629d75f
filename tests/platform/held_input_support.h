#pragma once
// What the tests of held input share: input given as the window system gives it, at a time of the
// user's, and the program's question asked as a command asks it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <string>

#include "platform/gui/message_box.h"

// A user who waits for a window before going on: longer than the program takes to open one, on
// the slowest machine the tests run on (a loaded one, under the sanitizers, takes seconds).
constexpr quint64 userPauseMs = 10000;

inline void giveAt(QWindow* window, QInputEvent&& event, quint64 time)
{
    event.setTimestamp(time);
    QCoreApplication::instance()->notify(window, &event);
}

// Closes a dialog left waiting for input that never came: one up as the modal window for the time
// given, counted from when it is up, however long the program took to open it.
class LeftWaitingCloser {
public:
    explicit LeftWaitingCloser(int afterMs)
    {
        QObject::connect(&tick_, &QTimer::timeout, [this, afterMs] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != watched_) {
                watched_ = modal;
                upFor_.start();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && upFor_.elapsed() >= afterMs) {
                closed_ = true;
                dialog->reject();
            }
        });
        tick_.start(50);
    }
    bool closedOne() const { return closed_; }

private:
    QTimer tick_;
    QPointer<QWidget> watched_;
    QElapsedTimer upFor_;
    bool closed_ = false;
};

// Asks the question "Отключить?" as the program does: the answer, or "none" when the box was left
// waiting (it is closed once it has been up for the time given).
inline std::string answerToQuestion(int leftWaitingMs = 3000)
{
    const LeftWaitingCloser closeLeftBox(leftWaitingMs);
    const gui::Answer given = gui::messageBox("Внимание", "Отключить?", gui::Icon::Question, gui::Buttons::YesNo);
    if (closeLeftBox.closedOne())
        return "none";
    return given == gui::Answer::Yes ? "Да" : "Нет";
}
