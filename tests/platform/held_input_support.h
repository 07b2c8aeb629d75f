#pragma once
// What the tests of held input share: input given as the window system gives it, at a time of the
// user's, and the program's question asked as a command asks it.

#include <QApplication>
#include <QDialog>
#include <QInputEvent>
#include <QTimer>
#include <QWindow>

#include <string>

#include "platform/gui/message_box.h"

inline void giveAt(QWindow* window, QInputEvent&& event, quint64 time)
{
    event.setTimestamp(time);
    QCoreApplication::instance()->notify(window, &event);
}

// Asks the question "Отключить?" as the program does: the answer, or "none" when the box was left
// waiting (it is closed by the clock after the time given).
inline std::string answerToQuestion(int leftWaitingMs = 3000)
{
    QTimer closeLeftBox;
    closeLeftBox.setSingleShot(true);
    QObject::connect(&closeLeftBox, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->reject();
    });
    closeLeftBox.start(leftWaitingMs);
    const gui::Answer given = gui::messageBox("Внимание", "Отключить?", gui::Icon::Question, gui::Buttons::YesNo);
    if (!closeLeftBox.isActive())
        return "none";
    return given == gui::Answer::Yes ? "Да" : "Нет";
}
