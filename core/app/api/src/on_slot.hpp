// Running a body's work on the shared database slot (private to the API bodies).
#pragma once

#include <utility>

#include <kestova/storage/database_slot.hpp>

#include "kestova/app/api/bodies.hpp"

namespace kestova::app::api {

// Runs `f` on the connection of database `db` with the slot's lock held for the whole call, and
// answers its value as a T; a storage failure becomes the API's error text.
template <class T, class F>
Result<T> on_slot(const Text& db, F&& f) {
    storage::StorageResult<T> r = storage::database_slot().with(db, std::forward<F>(f));
    if (!r) return fail(r.error().to_error());
    return std::move(*r);
}

}  // namespace kestova::app::api
