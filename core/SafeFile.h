// Reading a small file whole within a bound, and replacing a file the way a careful editor
// does; the preset files, the language file and the simulator's state file all go through here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace core {

struct FileOutcome {
  std::string error;     // why it failed, for a person; empty on success
  std::error_code code;  // the system's error behind it, when there is one
  bool ok() const { return error.empty(); }
};

struct ReadFileOptions {
  // Runs after every chunk read; lets a test change the file while it is being read.
  std::function<void()> afterEachChunk;
};

// Reads `file` whole into `contents`. Refused at once, before reading a byte: anything that is
// not a regular file (a FIFO, a device, a folder, a socket are never opened in a way that could
// block) and a file larger than `limit` bytes, with its size in the reason. A file that changes
// while it is read is refused too, also one rewritten in place with the same length and its
// time stamp set back: the file is read twice and both readings must agree. `contents` is
// empty unless the outcome is ok.
FileOutcome ReadBoundedFile(const std::filesystem::path& file, std::size_t limit, std::string& contents,
                            const ReadFileOptions& options = {});

struct ReplaceFileOptions {
  // Linux: write into an unnamed O_TMPFILE, so a save killed while writing leaves nothing
  // behind. Off, or where the file system lacks it: a hidden file with a random name.
  bool unnamedTemporary = true;
  // Runs once the new contents are complete and synced, just before they replace the target;
  // for a hard-linked target, once room for them is reserved, just before it is rewritten.
  std::function<void()> beforeReplace;
  // Lets a test make the rewrite of a hard-linked target fail part way, as a full disk does:
  // runs before each piece written into the target with that piece's offset; a nonzero errno
  // value fails that piece with it. Runs for the restore of the old contents too.
  std::function<int(std::size_t offset)> inPlaceWriteError;
};

// Replaces the contents of `file`, or creates it:
// - a symbolic link is followed and the file it names is replaced; the link stays;
// - an existing target that is not a regular file, that this user may not write, or whose mode
//   allows nobody to write (a file made read-only, refused even for root) is left as it is;
// - the new contents are written and synced to a temporary created exclusively beside the
//   target, then renamed over it, so the old file stays whole until the new one is complete;
//   the temporary is removed on every failure;
// - the new file keeps the old one's permission bits, and its owner and group where allowed;
// - a target with more than one hard link is rewritten in place, so that every name keeps
//   seeing the same file: room for the new contents is reserved first, and a rewrite that fails
//   part way (a full disk) writes the old contents back, so that every name holds either the
//   whole new file or the whole old one, and a failure says which;
// - hidden temporaries of this file's name that an earlier save left behind when it was killed
//   are removed first: only regular files of this user's with our exact name pattern that no
//   running save holds (each save keeps a lock on its own temporary).
FileOutcome ReplaceFile(const std::filesystem::path& file, std::string_view contents,
                        const ReplaceFileOptions& options = {});

}  // namespace core
