// Speed and memory figures of the program, each printed with its target.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/program_shell.h"
#include "bench/harness.h"
#include "bench/qt_messages.h"
#include "bench/sections.h"
#include "platform/gui/message_box.h"

namespace {

// A folder of its own with a valid settings file, so the program starts without questions.
void enterScratchFolder()
{
    // mkdtemp replaces the six X in place, so from here on the string holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "paramora-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::exit(1);
    // The settings file below is written by its bare name, and the callers read the folder's path
    // back from the current directory.
    std::filesystem::current_path(pattern);
    std::ofstream ini("Paramora.ini", std::ios::binary);
    ini << "\xEF\xBB\xBF\r\n[General]\r\nFilePath = " << pattern
        << "/\r\nwaitTimer = 100\r\nrepeatCount = 3\r\nlogOut = 0\r\n[MainWindow]\r\nState = 0\r\nWidth = 960\r\n"
           "Height = 640\r\nSplitter = 235\r\n[ParametersTable]\r\ncolWidth_Code = 50\r\ncolWidth_Name = 220\r\n"
           "colWidth_Set = 150\r\ncolWidth_Read = 150\r\ncolWidth_Range = 100\r\ncolWidth_Default = 80\r\n"
           "colWidth_Addr = 100\r\ncolWidth_AddrEE = 100\r\n";
}

void leaveScratchFolder(const std::string& folder)
{
    // The process steps out of the folder before deleting it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
}

// Under the X server that bench/under_x11.sh started.
int readAllX11()
{
    enterScratchFolder();
    const std::string folder = std::filesystem::current_path().string();
    gui::setMessageBoxResponder([](const gui::MessageBoxCall&) { return gui::Answer::No; });
    const int missed = readAllX11Child();
    leaveScratchFolder(folder);
    return missed;
}

// A name here is only accepted on the command line; main must also ask wanted() for it, or naming
// it runs nothing.
constexpr const char* sectionNames[] = {"startup", "documents", "readall", "readall-x11", "silent-device"};

bool isSection(const std::string& name)
{
    for (const char* section : sectionNames)
        if (name == section)
            return true;
    return false;
}

}  // namespace

// Exit status: 0 when every target is met, 1 when one is missed or a figure could not be measured,
// 2 for a section name it does not know.
int main(int argc, char** argv)
{
    // Comes before both child branches, so that the children's messages are collected too.
    keepQtMessagesOutOfFigures();
    // Handled before the platform is set below, because this child has to draw on the X server and
    // not offscreen.
    if (argc > 1 && std::string(argv[1]) == "--readall-x11-child")
        return readAllX11();
    // The last argument 0 keeps a platform the user has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc > 1 && std::string(argv[1]) == "--startup-child")
        return startupChild();

    // Sections may be named on the command line; none runs them all.
    for (int i = 1; i < argc; ++i)
        if (!isSection(argv[i])) {
            // An unknown name ends the run before a scratch folder exists, so there is nothing to
            // clean up.
            std::fprintf(stderr, "paramora_bench: no section \"%s\"; the sections are:", argv[i]);
            for (const char* section : sectionNames)
                std::fprintf(stderr, " %s", section);
            std::fprintf(stderr, "\n");
            return 2;
        }
    const auto wanted = [&](const char* section) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == section)
                return true;
        return false;
    };

    enterScratchFolder();
    const std::string folder = std::filesystem::current_path().string();
    // Must precede the first Qt message and the first child: the handler looks up its file only
    // once per process, and children inherit the variable as it stands when they start.
    startRunQtMessages(folder);
    gui::setMessageBoxResponder([](const gui::MessageBoxCall&) { return gui::Answer::No; });
    std::printf("Paramora benchmarks (QT_QPA_PLATFORM=%s)\n", std::getenv("QT_QPA_PLATFORM"));

    // A full path, because the current directory is now the scratch folder and a relative argv[0]
    // would no longer lead to the program.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    if (wanted("startup"))
        benchStartup(self.c_str());
    // The three sections share one started program and run in this order, whatever the order on
    // the command line.
    if (wanted("documents") || wanted("readall") || wanted("silent-device")) {
        if (startProgram()) {
            if (wanted("documents"))
                benchDocuments();
            if (wanted("readall"))
                benchReadAll(
                    "Read all of ПЧ Tovik Zr12 over a pseudo-terminal against the simulated device (offscreen)",
                    {.versusMinimalLoopAt115200 = 1.05, .versusMinimalLoopAt9600 = 1.03, .floorAt115200 = 1.05,
                     .floorAt9600 = 1.05});
            if (wanted("silent-device"))
                benchSilentDevice();
            endProgram();
        } else {
            // Reported as a miss, so a program that does not start cannot end as a run with every
            // target met.
            bench::notMeasured("documents, read all and the silent device: the program did not start");
        }
    }
    const int missedUnderX11 = wanted("readall-x11") ? benchReadAllUnderX11(self.c_str()) : 0;
    // The run under X11 keeps its figures in another process, so its misses arrive as a number and
    // are added here.
    const int missed = bench::missedTargets() + missedUnderX11;

    std::printf("\n%d of the targets missed\n", missed);
    std::fflush(stdout);
    // The messages file lies in the scratch folder, so it is read before the folder is removed.
    summariseRunQtMessages();
    leaveScratchFolder(folder);
    return missed > 0 ? 1 : 0;
}
