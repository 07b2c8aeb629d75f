#pragma once
// The help file "Help.chm" in the current folder, opened from "Справка" and the Comm Window's "?".

#include <string>

// Shows the help file at `topic` (its default topic when empty). Where it cannot, a message box
// says why and names the file looked for by its full path.
void openHelpFile(const std::string& topic = {});
