// The user's trash (freedesktop Trash): files set aside here can be restored by any desktop's
// file manager. Nothing is ever deleted permanently and nothing is copied between file systems.
//
// A file goes to the home trash ($XDG_DATA_HOME/Trash, default ~/.local/share/Trash) when it lies
// on that file system; otherwise to the trash at the top of its own mount ($topdir/.Trash/$uid when
// $topdir/.Trash is a real sticky folder, else $topdir/.Trash-$uid, created 0700). Its record
// info/<name>.trashinfo is created exclusively before the move and removed again when the move
// fails; a name already used in the trash gets a counter ("clip.2.mp4").
//
// Threads: any thread; concurrent calls are safe (exclusive creation and no-replace moves settle
// every race). Failure: the error's message describes what went wrong, naming the file; the
// library shows it after "file system error: ". The file is then where it was.
#pragma once

#include <filesystem>

#include "kestova/common/error.hpp"

namespace kestova::platform {

// Moves `path` (a file, folder or symbolic link; not followed) to the trash and answers where it
// now is (the entry under the trash's "files" folder).
Result<std::filesystem::path> move_to_trash(const std::filesystem::path& path);

}  // namespace kestova::platform
