// Pictures of web media (thumbnails) fetched once into a folder and named after their address.
//
// A picture is stored as "<key>.<jpg|png|webp>", the key being the first 16 hex digits of the
// SHA-256 of the address's text; a second fetch of the same address answers the stored file with
// no request. Only JPEG, PNG and WebP pictures of at most 2 MiB are kept, told by their first
// bytes, not by what the server claims.
//
// Threads: runs on the caller's executor; the look for a stored copy, the folder, the write and
// the rename on `blocking`. The time limit bounds the request and the reading of the answer (a
// Network error when it passes first); the file work runs outside that race, so callers must not
// race the fetch against a timer of their own. Concurrent fetches of one address each write their
// own temporary file and the last rename wins; both answer the path.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/http_client.hpp"
#include "kestova/url/url.hpp"

namespace kestova::download {

inline constexpr std::size_t kThumbnailLimit = 2 * 1024 * 1024;

std::string thumbnail_key(const url::Url& url);
// "jpg", "png" or "webp" from the picture's signature; absent for anything else.
std::optional<std::string_view> sniff_picture(std::string_view bytes);

asio::awaitable<tl::expected<std::filesystem::path, DownloadError>> fetch_thumbnail(
    std::shared_ptr<HttpClient> client, url::Url url, std::filesystem::path folder, asio::any_io_executor blocking,
    std::chrono::milliseconds limit);

}  // namespace kestova::download
