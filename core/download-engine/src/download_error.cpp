/*
 * Turns a download error into a fixed code for programs and a sentence for people, and sorts
 * operating system errors into the same kinds. Those that match no specific kind become io errors
 * that keep the system's message.
 */
#include "kestova/download/download_error.hpp"

#include <cerrno>

namespace kestova::download {

// The last return serves a kind outside the listed values, and text() falls back in the same way.
std::string_view DownloadError::code() const noexcept {
    switch (kind) {
    case Kind::Network: return "network";
    case Kind::Http: return "http";
    case Kind::NotMedia: return "not_media";
    case Kind::DiskFull: return "disk_full";
    case Kind::InsufficientSpace: return "insufficient_space";
    case Kind::AccessDenied: return "access_denied";
    case Kind::Io: return "io";
    case Kind::Canceled: return "canceled";
    case Kind::Unsupported: return "unsupported";
    }
    return "io";
}

std::string DownloadError::text() const {
    switch (kind) {
    case Kind::Network: return "network error: " + message;
    case Kind::Http: return "the server answered HTTP " + std::to_string(status);
    case Kind::NotMedia: return "the link does not point to a downloadable media file";
    case Kind::DiskFull: return "the disk is full";
    // Needing 500 with 200 free gives "not enough free space (500 bytes needed, 200 available)".
    case Kind::InsufficientSpace:
        return "not enough free space (" + std::to_string(needed) + " bytes needed, " + std::to_string(available) +
               " available)";
    case Kind::AccessDenied: return "the destination folder cannot be written to";
    case Kind::Io: return "file system error: " + message;
    case Kind::Canceled: return "canceled";
    case Kind::Unsupported: return "unsupported source: " + message;
    }
    return "file system error: " + message;
}

DownloadError download_error_from_io(const std::error_code& error) {
    if (error == std::errc::no_space_on_device) return DownloadError::disk_full();
    // Raw numbers mean something only within their own category, so the switch is limited to these
    // two.
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        switch (error.value()) {
#ifdef EDQUOT
        // An exhausted quota is reported as a full disk.
        case EDQUOT:
#endif
        case ENOSPC: return DownloadError::disk_full();
        case EACCES:
        case EPERM:
        case EROFS: return DownloadError::access_denied();
        default: break;
        }
#ifdef _WIN32
        // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL
        if (error.value() == 39 || error.value() == 112) return DownloadError::disk_full();
#endif
    }
    // Compares by condition rather than number, which also catches codes from other categories
    // that map to these conditions.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return DownloadError::access_denied();
    return DownloadError::io(error.message());
}

}  // namespace kestova::download
