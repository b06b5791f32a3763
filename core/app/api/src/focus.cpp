// The focus catalogue calls, on the shared database slot (its lock held for the whole call).
#include <kestova/library/focus_catalogue.hpp>
#include <kestova/storage/database_slot.hpp>

#include "kestova/app/api/bodies.hpp"

namespace kestova::app::api {
namespace {

template <class T, class F>
Result<T> on_slot(const Text& db, F&& f) {
    storage::StorageResult<T> r = storage::database_slot().with(db, std::forward<F>(f));
    if (!r) return fail(r.error().to_error());
    return std::move(*r);
}

}  // namespace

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
