#pragma once
// Qt's own messages (such as the offscreen platform's "This plugin does not support raise()",
// which Qt prints whenever it raises a tool window there) are not figures: every process of a run
// writes them to one file, and the run sums them up on stderr once the figures are out.

#include <string>

// Sends this process's Qt messages to the run's file, named by the environment the run's first
// process sets (startRunQtMessages), which its children inherit.
void keepQtMessagesOutOfFigures();

// In the run's first process: names the file (in `folder`) for this process and its children.
void startRunQtMessages(const std::string& folder);

// Prints on stderr how often each message came, if any did.
void summariseRunQtMessages();
