#include "kestova/dj/dj_wave_cache.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestova::dj {

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Writes and trims of the cache take turns: a trim that listed a file never deletes the newer wave
// a write put under its name meanwhile.
std::mutex& cacheTurn() {
    static std::mutex* const turn = new std::mutex;
    return *turn;
}

}  // namespace

std::optional<fs::path> djWaveDir(const std::function<std::optional<std::string>(const char*)>& env) {
    const auto get = [&](const char* name) -> std::string {
        if (env) return env(name).value_or(std::string());
        const char* v = std::getenv(name);
        return v ? std::string(v) : std::string();
    };
    fs::path base;
    if (std::string local = get("LOCALAPPDATA"); !local.empty()) {
        base = local;
    } else if (std::string cache = get("XDG_CACHE_HOME"); !cache.empty() && cache.front() == '/') {
        base = cache;
    } else if (std::string home = get("HOME"); !home.empty()) {
        base = fs::path(home) / ".cache";
    } else {
        return std::nullopt;
    }
    return base / "org.kestova.media" / "dj-waves";
}

fs::path djWavePath(const fs::path& folder, std::int64_t trackId) {
    return folder / (std::to_string(trackId) + ".kvdw");
}

void writeWaveFile(const fs::path& path, const DjWave& wave) {
    const std::vector<std::uint8_t> bytes = wave.encode();
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const fs::path temporary = fs::path(path.string() + ".tmp");
    std::lock_guard turn(cacheTurn());
    // The temporary is always a new regular file of ours: whatever stands at its name (a file left
    // by a crash, a link, a pipe) is removed, never opened, written through or waited on.
    int fd = -1;
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST || attempt > 0) break;
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) fail("DJ wave: cannot replace", temporary, errno);
    }
    if (fd < 0) fail("DJ wave: cannot create", temporary, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            fail("DJ wave: cannot write", temporary, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail("DJ wave: cannot flush", temporary, error);
    }
    if (::close(fd) != 0) fail("DJ wave: cannot close", temporary, errno);
    fs::rename(temporary, path);
}

namespace {

// The wave file at `path` opened for reading when it is a regular file within the format's size
// bound (a link is not followed, a pipe does not hold the reader), with its size; none otherwise.
std::optional<std::pair<int, std::size_t>> openWave(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::nullopt;
        fail("DJ wave: cannot open", path, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fail("DJ wave: cannot read", path, error);
    }
    // The size bound comes before any allocation: a corrupt or foreign file reads as absent.
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > DjWave::kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    return std::pair{fd, static_cast<std::size_t>(st.st_size)};
}

// Reads up to bytes.size() bytes from the start of the open file; closes it. Answers the count.
std::size_t readAndClose(int fd, std::vector<std::uint8_t>& bytes, const fs::path& path) {
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            fail("DJ wave: cannot read", path, error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return got;
}

}  // namespace

std::optional<DjWave> readWaveFile(const fs::path& path) {
    const auto opened = openWave(path);
    if (!opened) return std::nullopt;
    // One byte more than announced shows a file that grew in the meantime.
    std::vector<std::uint8_t> bytes(opened->second + 1);
    const std::size_t got = readAndClose(opened->first, bytes, path);
    if (got > DjWave::kMaxFileBytes) return std::nullopt;
    return DjWave::decode(bytes.data(), got);
}

bool waveFileWhole(const fs::path& path) {
    const auto opened = openWave(path);
    if (!opened) return false;
    std::vector<std::uint8_t> header(DjWave::kHeaderBytes);
    const std::size_t got = readAndClose(opened->first, header, path);
    return DjWave::fileBytes(header.data(), got) == opened->second;
}

std::uint64_t trimWaveCache(const fs::path& folder, std::uint64_t limit) {
    std::lock_guard turn(cacheTurn());
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    struct Entry {
        fs::path path;
        std::uint64_t size;
        std::int64_t modifiedNs;
    };
    std::vector<Entry> files;
    std::uint64_t total = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const fs::path& p = e.path();
        const std::string name = p.filename().string();
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".kvdw") != 0) continue;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::int64_t ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files.push_back({p, static_cast<std::uint64_t>(st.st_size), ns});
        total += static_cast<std::uint64_t>(st.st_size);
    }
    if (total <= limit) return total;
    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs < b.modifiedNs : a.path < b.path;
    });
    for (const Entry& f : files) {
        if (total <= limit) break;
        if (::unlink(f.path.c_str()) == 0 || errno == ENOENT) total -= f.size;
    }
    return total;
}

}  // namespace kestova::dj
