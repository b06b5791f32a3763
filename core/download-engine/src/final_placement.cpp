/*
 * Moves a finished file into its destination directory without replacing anything there, adding a
 * counter to the name when it is in use. move_to_final_name picks a free candidate, tries the
 * move, and on a clash remembers that name and picks again. When source and destination are on
 * different file systems, it first makes a flushed copy inside the destination and from then on
 * moves that copy. The source is removed only after the copy has its final name. final_file_name
 * separately fits a wanted name to the extension of the file that was produced.
 */
#include "kestova/download/final_placement.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/download/file_names.hpp"
#include "kestova/platform/disk.hpp"

namespace fs = std::filesystem;

namespace kestova::download {

namespace {

// Must be called straight after the failing call, before anything else can change errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// The name with counter n: the stem cut (at a character start) so that everything fits 180 bytes.
std::string counter_name(std::string_view name, int n) {
    // A dot in first position starts a hidden name, not an extension, so ".notes" becomes ".notes
    // (1)".
    const auto dot = name.rfind('.');
    const bool has_ext = dot != std::string_view::npos && dot != 0;
    std::string_view stem = has_ext ? name.substr(0, dot) : name;
    const std::string_view ext = has_ext ? name.substr(dot + 1) : std::string_view();
    const std::string suffix = " (" + std::to_string(n) + ")";
    const std::size_t room = has_ext ? (kMaxNameBytes - 1 > ext.size() ? kMaxNameBytes - 1 - ext.size() : 0)
                                     : kMaxNameBytes;
    // For a 3-byte extension and " (1)", room is 180 - 1 - 3 = 176 and keep is 172. A long stem
    // therefore loses its tail, never the counter or the extension.
    const std::size_t keep = room > suffix.size() ? room - suffix.size() : 0;
    std::string out(utf8_prefix(stem, keep));
    out += suffix;
    if (has_ext) {
        out += '.';
        out += ext;
    }
    return out;
}

std::error_code sync_dir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    const int rc = ::fsync(fd);
    // The error is taken before close, which may overwrite errno.
    const auto ec = rc == 0 ? std::error_code() : last_error();
    ::close(fd);
    return ec;
}

// Copies `source` into a new private file in `dir`, flushed to disk; answers its path.
tl::expected<fs::path, std::error_code> copy_beside(const fs::path& source, const fs::path& dir,
                                                    std::string_view name) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return tl::unexpected(last_error());
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const auto ec = S_ISREG(st.st_mode) ? last_error() : std::make_error_code(std::errc::invalid_argument);
        ::close(in);
        return tl::unexpected(ec);
    }
    fs::path temp;
    int out = -1;
    // O_EXCL makes open fail on a name that exists, so a leftover or parallel copy is never
    // written into. Only EEXIST leads to the next number; other errors end the search. A name
    // looks like ".clip.mp4.4321-0.kestova-move".
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temp = dir / ("." + std::string(utf8_prefix(name, 150)) + "." + std::to_string(::getpid()) + "-" +
                      std::to_string(attempt) + ".kestova-move");
        out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        const auto ec = last_error();
        ::close(in);
        return tl::unexpected(ec);
    }
    std::error_code ec;
    for (off_t left = st.st_size; left > 0 && !ec;) {
        // sendfile may transfer less than asked, so the loop goes on by what it reports. The
        // offset is null, which makes the kernel advance the read position of `in` itself.
        const ssize_t n = ::sendfile(out, in, nullptr, static_cast<std::size_t>(std::min<off_t>(left, 1 << 30)));
        if (n < 0) {
            if (errno != EINTR) ec = last_error();
        } else if (n == 0) {
            break;  // the file shrank meanwhile
        } else {
            left -= n;
        }
    }
    // The file was created with 0600 and gets the source's permission bits only once its content
    // is complete.
    if (!ec && ::fchmod(out, st.st_mode & 07777) != 0) ec = last_error();
    if (!ec && ::fsync(out) != 0) ec = last_error();
    // close can report a write error too. It counts only if no earlier step failed, so the first
    // error is the one returned.
    if (::close(out) != 0 && !ec) ec = last_error();
    ::close(in);
    if (ec) {
        ::unlink(temp.c_str());
        return tl::unexpected(ec);
    }
    return temp;
}

}  // namespace

