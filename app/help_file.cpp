#include "app/help_file.h"

#include <filesystem>
#include <system_error>

#include "platform/gui/message_box.h"
#include "platform/help/help_window.h"

namespace {

// The full path, so the user sees which folder was looked in; the bare name where the current
// folder has no path any more (removed while the program ran).
std::string helpFilePath()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string("Help.chm") : (folder / "Help.chm").string();
}

}  // namespace

void openHelpFile(const std::string& topic)
{
    const std::string path = helpFilePath();
    std::string text;
    switch (help::showHelp(path, topic)) {
    case help::HelpShown::shown: return;
    case help::HelpShown::fileMissing: text = "Файл справки не найден\r" + path; break;
    case help::HelpShown::fileUnreadable: text = "Невозможно открыть файл справки\r" + path; break;
    case help::HelpShown::topicMissing:
        text = topic.empty() ? "Невозможно открыть файл справки\r" + path
                             : "В файле справки нет раздела " + topic + "\r" + path;
        break;
    }
    gui::messageBox("Ошибка", text, gui::Icon::Error);
}
