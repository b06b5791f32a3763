/*
 * Locates an ffmpeg binary, runs it as a child process on one audio file and turns what it prints
 * into band levels and loudness figures. djDecode drives the run: it learns from the converter's
 * own help which log setting it accepts, builds the command line, then drains both pipes together.
 * Samples go through DjBandReader, while the log is kept for parseLoudness to search once the
 * process has ended. One deadline covers the help query and the decode, and failures to decode,
 * timeouts and cancellation are thrown as DjFormatError.
 */
#include "kestova/dj/dj_decoder.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kestova::dj {

std::string_view djDecoderFileName() {
#ifdef _WIN32
    return "ffmpeg.exe";
#else
    return "ffmpeg";
#endif
}

// ---------------------------------------------------------------------------------------------
// Finding the converter

int naturalCompare(std::string_view a, std::string_view b) {
    // Digit runs compare by value and everything else byte by byte, so "7.10" ranks above "7.9".
    std::size_t i = 0, j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Leading zeros are dropped but one digit always remains, so "000" is compared as "0".
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            const std::size_t li = ei - si, lj = ej - sj;
            // Without leading zeros the longer run is the larger number. Nothing is converted to
            // an integer, so a run of any length cannot overflow.
            if (li != lj) return li < lj ? -1 : 1;
            if (const int c = a.substr(si, li).compare(b.substr(sj, lj)); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Unsigned comparison keeps bytes above 127 after ASCII whether or not char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    // Strings that differ just in leading zeros get here, such as "v01" and "v1". The plain
    // comparison orders them, so 0 is returned for identical strings alone.
    const int plain = a.compare(b);
    return plain < 0 ? -1 : plain > 0 ? 1 : 0;
}

namespace {

// Returns an empty list when the folder is missing. An empty check accepts every file that passes
// the other tests, and inToolsFolder is merely handed on to it.
std::vector<fs::path> decoderCandidates(const fs::path& root, const DjDecoderCheck& check, bool inToolsFolder) {
    std::vector<fs::path> found;
    const fs::path folder = root / "ffmpeg";
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return found;
    // Links are neither followed nor kept.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        if (p.filename() != djDecoderFileName()) continue;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
#ifndef _WIN32
        // Both the owner's execute bit and this process's own right to execute are required.
        if ((st.st_mode & S_IXUSR) == 0 || ::access(p.c_str(), X_OK) != 0) continue;
#endif
        if (check && !check(p, inToolsFolder)) continue;
        found.push_back(p);
    }
    return found;
}

}  // namespace

std::optional<fs::path> findDjDecoder(const fs::path& toolsDir, const std::optional<fs::path>& componentsDir,
                                      const DjDecoderCheck& check) {
    // The components folder is searched only when the tools folder yields nothing, so a lower
    // version in tools wins over a higher one in components.
    std::vector<fs::path> found = decoderCandidates(toolsDir, check, true);
    if (found.empty() && componentsDir) found = decoderCandidates(*componentsDir, check, false);
    if (found.empty()) return std::nullopt;
    // Whole paths are compared, so a version number in a directory name decides: ".../7.10/ffmpeg"
    // beats ".../7.9/ffmpeg".
    return *std::max_element(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return naturalCompare(a.string(), b.string()) < 0;
    });
}

