// The shared connection's page cache once the calls stop (private to the API bodies).
#pragma once

#include <chrono>

namespace kestova::app::api {

// How long the shared connection keeps its page cache after its last call.
inline constexpr std::chrono::seconds kSlotCacheRest{30};

// After a call on the slot: once no call has come for kSlotCacheRest, the connection's page cache
// is emptied (at 100,000 tracks about 40 MB, read again from the file, which the system still
// caches, by the next calls), and so is the indexer's, and the free heap pages go back to the
// system. Checked on the indexer's runtime; one check is pending at a time.
void release_slot_cache_at_rest();

}  // namespace kestova::app::api
