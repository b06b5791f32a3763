// Early returns for chains of fallible storage calls (private to the storage layer).
#pragma once

#include <tl/expected.hpp>

// Two levels, so that __LINE__ becomes its number before ## pastes it.
#define KV_CAT_(a, b) a##b
#define KV_CAT(a, b) KV_CAT_(a, b)
#define KV_TRY(expr)                                                         \
    do {                                                                     \
        auto&& kv_try_r_ = (expr);                                           \
        if (!kv_try_r_) return tl::unexpected(std::move(kv_try_r_).error()); \
    } while (0)
// lhs may declare a variable that must outlive the macro, hence no do/while as in KV_TRY. It
// expands to several statements, so it needs braces under an if.
#define KV_TRY_ASSIGN(lhs, expr)                                                                 \
    auto KV_CAT(kv_try_v_, __LINE__) = (expr);                                                   \
    if (!KV_CAT(kv_try_v_, __LINE__)) return tl::unexpected(std::move(KV_CAT(kv_try_v_, __LINE__)).error()); \
    lhs = std::move(*KV_CAT(kv_try_v_, __LINE__))

