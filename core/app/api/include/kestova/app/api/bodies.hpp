// The body of every API function, declared once from the function table.
//
// A fallible function answers Result<Reply> (its error becomes the error frame's text); an
// infallible one answers its Reply. Bodies run on a bridge worker (async and stream functions)
// or on the calling UI thread (sync functions). They must not throw.
//
// Each API family defines its bodies in its own file of src/; the functions whose subsystem is
// not built yet are listed in pending.hpp and left undefined: the dispatch table answers them
// with not_available() below.
#pragma once

#include <type_traits>

#include "kestova/api/functions.hpp"
#include "kestova/common/error.hpp"

namespace kestova::app::api {

using namespace kestova::api;

template <class F>
using BodyResult = std::conditional_t<F::fallible, Result<typename F::Reply>, typename F::Reply>;

#define KV_DECLARE_BODY(Id, Name, Kind, Errors, ReplyType, ...) \
    BodyResult<fn::Name> body(fn::Name __VA_OPT__(, ) __VA_ARGS__);
KV_API_FUNCTIONS(KV_DECLARE_BODY)
#undef KV_DECLARE_BODY

// A function whose reply is too large to build as a value first (the album groups of a big
// library) has a body that writes the value straight into the reply instead: the bytes that
// api::write of its Reply would give. The dispatch prefers it; its plain body is not defined.
template <class F>
inline constexpr bool writes_reply = false;
template <>
inline constexpr bool writes_reply<fn::libraryGroups> = true;
Status body(fn::libraryGroups, Writer& reply, Text db, Text grouping);

// The answer of a function whose subsystem is not built yet.
template <class F>
BodyResult<F> not_available() {
    if constexpr (F::fallible) {
        return fail("not_available: " + std::string(F::name));
    } else {
        return typename F::Reply{};
    }
}

}  // namespace kestova::app::api