// ---------------------------------------------------------------------------------------------
// The log

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The first line of the form  <spaces><label><spaces><number><spaces><unit>  as a number.
std::optional<double> labelled(std::string_view text, std::string_view label, std::string_view unit) {
    // The label must be the first thing on the line after blanks: "  I:  -14.2 LUFS" with label
    // "I:" and unit "LUFS" gives -14.2.
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        std::size_t k = 0;
        while (k < line.size() && space(line[k])) ++k;
        if (line.substr(k, label.size()) != label) continue;
        k += label.size();
        while (k < line.size() && space(line[k])) ++k;
        const std::size_t from = k;
        if (k < line.size() && line[k] == '-') ++k;
        const std::size_t digits = k;
        while (k < line.size() && ((line[k] >= '0' && line[k] <= '9') || line[k] == '.')) ++k;
        // A value without digits, such as "-inf", does not count as a match and the search goes on
        // to later lines.
        if (k == digits) continue;
        const std::string number(line.substr(from, k - from));
        while (k < line.size() && space(line[k])) ++k;
        if (line.substr(k, unit.size()) != unit) continue;
        char* stop = nullptr;
        const double v = std::strtod(number.c_str(), &stop);
        // A malformed number such as "1.2.3" ends the search with no value instead of trying
        // further lines.
        if (stop != number.c_str() + number.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

}  // namespace

std::pair<std::optional<double>, std::optional<double>> parseLoudness(std::string_view log) {
    // Searching from the last "Summary:" keeps earlier measurement lines out. Without that word
    // the whole log is searched.
    if (const std::size_t s = log.rfind("Summary:"); s != std::string_view::npos) log = log.substr(s);
    return {labelled(log, "I:", "LUFS"), labelled(log, "Peak:", "dBFS")};
}

// ---------------------------------------------------------------------------------------------
// Running the converter

namespace {

// Owns the process and the read ends of its pipes, so leaving a scope by return or exception still
// ends the process and closes them. pid goes back to -1 as soon as the child is reaped, because
// the system may give that number to another process.
struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;

    void kill() const {
        // The negative pid addresses the whole process group, which includes helpers the child
        // started. The child still has to be reaped afterwards.
        if (pid > 0) ::kill(-pid, SIGKILL);
    }
    int wait() {
        if (pid <= 0) return -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                pid = -1;
                return -1;
            }
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The kill has to come first, since wait() blocks with no time limit.
    ~Child() {
        kill();
        if (pid > 0) wait();
        if (out >= 0) ::close(out);
        if (err >= 0) ::close(err);
    }
};

// Starts `program` with `args`: standard input from /dev/null, its output and log on two pipes.
// Throws DjFormatError when no process could be made; a program that cannot be run ends with 127.
void spawn(Child& child, const std::string& program, const std::vector<std::string>& args) {
    // Close-on-exec keeps these descriptors out of programs started by other threads. A stray copy
    // of a write end would hold back the end of file the readers wait for.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw DjFormatError("Fichier non décodable");
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw DjFormatError("Fichier non décodable");
    }
    // Built before the fork because allocating memory is not async-signal-safe in the child. The
    // pointers borrow from program and args.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never arrive; a
        // changed parent pid reveals that case.
        if (::getppid() != parent) ::_exit(127);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close_range(3, ~0U, 0);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw DjFormatError("Fichier non décodable");
    }
    ::setpgid(pid, pid);  // also here, so that a kill before the child ran reaches its group
    // Ownership passes to child only here, which is why the failure paths above close the pipes by
    // hand.
    child.pid = pid;
    child.out = outPipe[0];
    child.err = errPipe[0];
}

// How a bounded wait for the child's end came out.
struct Ended {
    int code = -1;  // the exit code; -1 when killed or not waited for
    bool timedOut = false;
    bool cancelled = false;
};

// Waits for the child to end, after its output closed: a converter may close its output and stay
// alive, so the wait keeps to the deadline and to the cancel like the run, killing the child when
// either comes first. The cancel is asked at least every `tick`.
Ended waitBounded(Child& child, std::chrono::steady_clock::time_point deadline, const std::function<bool()>& cancelled,
                  std::chrono::milliseconds tick) {
    Ended e;
    if (child.pid <= 0) return e;
    // Pauses double from 1 ms (1, 2, 4 and so on) up to tick.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            // Forgetting the pid stops the destructor from signalling a process that can no longer
            // be waited for.
            child.pid = -1;
            return e;
        }
        if (r == child.pid) {
            child.pid = -1;
            e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return e;
        }
        const auto now = std::chrono::steady_clock::now();
        // The deadline is tested first, so when both are due the result is a timeout.
        if (now >= deadline) e.timedOut = true;
        else if (cancelled && cancelled()) e.cancelled = true;
        if (e.timedOut || e.cancelled) {
            child.kill();
            child.wait();
            return e;
        }
        // Short pauses first: a converter usually ends right after its output.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The cast truncates, so 0.4 ms left becomes 0; the added millisecond carries the sleep
        // past the deadline.
        const auto nap = std::min({pause, tick, left + std::chrono::milliseconds(1)});
        ::poll(nullptr, 0, static_cast<int>(std::max<long long>(1, nap.count())));
        pause = std::min(pause * 2, tick);
    }
}

// Keeps the log within 32768 bytes, down to its last 16384 when it grows past that.
void appendLog(std::string& log, const char* data, std::size_t size) {
    log.append(data, size);
    // Cutting to half the limit avoids shifting the text on every call: 33000 bytes lose their
    // first 16616. The tail is the part to keep, as ffmpeg prints its loudness summary last.
    if (log.size() > 32768) log.erase(0, log.size() - 16384);
}

}  // namespace

