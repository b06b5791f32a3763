// The functions whose bodies are not built yet. Each answers "not_available: <name>" (an
// infallible one answers its reply type's default value). A family that lands defines its
// bodies and removes its names here; the list is empty when every body exists.
#pragma once

#include "kestova/api/functions.hpp"

// clang-format off
#define KV_PENDING_FUNCTIONS(X)
// clang-format on

namespace kestova::app::api {

template <class F>
inline constexpr bool is_pending = false;

#define KV_MARK_PENDING(Name) \
    template <>                \
    inline constexpr bool is_pending<kestova::api::fn::Name> = true;
KV_PENDING_FUNCTIONS(KV_MARK_PENDING)
#undef KV_MARK_PENDING

}  // namespace kestova::app::api
