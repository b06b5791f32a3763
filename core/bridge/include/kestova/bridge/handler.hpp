// The process-wide bridge handler: the worker pool and the machinery that posts messages.
//
// Created by the first call through either entry; concurrent first calls wait until it exists,
// and it lives until the process ends.
#pragma once

#include <cstdint>

#include "kestova/api/wire.hpp"
#include "kestova/bridge/worker_pool.hpp"
#include "kestova_bridge.h"

namespace kestova::bridge {

class Handler {
public:
    WorkerPool& pool() noexcept { return pool_; }

private:
    friend Handler& handler();
    Handler();
    WorkerPool pool_;
};

Handler& handler();

// How many handlers this process has made (one at most); for tests.
int handlers_created() noexcept;

// Installs the client's posting service.
void set_post(kv_post_fn post) noexcept;

// Posts a message to a port. The buffer must come from the heap allocator. On success the
// receiver owns it; when the port is closed (or no posting service is set) the message is freed
// and one warning line names `what`. Answers whether the message was delivered.
bool post_message(int64_t port, api::WireBuffer message, const char* what) noexcept;

}  // namespace kestova::bridge
