/*
 * Gives back a local picture file for a thumbnail address, downloading it when no stored copy
 * exists. The key made from the address names the file, so lookup and storing must use the same
 * key and the same extensions. The network part runs on the caller's executor against a time
 * limit, while the lookup and the writing go to the blocking executor. The extension comes from
 * the first bytes of the picture, not from the address or the headers.
 */
#include "kestova/download/thumbnails.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/http_rules.hpp"
#include "tool_transfer.hpp"

namespace kestova::download {
namespace fs = std::filesystem;
namespace {

// The lookup tries the extensions in this order, and sniff_picture picks its results by index, so
// both uses change when the order does.
constexpr std::array<std::string_view, 3> kExtensions = {"jpg", "png", "webp"};

const DownloadError& too_large() {
    // Built on the first call and never destroyed, so the returned reference stays valid until the
    // process ends.
    static const auto* error = new DownloadError(DownloadError::unsupported("the thumbnail is too large"));
    return *error;
}

const DownloadError& too_slow() {
    static const auto* error = new DownloadError(DownloadError::network("the thumbnail did not arrive in time"));
    return *error;
}

// Must be called before any other call that can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// A temporary name no other fetch of this process or another one uses at the same time.
std::string temporary_name(const std::string& key) {
    static std::atomic<uint64_t> counter{0};
    // The ending .part is not in kExtensions, so stored_copy never returns a half-written file.
    return key + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
}

// Creates the folder, writes the bytes under a fresh temporary name (created exclusively) and
// moves the file onto its stored name, replacing an older copy.
tl::expected<fs::path, DownloadError> store(const fs::path& folder, const std::string& key, std::string_view ext,
                                            const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return tl::unexpected(download_error_from_io(ec));
    // The temporary file lies in the target folder so that the later rename stays within one file
    // system and replaces the name in one step.
    const fs::path part = folder / temporary_name(key);
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return tl::unexpected(download_error_from_io(last_error()));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal can interrupt the write before any byte is taken; the same range is then tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close and unlink can overwrite errno.
            const auto error = last_error();
            ::close(fd);
            ::unlink(part.c_str());
            return tl::unexpected(download_error_from_io(error));
        }
        // A write may take fewer bytes than offered; the next round goes on after them.
        written += static_cast<std::size_t>(n);
    }
    // close can still report a failed write, so it is checked before the file gets its stored
    // name.
    if (::close(fd) != 0) {
        const auto error = last_error();
        ::unlink(part.c_str());
        return tl::unexpected(download_error_from_io(error));
    }
    const fs::path stored = folder / (key + "." + std::string(ext));
    // When two fetches of the same address finish together, both succeed and the later rename
    // wins; a reader sees one whole file or the other.
    fs::rename(part, stored, ec);
    if (ec) {
        ::unlink(part.c_str());
        return tl::unexpected(download_error_from_io(ec));
    }
    return stored;
}

std::optional<fs::path> stored_copy(const fs::path& folder, const std::string& key) {
    for (auto ext : kExtensions) {
        std::error_code ec;
        fs::path candidate = folder / (key + "." + std::string(ext));
        // A missing folder or an unreadable entry counts as no copy, because the error code is not
        // looked at.
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

// The same address gives the same key on every run, which is what lets a later call find the file.
std::string thumbnail_key(const url::Url& url) { return text_sha256(url.href()).substr(0, 16); }

std::optional<std::string_view> sniff_picture(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return kExtensions[0];
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) return kExtensions[1];
    // Bytes 4 to 7 hold the length in the RIFF header and differ from file to file, so they are
    // skipped.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return kExtensions[2];
    return std::nullopt;
}

namespace {

struct Picture {
    std::string bytes;
    // Points into kExtensions, so it stays valid when the Picture is moved.
    std::string_view ext;
};

// The request and the reading of the answer, all on the caller's executor: the part that runs
// against the time limit.
asio::awaitable<tl::expected<Picture, DownloadError>> download_picture(std::shared_ptr<HttpClient> client,
                                                                      url::Url url) {
    HttpRequest request{std::move(url), {}, std::nullopt};
    auto answer = co_await client->get(std::move(request));
    if (!answer) co_return tl::unexpected(download_error_from_http(answer.error()));
    auto& response = **answer;
    if (response.status() < 200 || response.status() > 299)
        co_return tl::unexpected(DownloadError::http(response.status()));
    // Refuses an announced size over the limit before reading the body. The header may be absent
    // or wrong, so the loop below counts the real bytes too.
    if (auto announced = content_length(response.headers()); announced && *announced > kThumbnailLimit)
        co_return tl::unexpected(too_large());

    Picture picture;
    std::string piece;
    for (;;) {
        auto more = co_await response.read(piece);
        if (!more) co_return tl::unexpected(download_error_from_http(more.error()));
        if (!*more) break;
        // Checked before appending, so the buffer never grows past the limit; a picture of exactly
        // the limit passes.
        if (picture.bytes.size() + piece.size() > kThumbnailLimit) co_return tl::unexpected(too_large());
        picture.bytes += piece;
    }
    // An empty or very short body matches no signature and ends as unsupported.
    const auto ext = sniff_picture(picture.bytes);
    if (!ext) co_return tl::unexpected(DownloadError::unsupported("the thumbnail is not a JPEG, PNG or WebP picture"));
    picture.ext = *ext;
    co_return picture;
}

}  // namespace

asio::awaitable<tl::expected<fs::path, DownloadError>> fetch_thumbnail(std::shared_ptr<HttpClient> client,
                                                                       url::Url url, fs::path folder,
                                                                       asio::any_io_executor blocking,
                                                                       std::chrono::milliseconds limit) {
    using namespace asio::experimental::awaitable_operators;
    // Computed before the address is moved into the download.
    const std::string key = thumbnail_key(url);
    auto look = [folder, key] { return stored_copy(folder, key); };
    // A stored copy ends the call without any request, however old it is.
    if (auto found = co_await detail::on_blocking(blocking, std::move(look))) co_return *found;

    // Only the download races the timer: a branch that hopped to `blocking` would have its
    // cancellation state written by this thread while a thread of `blocking` reads it.
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    // Nothing runs yet: an asio awaitable starts when it is awaited, here in the race below.
    auto download = download_picture(std::move(client), std::move(url));
    auto waited = timer.async_wait(asio::use_awaitable);
    // The first branch to finish cancels the other. A failed download comes back as a value, so it
    // also wins the race and its error is passed on at once.
    auto raced = co_await (std::move(download) || std::move(waited));
    // Index 1 is the timer branch.
    if (raced.index() == 1) co_return tl::unexpected(too_slow());
    auto fetched = std::move(std::get<0>(raced));
    if (!fetched) co_return tl::unexpected(std::move(fetched.error()));
    // The work owns the picture and copies of folder and key, so it shares no data with this
    // coroutine. The time limit no longer applies to the writing.
    auto write = [folder, key, picture = std::move(*fetched)] { return store(folder, key, picture.ext, picture.bytes); };
    co_return co_await detail::on_blocking(blocking, std::move(write));
}

}  // namespace kestova::download