std::string ebur128FrameLog(const std::string& decoder, const std::function<bool()>& cancelled,
                            std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds tick) {
    // Neither object is ever destroyed, so threads still running at program exit can use them.
    // Answers are remembered per decoder path for the life of the process.
    static std::mutex* const mutex = new std::mutex;
    static auto* const known = new std::map<std::string, std::string>;
    {
        // The lock covers the lookup but not the run, so a slow converter does not hold up other
        // callers. Two threads may therefore both ask the same converter.
        std::lock_guard lock(*mutex);
        if (auto it = known->find(decoder); it != known->end()) return it->second;
    }
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    // The help is read under the run's own bounds: a converter that hangs here is killed at the
    // deadline or on cancel like any run, and its answer is not kept.
    std::string help;
    bool interrupted = false, timedOut = false;
    try {
        Child child;
        spawn(child, decoder, {"-hide_banner", "-h", "filter=ebur128"});
        ::close(child.err);
        // Marked closed so that the destructor does not close the number again after it may have
        // been reused.
        child.err = -1;
        char buffer[4096];
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) timedOut = true;
            if (timedOut || isCancelled()) {
                interrupted = true;
                child.kill();
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            pollfd fd{child.out, POLLIN, 0};
            // Waiting at most one tick bounds the time between two checks for cancellation.
            const int ready = ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left + 1, 0, tick.count())));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            if (ready == 0) continue;
            const ssize_t n = ::read(child.out, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Text beyond about 1 MiB is still read but dropped, so the child cannot stall on a
            // full pipe.
            if (help.size() < (1 << 20)) help.append(buffer, static_cast<std::size_t>(n));
        }
        if (!interrupted) {
            const Ended ended = waitBounded(child, deadline, isCancelled, tick);
            timedOut = ended.timedOut;
            interrupted = ended.timedOut || ended.cancelled;
        }
    } catch (...) {
        help.clear();
    }
    // Thrown outside the try block, whose catch-all would otherwise swallow it, and before
    // anything is stored.
    if (interrupted) throw DjFormatError(timedOut ? "Analyse trop longue" : "Analyse annulée");
    // The named values listed under the option, indented deeper than it.
    std::string value = "verbose";
    const std::size_t option = help.find(" framelog ");
    if (option != std::string::npos) {
        // The option's indentation marks the extent of its value list: with the option at column
        // 3, lines starting at column 4 or deeper belong to it.
        const std::size_t lineStart = help.rfind('\n', option) == std::string::npos ? 0 : help.rfind('\n', option) + 1;
        const std::size_t indent = help.find_first_not_of(' ', lineStart) - lineStart;
        std::size_t at = help.find('\n', option);
        while (at != std::string::npos && at + 1 < help.size()) {
            const std::size_t begin = at + 1;
            const std::size_t end = help.find('\n', begin);
            const std::string line = help.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            const std::size_t first = line.find_first_not_of(' ');
            // A blank line or one indented no deeper ends the list, so a "quiet" under another
            // option is not picked up.
            if (first == std::string::npos || first <= indent) break;
            if (line.compare(first, 6, "quiet ") == 0) {
                value = "quiet";
                break;
            }
            at = end;
        }
    }
    std::lock_guard lock(*mutex);
    // emplace leaves an entry that another thread stored in the meantime as it is.
    known->emplace(decoder, value);
    return value;
}

// One copy of the audio feeds the loudness meter and is then discarded. The other becomes 8000 Hz
// mono and is split into full range, below 150 Hz, two octaves around 800 Hz and above 2500 Hz.
// The join order full, low, mid, high is the channel order DjBandReader::group relies on.
std::string djFilterGraph(std::string_view frameLog) {
    return "[0:a:0]asplit=2[m][p];[m]ebur128=peak=true:framelog=" + std::string(frameLog) +
           ",anullsink;[p]aformat=channel_layouts=mono,aresample=8000,asplit=4[f][l][d][h];"
           "[l]lowpass=f=150[lo];[d]bandpass=f=800:width_type=o:w=2[mi];[h]highpass=f=2500[hi];"
           "[f][lo][mi][hi]join=inputs=4:channel_layout=4.0[out]";
}

std::vector<std::string> djDecoderArguments(const std::string& path, std::string_view frameLog) {
    std::error_code ec;
    // An absolute path behind "file:" keeps a name that starts with a dash or contains a colon
    // from being read as an option or a protocol.
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) absolute = path;
    // The info level is needed because the loudness summary is logged there, and s16le must match
    // the sample format group() decodes. The limit of 1800 seconds keeps each band to about 180000
    // levels, at 100 per second.
    return {"-nostdin",     "-hide_banner",         "-nostats", "-loglevel",
            "info",         "-threads",             "1",        "-filter_threads",
            "1",            "-protocol_whitelist",  "file",     "-i",
            "file:" + absolute.string(),            "-t",       "1800",
            "-vn",          "-filter_complex",      djFilterGraph(frameLog),
            "-map",         "[out]",                "-f",       "s16le",
            "pipe:1"};
}

