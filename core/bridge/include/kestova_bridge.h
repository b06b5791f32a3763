/* The C entries of libkestova_bridge: the only symbols the library exports.
 *
 * Order of use: load the library, compare kv_content_hash() with the client's own tag, hand over
 * the posting service with kv_set_post(), then call kv_call_async/kv_call_sync with encoded
 * argument buffers allocated by kv_args_new/kv_args_grow. The core takes over every argument
 * buffer passed to a call and releases it itself. Async replies, stream events and calls of UI
 * functions arrive through the post function; the receiver releases each posted message with
 * kv_message_free. Sync replies are released with kv_reply_free after decoding.
 *
 * A malformed call (unknown number, number sent to the wrong entry, short buffer, bytes left
 * over, negative count, invalid UTF-8, a sink that is not a decimal number) ends the process
 * with one line on standard error: it can only come from a client built from another table.
 */
#ifndef KESTOVA_BRIDGE_H
#define KESTOVA_BRIDGE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#define KV_EXPORT __declspec(dllexport)
#else
#define KV_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* true: the receiver now owns message and releases it with kv_message_free. */
typedef bool (*kv_post_fn)(int64_t port, uint8_t* message, int32_t length);

typedef struct {
    uint8_t* data;
    int32_t length;
} kv_reply;

KV_EXPORT int32_t kv_content_hash(void); /* 0x9CFC8ACC */
KV_EXPORT uint8_t* kv_args_new(int32_t capacity);
KV_EXPORT uint8_t* kv_args_grow(uint8_t* args, int32_t capacity, int32_t new_capacity);
KV_EXPORT void kv_args_free(uint8_t* args, int32_t capacity);
KV_EXPORT void kv_set_post(kv_post_fn post); /* once, before the first call */
KV_EXPORT void kv_message_free(uint8_t* message, int32_t length);
KV_EXPORT void kv_call_async(int32_t function, int64_t port, uint8_t* args, int32_t capacity, int32_t length);
KV_EXPORT kv_reply kv_call_sync(int32_t function, uint8_t* args, int32_t capacity, int32_t length);
KV_EXPORT void kv_reply_free(uint8_t* data, int32_t length);

/* UI functions handed to the core (only the prober of indexerSetProber takes one).
 * The 8-byte handle the UI passes is the port on which it serves the function. For each call the
 * core posts to that port: s64 call number, then the call's arguments as encoded on the wire.
 * The UI answers with kv_ui_function_answer(call number, frame): action byte 0 and the value, or
 * 1 and an error text. The buffer is the UI's; the core copies what it needs before returning. */
KV_EXPORT void kv_ui_function_answer(int64_t call, const uint8_t* frame, int32_t length);

/* The embedded browser's page views, which the UI serves on its own thread (the thread that makes
 * the browser's synchronous calls); the core calls these only from such a call. Texts are UTF-8
 * with their length in bytes. create_view and navigate answer true on success, else write a
 * NUL-terminated failure text of at most capacity bytes into error. run_script calls done exactly
 * once, later and on the same thread, with the token and the script's value as JSON (ok false
 * when the script failed). kv_browser_set_host copies the table; NULL unregisters it. A table
 * with a missing function ends the process, like a malformed call. */
typedef void (*kv_script_done_fn)(void* token, bool ok, const uint8_t* json, int32_t length);
typedef struct {
    void* context;
    bool (*on_window_thread)(void* context);
    bool (*create_view)(void* context, uint32_t tab, const uint8_t* data_folder, int32_t length, char* error,
                        int32_t capacity);
    void (*close_view)(void* context, uint32_t tab);
    void (*show_view)(void* context, uint32_t tab, int32_t x, int32_t y, int32_t width, int32_t height);
    void (*hide_view)(void* context, uint32_t tab);
    bool (*navigate)(void* context, uint32_t tab, const uint8_t* url, int32_t length, char* error, int32_t capacity);
    void (*act)(void* context, uint32_t tab, int32_t action); /* 0 back, 1 forward, 2 stop, 3 reload */
    void (*run_script)(void* context, uint32_t tab, const uint8_t* script, int32_t length, kv_script_done_fn done,
                       void* token);
} kv_browser_host;

KV_EXPORT void kv_browser_set_host(const kv_browser_host* host);

#ifdef __cplusplus
}
#endif

#endif
