// Running a body's work on the shared database slot (private to the API bodies).
#pragma once

#include <utility>

#include <kestova/storage/database_slot.hpp>

#include "kestova/app/api/bodies.hpp"

namespace kestova::app::api {

// A storage outcome as the API's answer: the value (unit for a status), or the storage error's
// text.
template <class T>
Result<T> answer(storage::StorageResult<T> r) {
    if (!r) return fail(r.error().to_error());
    return std::move(*r);
}

inline Result<Unit> answer(storage::StorageStatus r) {
    if (!r) return fail(r.error().to_error());
    return Unit{};
}

// Runs `f` on the connection of database `db` with the slot's lock held for the whole call, and
// answers its value as a T; a storage failure becomes the API's error text.
template <class T, class F>
Result<T> on_slot(const Text& db, F&& f) {
    return answer<T>(storage::database_slot().with(db, std::forward<F>(f)));
}

// The same, answering whatever `f`'s storage outcome holds.
template <class F>
auto on_slot(const Text& db, F&& f) {
    return answer(storage::database_slot().with(db, std::forward<F>(f)));
}

}  // namespace kestova::app::api
