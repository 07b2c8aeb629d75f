/*
 * Times a fresh process from its launch to its Main Window being exposed. benchStartup forks and
 * runs the same executable with --startup-child; the child side writes one line to its standard
 * output, a pipe, once the window is exposed, and the parent's blocking read waits for it.
 */
#include "bench/sections.h"

#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/program_shell.h"
#include "app/window_ids.h"
#include "bench/harness.h"
#include "platform/gui/gui.h"

int startupChild()
{
    if (!startProgram())
        return 1;
    QWidget* window = gui::windowWidget(win::main);
    while (!(window && window->windowHandle() && window->windowHandle()->isExposed()))
        gui::pollEvent();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    // _Exit runs no destructors and flushes no streams, hence the flush above. The parent times
    // until waitpid returns, so a full teardown would be counted.
    std::_Exit(0);
}

// From the start of a new process (loading Qt included) to the Main Window on screen.
void benchStartup(const char* self)
{
    bench::section("Start-up to the Main Window shown (median of 7 runs of a fresh process)");
    int runs = 0, shown = 0;
    const double ms = bench::medianMs(7, [self, &runs, &shown] {
        ++runs;
        int out[2];
        if (pipe(out) != 0)
            return;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl(self, self, "--startup-child", static_cast<char*>(nullptr));
            _exit(127);
        }
        // While the parent held this end open, read would never see end of file from a child that
        // died without writing.
        close(out[1]);
        char buffer[16];
        shown += read(out[0], buffer, sizeof buffer) > 0;
        close(out[0]);
        waitpid(pid, nullptr, 0);
    });
    // A child that ended without the window is quick and measured nothing.
    if (shown < runs) {
        bench::notMeasured("start-up: the Main Window was not shown in every run");
        return;
    }
    bench::report("start-up", ms, "ms", 300.0);
}
