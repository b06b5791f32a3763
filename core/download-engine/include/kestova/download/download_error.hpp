// The error of one engine run, with its stored code and the text the user sees.
//
// Pure values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace kestova::download {

struct DownloadError {
    enum class Kind : unsigned char {
        Network,            // message
        Http,               // status
        NotMedia,
        DiskFull,
        InsufficientSpace,  // needed, available
        AccessDenied,
        Io,                 // message
        Canceled,
        Unsupported,        // message holds the reason
    };
    Kind kind = Kind::Io;
    std::string message;      // Network, Io: the cause; Unsupported: the reason
    uint16_t status = 0;      // Http
    uint64_t needed = 0, available = 0;  // InsufficientSpace
    // Network: another attempt would meet the same answer (a redirect away from http(s), too
    // many redirects, more data than announced), so the task fails without retries.
    bool final = false;

    static DownloadError network(std::string message) { return {Kind::Network, std::move(message)}; }
    static DownloadError network_final(std::string message) {
        DownloadError e{Kind::Network, std::move(message)};
        e.final = true;
        return e;
    }
    static DownloadError http(uint16_t status) { return {Kind::Http, {}, status}; }
    static DownloadError not_media() { return {Kind::NotMedia}; }
    static DownloadError disk_full() { return {Kind::DiskFull}; }
    static DownloadError insufficient_space(uint64_t needed, uint64_t available) {
        return {Kind::InsufficientSpace, {}, 0, needed, available};
    }
    static DownloadError access_denied() { return {Kind::AccessDenied}; }
    static DownloadError io(std::string message) { return {Kind::Io, std::move(message)}; }
    static DownloadError canceled() { return {Kind::Canceled}; }
    static DownloadError unsupported(std::string reason) { return {Kind::Unsupported, std::move(reason)}; }

    // The code stored in tasks.error_code: "network", "http", "not_media", "disk_full",
    // "insufficient_space", "access_denied", "io", "canceled", "unsupported".
    std::string_view code() const noexcept;
    // The display text stored in tasks.error_message and the history ("the server answered HTTP 404").
    std::string text() const;

    bool operator==(const DownloadError&) const = default;
};

// DiskFull for a full disk or quota (ENOSPC, EDQUOT, and the Windows codes 39 and 112),
// AccessDenied for a refused write (EACCES, EPERM, EROFS), otherwise Io with the error's text.
DownloadError download_error_from_io(const std::error_code& error);

}  // namespace kestova::download
