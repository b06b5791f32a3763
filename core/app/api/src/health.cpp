// The library-health calls, on the running indexer's Library: checks and counts, missing files
// and relocation, duplicates, removal and setting aside.
#include <filesystem>

#include "kestova/app/api/bodies.hpp"
#include "kestova/library/duplicates.hpp"
#include "kestova/library/health.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/missing_files.hpp"
#include "kestova/library/removal.hpp"

namespace kestova::app::api {
namespace {

namespace lib = kestova::library;

// Runs `f(Library&)` on the running indexer's Library ("indexer not started" before the first
// start) and turns a LibraryError into the error text.
template <class T, class F>
Result<T> on_library(F&& f) {
    // This error is already in the API's form and moves on unchanged, while the error of `f` below
    // first needs to_error().
    auto library = lib::library_of_indexer();
    if (!library) return fail(std::move(library.error()));
    // The local `library` lives until this function returns, so what it holds outlasts the run of
    // `f`.
    auto r = f(**library);
    if (!r) return fail(r.error().to_error());
    // A Unit call may carry no value in its outcome. The other branch is then discarded at compile
    // time, so `*r` need not exist for it.
    if constexpr (std::is_same_v<T, Unit>) {
        return Unit{};
    } else {
        return T(std::move(*r));
    }
}

}  // namespace

Result<bool> body(fn::healthCheck, int64_t id) {
    // Capturing by reference is enough here and in the bodies below: on_library runs the lambda
    // before it returns, while the parameters are still alive.
    return on_library<bool>([&](lib::Library& l) { return lib::health_check(l, id); });
}

Result<HealthCounts> body(fn::healthCounts) {
    return on_library<HealthCounts>([&](lib::Library& l) { return lib::health_counts(l); });
}

Result<std::vector<DuplicateSet>> body(fn::healthDuplicates) {
    // The return type is written out because the two returns differ in type, a failure and a plain
    // vector, and could not be deduced.
    return on_library<std::vector<DuplicateSet>>([&](lib::Library& l) -> lib::LibraryResult<std::vector<DuplicateSet>> {
        auto sets = lib::find_duplicate_sets(l);
        // Kept as a LibraryError, so that on_library stays the one place that makes the error
        // text.
        if (!sets) return lib::library_fail(std::move(sets.error()));
        std::vector<DuplicateSet> out;
        out.reserve(sets->size());
        // Each set is moved from, so `sets` must not be read after this loop. The order is kept,
        // and no duplicates gives an empty list rather than an error.
        for (auto& s : *sets) out.push_back(lib::duplicate_set_to_record(std::move(s)));
        return out;
    });
}

Result<std::vector<MissingGroupInfo>> body(fn::healthMissing) {
    return on_library<std::vector<MissingGroupInfo>>([&](lib::Library& l) { return lib::health_missing(l); });
}

Result<Unit> body(fn::healthRelocate, int64_t id, Text path) {
    return on_library<Unit>([&](lib::Library& l) { return lib::relocate_media(l, id, std::filesystem::path(path)); });
}

Result<uint32_t> body(fn::healthRelocateFound, Ids ids, Texts paths) {
    return on_library<uint32_t>(
        [&](lib::Library& l) -> lib::LibraryResult<uint32_t> { return lib::relocate_found(l, ids, paths); });
}

Result<RelocateResult> body(fn::healthRelocateIn, Ids ids, Text folder) {
    return on_library<RelocateResult>([&](lib::Library& l) -> lib::LibraryResult<RelocateResult> {
        return lib::relocate_in(l, ids, std::filesystem::path(folder));
    });
}

Result<Unit> body(fn::healthRemove, Ids ids) {
    return on_library<Unit>([&](lib::Library& l) { return lib::remove_media(l, ids); });
}

Result<Unit> body(fn::healthSetAside, int64_t keep, int64_t drop, bool recycle) {
    return on_library<Unit>([&](lib::Library& l) { return lib::set_aside(l, keep, drop, recycle); });
}

}  // namespace kestova::app::api
