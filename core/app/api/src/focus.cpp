// The focus catalogue calls, on the shared database slot (its lock held for the whole call).
#include <kestova/library/focus_catalogue.hpp>

#include "kestova/app/api/bodies.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {

Result<FocusLibrary> body(fn::focusLibrary, Text db) {
    return on_slot<FocusLibrary>(db, [](storage::Connection& c) { return library::focus_library(c); });
}

Result<std::vector<FocusItem>> body(fn::focusProgram, Text db, Text program) {
    return on_slot<std::vector<FocusItem>>(db, [&](storage::Connection& c) { return library::focus_program(c, program); });
}

Result<std::optional<FocusItem>> body(fn::focusEntry, Text db, int64_t id) {
    return on_slot<std::optional<FocusItem>>(db, [&](storage::Connection& c) { return library::focus_entry(c, id); });
}

}  // namespace kestova::app::api
