// Which library rows are music. The DJ mixer's library and the play queue's radio picks take
// music only: a video, or an audio row that the core classes as spoken word (an audiobook, a
// podcast or a course by its genre, the folders along its path or a focus folder: the item's
// focusKind), is not music there. The screens that list every track (Tracks, the mixes, the
// alarm) do not apply this rule. Pure, header-only, any thread.
#pragma once

#include "kestova/api/records.hpp"

namespace kestova::api {

inline bool is_music(const LibraryItem& item) noexcept { return !item.video && !item.focusKind; }

}  // namespace kestova::api
