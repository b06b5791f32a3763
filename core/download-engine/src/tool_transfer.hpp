// What the component installation and the extractor update share: one run at a time, file work on
// the blocking pool, and a response body streamed into a file while it is counted and hashed.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::download::detail {

// One holder at a time across coroutines on any executors; waiters resume in arrival order, on
// their own executors. The guard releases on destruction.
class SerialLock {
public:
    class Guard {
    public:
        explicit Guard(SerialLock* lock) : lock_(lock) {}
        Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (lock_) lock_->release();
        }

    private:
        SerialLock* lock_;
    };

    asio::awaitable<Guard> acquire();

private:
    void release();
    std::mutex mutex_;
    bool held_ = false;
    std::deque<std::function<void()>> waiters_;
};

template <class F>
asio::awaitable<std::invoke_result_t<F&>> call_work(F work) {
    co_return work();
}

// Runs `work` on the blocking pool and resumes on the caller's executor; an exception thrown by
// `work` comes out of the await.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> on_blocking(const asio::any_io_executor& pool, F work) {
    auto op = call_work(std::move(work));
    co_return co_await asio::co_spawn(pool, std::move(op), asio::use_awaitable);
}

// As on_blocking, or inline on the caller's executor when there is no pool.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> on_blocking_if_any(const asio::any_io_executor& pool, F work) {
    if (!pool) co_return work();
    co_return co_await on_blocking(pool, std::move(work));
}

// A file-system step on the blocking pool whose own failure (an exception) becomes Io with its text.
template <class T, class F>
asio::awaitable<tl::expected<T, DownloadError>> blocking_step(const asio::any_io_executor& pool, F work) {
    try {
        co_return co_await on_blocking(pool, std::move(work));
    } catch (const std::exception& e) {
        co_return tl::expected<T, DownloadError>(tl::unexpect, DownloadError::io(e.what()));
    }
}

// An owned file descriptor.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int release() { return std::exchange(fd, -1); }
};

// Writes all of `bytes`; 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes);

DownloadError errno_error(int err);

// SHA-256 over the pieces given, as 64 lower-case hexadecimal characters at the end.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::string_view bytes);
    std::string hex();

private:
    void* ctx_;
};

struct StreamedFile {
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

struct StreamFailure {
    bool too_large = false;  // the body went past the cap (`error` is then unset)
    DownloadError error;
};

// Creates or truncates `path` (mode 0600, a final symbolic link refused) and writes the body into
// it, stopping at the first piece that takes the total past `cap`. `on_piece` sees the running
// total after each piece. The file is flushed to disk before success; on failure it is left as it
// is for the caller to remove.
asio::awaitable<tl::expected<StreamedFile, StreamFailure>> stream_body_to_file(
    HttpResponse& response, const std::filesystem::path& path, std::uint64_t cap,
    const std::function<void(std::uint64_t)>& on_piece);

// GET with the given headers: the response when its status is 200 to 299, else Http (status),
// and the converted client error for a transport failure.
asio::awaitable<tl::expected<std::unique_ptr<HttpResponse>, DownloadError>> get_ok(
    HttpClient& client, const url::Url& address, HttpHeaders headers = {});

// Removes a path and everything below it; errors ignored.
void remove_tree(const std::filesystem::path& path);

// A folder with all its missing parents; the converted file-system error on failure.
tl::expected<void, DownloadError> create_folders(const std::filesystem::path& path);

}  // namespace kestova::download::detail
