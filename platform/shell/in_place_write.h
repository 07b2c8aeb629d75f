#pragma once
// Rewriting a file where it stands, for where no new file may take its place: the file keeps its
// owner, mode, attributes and every hard link.

#include <functional>
#include <string>
#include <string_view>

namespace shell {

// The file opened anew for writing, for one step of the write: -1 where it cannot be. Each step
// takes a descriptor of its own, because a FUSE driver (fusefat) drops a write that follows a read,
// or a write further on in the file, on the same descriptor, and reports it done.
using OpenForWriting = std::function<int()>;

// Puts `bytes` in the file from its start and cuts it to their length, syncing after each step.
// `old` is the file's content, read through a descriptor of its own, or null where the user may
// not read it. Each step leaves a file that reads as the old content or as the new one, because
// the readers of its format skip `blankLine` (an empty line) wherever it stands after the last
// line:
//   longer content: the file first grows by blank lines (the old content still reads the same),
//   then the new content, padded with blank lines to at least the old length, is written over it,
//   then the file is cut to the new length.
// Room for growth is taken before any byte changes, so a full disk fails with the file as it was;
// a write that fails later puts `old` back. A file the user may write but not read cannot get its
// old bytes back. False on any failure.
bool overwriteInPlace(const OpenForWriting& open, std::string_view bytes, std::string_view blankLine,
                      const std::string* old);

// Puts `old` back over whatever the file holds after a write that failed or that the file system
// dropped: written from the start in one pass, then cut to its length, each on a descriptor of its
// own. Every write starts within the file or at the start of an empty one, which every file system
// takes: fusefat refuses one that starts at the end of a file, as growing a file cut shorter would.
// False on any failure.
bool putBack(const OpenForWriting& open, const std::string& old);

// The whole file open for reading as `descriptor`, read from its start to its end.
bool readWhole(int descriptor, std::string& bytes);

}  // namespace shell
