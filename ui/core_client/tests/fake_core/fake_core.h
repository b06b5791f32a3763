/* Test controls of the fake core (beside the kv_ entries of kestova_bridge.h). */
#ifndef KESTOVA_FAKE_CORE_H
#define KESTOVA_FAKE_CORE_H

#include <stdint.h>

#include "kestova_bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Waits for pending posts, then forgets scripts, log, arguments and sinks; the hash is reset. */
KV_EXPORT void fake_reset(void);
KV_EXPORT void fake_set_hash(int32_t hash);
/* Queues the reply frame for the next call of `function` (else the reply type's default). */
KV_EXPORT void fake_script(int32_t function, const uint8_t* frame, int32_t length);
/* Posts a copy of `frame` to `port` from the fake's worker, after what is queued. */
KV_EXPORT void fake_post(int64_t port, const uint8_t* frame, int32_t length);
/* Returns once every queued post has been handed to the post function. */
KV_EXPORT void fake_flush(void);
/* The sink port of the last registration of a streaming function, 0 when none. */
KV_EXPORT int64_t fake_sink(int32_t function);
/* The argument bytes of the last call of `function` (copied when `out` can hold them); -1 if none. */
KV_EXPORT int32_t fake_args(int32_t function, uint8_t* out, int32_t capacity);
/* The entries called so far, one a line ("kv_call_async 86"). Same copy rule as fake_args. */
KV_EXPORT int32_t fake_log(char* out, int32_t capacity);
KV_EXPORT int32_t fake_outstanding_messages(void);
KV_EXPORT int32_t fake_outstanding_replies(void);
KV_EXPORT int32_t fake_refused_posts(void);

#ifdef __cplusplus
}
#endif

#endif
