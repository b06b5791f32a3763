/*
 * Implements a lock for coroutines, an incremental SHA-256 and the streaming of a response into a
 * file. The lock goes straight from its holder to the first waiter without becoming free in
 * between. The streaming counts, hashes and writes in one pass, so size and digest describe the
 * bytes given to the file without reading it back. Failures come back as values.
 */
#include "tool_transfer.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "kestova/download/http_rules.hpp"

namespace fs = std::filesystem;

namespace kestova::download::detail {

asio::awaitable<SerialLock::Guard> SerialLock::acquire() {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
            // The handler can only be moved, while std::function needs a copyable callable, so the
            // handler sits behind a shared pointer.
            auto resume = std::make_shared<decltype(handler)>(std::move(handler));
            auto wake = [resume] {
                auto ex = asio::get_associated_executor(*resume);
                // Posting keeps the resumed coroutine from running inside acquire or release, on
                // the stack of whoever called them.
                asio::post(ex, std::move(*resume));
            };
            std::unique_lock lock(mutex_);
            if (!held_) {
                held_ = true;
                // Unlocked before waking, so that no executor code runs under the mutex.
                lock.unlock();
                wake();
                return;
            }
            waiters_.push_back(std::move(wake));
        },
        asio::use_awaitable);
    // Reached when the lock already belongs to this coroutine: either held_ was set above or
    // release passed it on.
    co_return Guard(this);
}

void SerialLock::release() {
    std::function<void()> next;
    {
        std::lock_guard lock(mutex_);
        if (waiters_.empty()) {
            held_ = false;
            return;
        }
        // held_ stays true during the handover, so a newcomer that calls acquire now queues behind
        // the others instead of taking the lock. The waiter is called after the mutex is dropped.
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    next();  // the lock passes to the next waiter
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

// Finishes the digest, so it is called once, after the last update.
std::string Sha256::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), md, &len);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // The high four bits come first: the byte 0xAF becomes "af".
        out.push_back(digits[md[i] >> 4]);
        out.push_back(digits[md[i] & 15]);
    }
    return out;
}

DownloadError errno_error(int err) { return download_error_from_io(std::error_code(err, std::generic_category())); }

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // After a short write the rest is offered again: 10 bytes of which 4 were taken leave 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

Fd::~Fd() {
    if (fd >= 0) ::close(fd);
}

asio::awaitable<tl::expected<StreamedFile, StreamFailure>> stream_body_to_file(
    HttpResponse& response, const fs::path& path, std::uint64_t cap,
    const std::function<void(std::uint64_t)>& on_piece) {
    using Out = tl::expected<StreamedFile, StreamFailure>;
    // The Fd closes the file on every early return below.
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0) co_return Out(tl::unexpect, StreamFailure{false, errno_error(errno)});
    Sha256 digest;
    std::uint64_t total = 0;
    std::string piece;
    for (;;) {
        auto more = co_await response.read(piece);
        if (!more) co_return Out(tl::unexpect, StreamFailure{false, download_error_from_http(more.error())});
        if (!*more) break;
        // The piece is counted before it is hashed or written, so the file never holds more than
        // `cap` bytes. A body of exactly `cap` bytes passes.
        total += piece.size();
        if (total > cap) co_return Out(tl::unexpect, StreamFailure{true, {}});
        digest.update(piece);
        if (const int err = write_all(file.fd, piece); err != 0) {
            co_return Out(tl::unexpect, StreamFailure{false, errno_error(err)});
        }
        if (on_piece) on_piece(total);
    }
    // Flushing comes before closing because it needs the open descriptor.
    if (::fsync(file.fd) != 0) co_return Out(tl::unexpect, StreamFailure{false, errno_error(errno)});
    // Taken out of the owner first, so its destructor does not close the same number a second
    // time, even when this close fails.
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0) co_return Out(tl::unexpect, StreamFailure{false, errno_error(errno)});
    co_return StreamedFile{total, digest.hex()};
}

asio::awaitable<tl::expected<std::unique_ptr<HttpResponse>, DownloadError>> get_ok(HttpClient& client,
                                                                                   const url::Url& address,
                                                                                   HttpHeaders headers) {
    using Out = tl::expected<std::unique_ptr<HttpResponse>, DownloadError>;
    HttpRequest request;
    request.url = address;
    request.headers = std::move(headers);
    auto response = co_await client.get(std::move(request));
    if (!response) co_return Out(tl::unexpect, download_error_from_http(response.error()));
    const uint16_t status = (*response)->status();
    if (status < 200 || status > 299) co_return Out(tl::unexpect, DownloadError::http(status));
    co_return std::move(*response);
}

void remove_tree(const fs::path& path) {
    std::error_code ignored;
    // The overload with an error code does not throw on file-system errors, and a missing path is
    // no error.
    fs::remove_all(path, ignored);
}

tl::expected<void, DownloadError> create_folders(const fs::path& path) {
    std::error_code ec;
    // A folder that already exists counts as success.
    fs::create_directories(path, ec);
    if (ec) return tl::unexpected(download_error_from_io(ec));
    return {};
}

}  // namespace kestova::download::detail
