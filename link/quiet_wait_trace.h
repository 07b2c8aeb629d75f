#pragma once
// A wait on the line beyond the attempts shows in the trace once it is over: how long it took and,
// where the machine let it run on past the end the program set it (a busy machine wakes the
// program late), how long the program meant it to take. So the trace says both what the program
// decided and what the machine made of it.

#include <cstdint>
#include <string_view>

// The trace line, followed by its length ("N мс"), of a wait on the line beyond the attempts: for
// answers still owed, or for the line's quiet after a reply in doubt.
inline constexpr std::string_view quietWaitText = "Ожидание тишины на линии: ";
// In brackets after the length, where the wait ran a millisecond or more past its planned end:
// "N мс (по плану M мс)".
inline constexpr std::string_view quietWaitPlanText = "по плану ";

// Shows the wait it spans when it ends (a wait within another is shown once, as part of the outer
// one): a wait for a line in doubt always, the others where they took half a time-out or more
// (shorter ones are the pairing's own small margins).
class QuietWaitShown {
public:
    enum class Shown { Always, WhereLong };
    explicit QuietWaitShown(Shown when);
    ~QuietWaitShown();
    QuietWaitShown(const QuietWaitShown&) = delete;
    QuietWaitShown& operator=(const QuietWaitShown&) = delete;

    // The wait (or one within it) now runs until `deadlineUs`: the end the program plans for it,
    // until another is set. Returns it.
    std::int64_t runsUntil(std::int64_t deadlineUs) const;

private:
    std::int64_t startUs;
    bool whereLong;
    static inline int depth = 0;
    static inline std::int64_t plannedEndUs = 0;
};
