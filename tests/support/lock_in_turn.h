#pragma once
// Waiting for an exclusive flock(2) that other processes on the machine take too. The wait blocks
// in the kernel, among every other waiter, so it is woken the moment the holder lets go: a wait
// that only tried now and then lost its turn, again and again, to waiters that block. The wait
// ends at a limit, and then says who held the lock.

#include <chrono>
#include <string>

// True once the open file `descriptor` holds the lock; false when `patience` has passed or flock
// fails, with `why` saying so and naming the holder.
bool lockInTurn(int descriptor, std::chrono::steady_clock::duration patience, std::string& why);

// Who holds a flock(2) on the file open as `descriptor`, from /proc/locks: "pid N (command line)"
// for each, "nobody listed" where none is.
std::string lockHolders(int descriptor);
