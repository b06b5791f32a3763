// Removal and setting aside: taking rows out of the library.
//
// Forgetting a row deletes it (its playlist entries go with it by the schema's cascade, its resume
// position "kv:position:<id>" is deleted) and stores a tombstone for its path in `media_removed`,
// so folder scans never add that file again; the tombstone goes only when a row is relocated to
// the path or a file is stored there explicitly. The file itself stays on disk. The row's picture
// is deleted when it is the application's own (cover_store.hpp: delete_owned_thumbnail).
//
// Setting aside resolves one pair of a duplicate set: the kept row first takes over the other's
// playlist entries and favourite flag; the other row is then forgotten (file kept, tombstone
// written) or, with recycling, its file goes to the user's trash (platform/trash.hpp) and the row
// is deleted without a tombstone. The trash never falls back to deleting the file: when it cannot
// take the file, the call fails and the row and its file stay. A folder found at the row's path
// is not the row's file and is never moved to the trash.
//
// Threads: any thread. The Library's lock is held only around statements; the trash move, the
// picture deletion and the change hook run without it.
#pragma once

#include <cstdint>
#include <vector>

#include "kestova/library/health.hpp"

namespace kestova::library {

class Library;

// Deletes the row and records its tombstone, in one transaction (on failure the row, its
// tombstone state and its resume position stay exactly as they were). An older tombstone of the
// same path gets the new time. Errors: the storage error (NotFound for an id without a row).
LibraryStatus forget_media(Library& library, int64_t id);

// healthRemove: forgets each row in order and stops at the first failure (the rows forgotten
// before it stay forgotten).
LibraryStatus remove_media(Library& library, const std::vector<int64_t>& ids);

// healthSetAside. Errors: InvalidName when keep equals drop (nothing changes); the storage error
// of a row read, the merge or the deletion; FileSystem with the trash's description when the
// file could not be moved (the merge into `keep` stays, `drop` and its file stay).
LibraryStatus set_aside(Library& library, int64_t keep, int64_t drop, bool recycle);

}  // namespace kestova::library
