#pragma once
// The program's help: a window of ours that shows a page of the compiled help file and follows
// the links inside it.

#include <string>

namespace help {

enum class HelpShown {
    shown,
    fileMissing,     // no file of that name
    fileUnreadable,  // there, but not a help file that can be read (nor a plain file)
    topicMissing,    // the file has no such topic (or, asked for none, no page to open at)
};

// Shows the topic (the file's default topic when empty); otherwise shows nothing and says why.
HelpShown showHelp(const std::string& chmPath, const std::string& topic = {});

// The topic on screen, or empty when the help window is closed or was never opened (tests).
std::string shownTopic();
void closeHelp();

}  // namespace help
