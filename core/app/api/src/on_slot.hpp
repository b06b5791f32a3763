// Running a body's work on the shared database slot (private to the API bodies).
#pragma once

#include <utility>

#include <kestova/storage/database_slot.hpp>

#include "kestova/app/api/bodies.hpp"
#include "slot_rest.hpp"

namespace kestova::app::api {

// An outcome of the storage or the library as the API's answer: the value (unit for a status),
// or the error's text.
template <class T>
Result<T> answer(storage::StorageResult<T> r) {
    if (!r) return fail(r.error().to_error());
    return std::move(*r);
}

inline Result<Unit> answer(storage::StorageStatus r) {
    if (!r) return fail(r.error().to_error());
    return Unit{};
}

template <class T>
Result<T> answer(Result<T> r) {
    return r;
}

inline Result<Unit> answer(Status r) {
    if (!r) return tl::unexpected(std::move(r.error()));
    return Unit{};
}

// Runs `f` on the connection of database `db` with the slot's lock held for the whole call, and
// answers whatever `f`'s outcome holds; an open failure is the storage error's text. The page
// cache it fills is given back once the calls stop.
template <class F>
auto on_slot(const Text& db, F&& f) {
    using Answer = decltype(answer(f(std::declval<storage::Connection&>())));
    auto guard = storage::database_slot().acquire(db);
    if (!guard) return Answer(fail(guard.error().to_error()));
    release_slot_cache_at_rest();
    return answer(f(guard->connection()));
}

// The same, answering the value as a T.
template <class T, class F>
Result<T> on_slot(const Text& db, F&& f) {
    return on_slot(db, std::forward<F>(f));
}

}  // namespace kestova::app::api