bool name_is_taken(const std::vector<std::string>& taken, const fs::path& dest_dir, std::string_view candidate) {
    // Names on which a move has already clashed count as taken even if lstat no longer finds them.
    if (std::find(taken.begin(), taken.end(), candidate) != taken.end()) return true;
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link also occupies its name.
    return ::lstat((dest_dir / fs::path(std::string(candidate))).c_str(), &st) == 0;
}

tl::expected<fs::path, std::error_code> move_to_final_name(const fs::path& source, const fs::path& dest_dir,
                                                           std::string_view name) {
    std::vector<std::string> taken;
    fs::path moving = source;  // becomes the flushed copy after a cross-device start
    bool copied = false;
    auto give_up = [&](std::error_code ec) {
        // Only the copy is deleted on failure; the source stays where it was.
        if (copied) ::unlink(moving.c_str());
        return tl::unexpected(ec);
    };
    for (;;) {
        std::string candidate;
        if (!name_is_taken(taken, dest_dir, name)) {
            candidate = std::string(name);
        } else {
            // With "clip.mp4" and "clip (1).mp4" present, this settles on "clip (2).mp4".
            for (int n = 1; n <= kMaxNameCounter && candidate.empty(); ++n) {
                std::string next = counter_name(name, n);
                if (!name_is_taken(taken, dest_dir, next)) candidate = std::move(next);
            }
            if (candidate.empty()) return give_up(make_error_code(NamingError::TooManyDuplicates));
        }
        const fs::path target = dest_dir / fs::path(candidate);
        // The check above is only a first look, since another process can create the name in
        // between. The result of this move decides.
        auto ec = platform::move_file_no_replace(moving, target);
        // `copied` allows one copy at most. Later rounds rename the same copy, even though its
        // temporary name came from an earlier candidate.
        if (ec == std::errc::cross_device_link && !copied) {
            auto copy = copy_beside(source, dest_dir, candidate);
            // copy_beside has removed its partial file by itself, so give_up is not needed.
            if (!copy) return tl::unexpected(copy.error());
            moving = *copy;
            copied = true;
            ec = platform::move_file_no_replace(moving, target);
        }
        if (!ec) {
            // The directory entry is flushed before the source is unlinked.
            sync_dir(dest_dir);
            if (copied) ::unlink(source.c_str());
            return target;
        }
        if (ec != std::errc::file_exists) return give_up(ec);
        taken.push_back(std::move(candidate));
        // Limits how often the function can lose the race for a name; the caller then gets
        // file_exists.
        if (static_cast<int>(taken.size()) >= kMaxFailedMoves) return give_up(ec);
    }
}

std::string final_file_name(std::string_view file_name, const fs::path& produced) {
    const std::string last = produced.filename().string();
    const auto dot = last.rfind('.');
    // Without a usable extension on the produced file, the wanted name is returned unchanged,
    // including any directory part.
    if (dot == std::string::npos || dot == 0) return std::string(file_name);
    std::string ext = last.substr(dot + 1);
    if (ext.empty() || ext.size() > 8) return std::string(file_name);
    for (char& c : ext) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))) return std::string(file_name);
        if (u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
    }
    std::string_view base = file_name;
    if (const auto slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    const auto stem_dot = base.rfind('.');
    std::string_view stem = stem_dot == std::string_view::npos || stem_dot == 0 ? base : base.substr(0, stem_dot);
    // "talk.webm" with a produced "x.MKV" gives "talk.mkv". A wanted name ending in "/" leaves no
    // stem, hence the fallback.
    return (stem.empty() ? std::string("download") : std::string(stem)) + "." + ext;
}

}  // namespace kestova::download