// Takes 8 bytes, one sample per channel, and emits the root mean square of each channel after 80
// groups, which is 10 ms at 8000 Hz.
void DjBandReader::group(const std::uint8_t* g) {
    for (int c = 0; c < 4; ++c) {
        // Little-endian bytes 00 C0 form 0xC000, which is -16384 as a signed value; that scales to
        // -0.5 and adds 0.25 to the sum.
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(g[2 * c] | g[2 * c + 1] << 8));
        const double v = sample / 32768.0;
        sums_[c] += v * v;
    }
    if (++groups_ == 80) {
        bands_.full.push_back(std::sqrt(sums_[0] / 80));
        bands_.low.push_back(std::sqrt(sums_[1] / 80));
        bands_.mid.push_back(std::sqrt(sums_[2] / 80));
        bands_.high.push_back(std::sqrt(sums_[3] / 80));
        groups_ = 0;
        for (double& s : sums_) s = 0;
    }
}

void DjBandReader::feed(const std::uint8_t* data, std::size_t size) {
    // Reads may split a group anywhere, so up to 7 bytes wait in carry_ for the next call. With 3
    // carried and 13 new bytes, 5 complete the old group and 8 form another, leaving none.
    std::size_t i = 0;
    if (carried_ > 0) {
        while (carried_ < 8 && i < size) carry_[carried_++] = data[i++];
        if (carried_ < 8) return;
        group(carry_);
        carried_ = 0;
    }
    for (; i + 8 <= size; i += 8) group(data + i);
    while (i < size) carry_[carried_++] = data[i++];
}

DjAnalysisResult djDecode(const std::string& decoder, const std::string& path, const std::function<bool()>& cancelled,
                          const DjDecodeLimits& limits) {
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    // Fixed before the help query, so time spent there counts against the same limit.
    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    const std::vector<std::string> args =
        djDecoderArguments(path, ebur128FrameLog(decoder, cancelled, deadline, limits.tick));
    Child child;
    spawn(child, decoder, args);
    bool timedOut = false;
    DjBandReader reader;
    std::string log;
    std::vector<std::uint8_t> buffer(1 << 16);
    bool outOpen = true, errOpen = true;
    // Both pipes are drained in one loop because a child blocked on a full log pipe would stop
    // producing samples. After a kill the loop carries on until both report end of file.
    while (outOpen || errOpen) {
        const auto now = std::chrono::steady_clock::now();
        if (!timedOut && now >= deadline) {
            timedOut = true;
            child.kill();
        }
        if (isCancelled()) child.kill();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Past the deadline the remaining time is negative and would clamp to 0, making the loop
        // spin; a full tick is used instead.
        const int wait = static_cast<int>(std::clamp<long long>(timedOut ? limits.tick.count() : left + 1, 0,
                                                                limits.tick.count()));
        // poll ignores a negative descriptor, which is how a finished pipe is left out.
        pollfd fds[2] = {{outOpen ? child.out : -1, POLLIN, 0}, {errOpen ? child.err : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw DjFormatError("Fichier non décodable");
        }
        // A hang-up also leads to a read, since data may remain in the pipe; only a read of 0 or
        // an error closes it.
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(child.out, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                outOpen = false;
            } else {
                if (isCancelled()) {
                    child.kill();
                    throw DjFormatError("Analyse annulée");
                }
                reader.feed(buffer.data(), static_cast<std::size_t>(n));
            }
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char text[8192];
            const ssize_t n = ::read(child.err, text, sizeof text);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                errOpen = false;
            } else {
                appendLog(log, text, static_cast<std::size_t>(n));
            }
        }
    }
    // After a timeout the child has already been killed, so the blocking wait is enough. Otherwise
    // it may outlive its pipes and the bounded wait applies.
    const Ended ended = timedOut ? Ended{child.wait(), true, false} : waitBounded(child, deadline, isCancelled, limits.tick);
    // Cancel and timeout are tested before the exit code, because a killed child yields -1 and
    // would be reported as an undecodable file.
    if (ended.cancelled || isCancelled()) throw DjFormatError("Analyse annulée");
    if (ended.timedOut) throw DjFormatError("Analyse trop longue");
    const int exitCode = ended.code;
    if (exitCode != 0) throw DjFormatError("Fichier non décodable");
    // Reached only after both pipes closed and the exit code was 0, so levels from a failed run
    // are not analysed.
    const auto [lufs, peak] = parseLoudness(log);
    DjBands bands = reader.take();
    return analyseBands(bands, lufs, peak);
}

}  // namespace kestova::dj
