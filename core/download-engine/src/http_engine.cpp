/*
 * Downloads one file over HTTP into a partial file, then moves it into the destination folder,
 * resuming from what an earlier attempt left. A side record next to the partial file holds the
 * remote size, a validator and, shortly before the move, the identity of the finished file. At the
 * start these yield either a finished result or a resume offset; the server's answer then decides
 * whether the bytes on disk still count. The body passes through a write buffer, is synchronised,
 * and is checked against the announced size before the move. The waits for the answer, for body
 * data and for pacing all race the cancel signal.
 */
#include "kestova/download/http_engine.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/common/text.hpp"
#include "kestova/download/final_placement.hpp"
#include "kestova/download/http_rules.hpp"
#include "kestova/download/progress_pacing.hpp"
#include "kestova/platform/disk.hpp"
#include "tool_transfer.hpp"

namespace kestova::download {
namespace fs = std::filesystem;
using namespace asio::experimental::awaitable_operators;

namespace {

// Ample for a record this code writes: at most 27 bytes for the total line, 267 for a validator of
// 256 characters and 47 for the file line, 341 in all. A larger file is not taken for a record.
constexpr uint64_t kMaxRecordBytes = 1024;
// 200 MiB that must stay free in the destination on top of the bytes still to come.
constexpr uint64_t kSpaceReserve = 209'715'200;
constexpr std::size_t kWriteBuffer = 262'144;
constexpr uint64_t kWriteBackStep = 8u << 20;
constexpr auto kPacingSlack = std::chrono::milliseconds(5);
constexpr const char* kRemoteChanged = "the remote file changed; restarting from the beginning";

std::error_code last_error() { return {errno, std::system_category()}; }

// One write may take fewer bytes than asked, so the loop carries on from where it stopped. A
// signal that interrupts the call before any byte is written counts as a retry, not as an error.
std::error_code write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        data += n;
        size -= std::size_t(n);
    }
    return {};
}

// The 256 KiB buffer in front of the partial file; pieces at least that large go straight
// through once the buffer is empty. Every 8 MiB written are handed to the disk's write-back at
// once, so that the final synchronisation has little left to wait for.
class WriteBuffer {
public:
    WriteBuffer(int fd, uint64_t offset) : fd_(fd), written_(offset), kicked_(offset) { buffer_.reserve(kWriteBuffer); }

    // Whether `size` more bytes go into the buffer without a write to the file.
    bool holds(std::size_t size) const { return buffer_.size() + size <= kWriteBuffer && size < kWriteBuffer; }
    // The bytes taken so far, the buffered ones included, from the start offset on.
    uint64_t written_total() const { return written_ + buffer_.size(); }

    // Buffered bytes reach the file before a piece that no longer fits, which keeps them in order.
    // With 200,000 bytes buffered, a piece of 100,000 would exceed 262,144: the buffer is flushed
    // first and the piece then starts the next fill.
    std::error_code write(const std::string& piece) {
        if (buffer_.size() + piece.size() > kWriteBuffer)
            if (auto ec = flush()) return ec;
        if (piece.size() >= kWriteBuffer) return put(piece.data(), piece.size());
        buffer_.insert(buffer_.end(), piece.begin(), piece.end());
        return {};
    }

    // The buffer is emptied even when the write fails. Some of its bytes may already be in the
    // file, and the flush at the end of the transfer must not append them a second time.
    std::error_code flush() {
        auto ec = put(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ec;
    }

private:
    // Counts bytes after they were written in full, so a failed write leaves both positions where
    // they were. From offset 0, the first write-back starts once written_ has reached at least
    // 8,388,608. The result of sync_file_range is ignored because it merely starts the write-back
    // early; durability comes from the later fsync.
    std::error_code put(const char* data, std::size_t size) {
        if (auto ec = write_all(fd_, data, size)) return ec;
        written_ += size;
        if (written_ - kicked_ >= kWriteBackStep) {
            ::sync_file_range(fd_, off_t(kicked_), off_t(written_ - kicked_), SYNC_FILE_RANGE_WRITE);
            kicked_ = written_;
        }
        return {};
    }

    int fd_;
    uint64_t written_, kicked_;
    std::vector<char> buffer_;
};

// Closes the partial file on every way out.
struct FileHandle {
    // A negative value means that there is nothing to close.
    int fd = -1;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    // Needs an open descriptor. The fsync error is stored before close can overwrite errno, and it
    // takes precedence over a close error. The descriptor is given up even after a failed close,
    // so the destructor does not close that number again.
    std::error_code sync_and_close() {
        std::error_code ec;
        if (::fsync(fd) != 0) ec = last_error();
        if (::close(fd) != 0 && !ec) ec = last_error();
        fd = -1;
        return ec;
    }
};

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The record goes first: if the process stops between the two removals, what remains is a partial
// file without a record, which read_leftover discards instead of resuming. A partial file that is
// already gone counts as success.
std::optional<DownloadError> discard_partial(const fs::path& part) {
    remove_quietly(resume_record_path(part));
    std::error_code ec;
    fs::remove(part, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return download_error_from_io(ec);
    return std::nullopt;
}

// A missing, oversized or undecodable record all give the same empty result, so callers treat a
// damaged record as no record.
std::optional<ResumeRecord> read_resume_record(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxRecordBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return std::nullopt;
    return decode_resume_record(text.str());
}

std::error_code write_resume_record(const fs::path& path, const ResumeRecord& record) {
    const std::string text = encode_resume_record(record);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return last_error();
    auto ec = write_all(fd, text.data(), text.size());
    if (::close(fd) != 0 && !ec) ec = last_error();
    return ec;
}

// True for a strong tag such as "abc" in its quotes. A weak tag starts with W/ and an HTTP date
// with a letter, so both give false.
bool is_entity_tag(std::string_view v) { return !v.empty() && v.front() == '"'; }

tl::unexpected<DownloadError> fail(DownloadError e) { return tl::unexpected(std::move(e)); }

}  // namespace

// The suffix is appended to the whole name, not put in place of the extension: video.part gives
// video.part.id in the same folder.
fs::path resume_record_path(const fs::path& part_path) {
    fs::path out = part_path;
    out += ".id";
    return out;
}

// A strong ETag is preferred, with Last-Modified as the fallback, also when the ETag is weak or
// unusable. With neither, the record may still hold the total.
ResumeRecord new_resume_record(const HttpHeaders& answer, std::optional<uint64_t> total) {
    ResumeRecord record{total, std::nullopt};
    if (auto etag = header_text(answer, "ETag")) {
        if (auto v = validator_text(*etag); v && is_entity_tag(*v)) record.validator = std::move(v);
    }
    if (!record.validator)
        if (auto date = header_text(answer, "Last-Modified")) record.validator = validator_text(*date);
    return record;
}

// Reports a change just where both sides state a value and the values differ; a missing size or
// ETag is no evidence. For a record of 1000 bytes, an answer with a total of 1200 is a change,
// while one without a total moves on to the tag.
bool remote_changed(const ResumeRecord& record, std::optional<uint64_t> total, const HttpHeaders& answer) {
    if (record.total && total && *record.total != *total) return true;
    // A stored date is not compared here. It still guards the resume, because it is sent as
    // If-Range with the request.
    if (record.validator && is_entity_tag(*record.validator))
        if (const auto etag = header_text(answer, "ETag"))
            return text::trim_white(*etag) != *record.validator;
    return false;
}

// Writes one "key=value" line for each value present, for example total=1000 and then file=5:42
// for device 5, inode 42. This relies on the validator holding no line break, which validator_text
// ensures.
std::string encode_resume_record(const ResumeRecord& record) {
    std::string out;
    if (record.total) out += "total=" + std::to_string(*record.total) + "\n";
    if (record.validator) out += "validator=" + *record.validator + "\n";
    if (record.placed)
        out += "file=" + std::to_string(record.placed->device) + ":" + std::to_string(record.placed->inode) + "\n";
    return out;
}

// Unknown lines are skipped, but a known key with a bad value rejects the whole record, so a
// half-readable one is never used for a resume. If a key is repeated, the later line wins. A
// record with none of the three values is refused too.
std::optional<ResumeRecord> decode_resume_record(std::string_view text) {
    ResumeRecord record;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break; the rest of the text is then consumed, which ends
        // the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.rfind("total=", 0) == 0) {
            record.total = parse_size(line.substr(6));
            if (!record.total) return std::nullopt;
        } else if (line.rfind("validator=", 0) == 0) {
            record.validator = validator_text(line.substr(10));
            if (!record.validator) return std::nullopt;
        } else if (line.rfind("file=", 0) == 0) {
            const auto value = line.substr(5);
            const auto colon = value.find(':');
            if (colon == std::string_view::npos) return std::nullopt;
            const auto device = parse_size(value.substr(0, colon));
            const auto inode = parse_size(value.substr(colon + 1));
            if (!device || !inode) return std::nullopt;
            record.placed = FileIdentity{*device, *inode};
        }
    }
    if (!record.total && !record.validator && !record.placed) return std::nullopt;
    return record;
}

// Recognises a download whose move succeeded although the attempt never got to report it. The file
// is looked up by device and inode instead of by name, so it is found under whatever name it was
// given.
std::optional<EngineOutput> placed_download(const fs::path& part_path, const fs::path& dest_dir) {
    std::error_code ec;
    // A partial file with bytes in it means that the move has not happened. A missing or empty one
    // lets the search go on.
    if (const auto size = fs::file_size(part_path, ec); !ec && size > 0) return std::nullopt;
    const auto record = read_resume_record(resume_record_path(part_path));
    if (!record || !record->placed) return std::nullopt;
    for (auto it = fs::directory_iterator(dest_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // lstat looks at the entry itself, so a symbolic link pointing to the file does not match.
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<uint64_t>(st.st_dev) != record->placed->device ||
            static_cast<uint64_t>(st.st_ino) != record->placed->inode)
            continue;
        const auto size = static_cast<uint64_t>(st.st_size);
        // The identity fits but the size does not, as when the file was altered or its inode
        // number reused. Any other name for that inode would show the same size, so the search
        // ends here.
        if (record->total && *record->total != size) return std::nullopt;
        return EngineOutput{it->path(), size};
    }
    return std::nullopt;
}

namespace {

// Runs `work` on the request's blocking executor, or inline when it has none.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> file_work(const EngineRequest& request, F work) {
    // The callable is taken by value and so lives in this coroutine's frame, while the request is
    // a reference and must outlive the await.
    co_return co_await detail::on_blocking_if_any(request.blocking, std::move(work));
}

// What an earlier attempt left beside the partial file.
struct Leftover {
    // Above zero it implies that record is set and holds a total or a validator; start()
    // dereferences the record on that basis.
    uint64_t offset = 0;
    std::optional<ResumeRecord> record;
    std::optional<EngineOutput> placed;
    // Set when a partial file that cannot be resumed could not be deleted either.
    std::optional<DownloadError> error;
};

// Checks for a placed file first, since in that case there is normally no partial file to look at.
Leftover read_leftover(const fs::path& part, const fs::path& dest_dir) {
    Leftover out;
    if ((out.placed = placed_download(part, dest_dir))) return out;
    std::error_code ec;
    const auto size = fs::file_size(part, ec);
    if (ec || size == 0) return out;
    out.offset = size;
    out.record = read_resume_record(resume_record_path(part));
    // A record that only names a placed file says nothing about the remote one.
    if (out.record && !out.record->total && !out.record->validator) out.record.reset();
    // Without a usable record nothing ties these bytes to the remote file, so they are deleted and
    // the download begins at 0.
    if (!out.record) {
        out.error = discard_partial(part);
        out.offset = 0;
    }
    return out;
}

// The move into the destination folder, the side record first naming the finished file.
tl::expected<fs::path, std::error_code> place_file(const fs::path& part, const fs::path& record_path,
                                                   ResumeRecord record, const fs::path& dest_dir,
                                                   const std::string& name) {
    // The identity has to be read and recorded before the move. A rename within one file system
    // keeps device and inode, so if the process stops right after it, placed_download can still
    // find the file. If the record cannot be written, the move is not attempted.
    struct stat st {};
    if (::stat(part.c_str(), &st) != 0) return tl::unexpected(last_error());
    record.placed = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (auto ec = write_resume_record(record_path, record)) return tl::unexpected(ec);
    return move_to_final_name(part, dest_dir, name);
}

}  // namespace

// Makes a single attempt and does not retry by itself: when the remote file has changed, it
// deletes the partial file and returns a network error, so that a later call begins at 0. The
// request and the progress callback are held by reference and must live until the coroutine ends,
// and cancel must not be null. The paths are copied because the file work captures them by value.
asio::awaitable<EngineResult> HttpEngine::start(const EngineRequest& request, const ProgressCallback& progress,
                                                std::shared_ptr<CancelSignal> cancel) {
    const auto client = client_;
    const fs::path part = request.part_path;
    const fs::path dest_dir = request.dest_dir;
    const std::string file_name = request.file_name;
    const fs::path record_path = resume_record_path(part);

    // 1. What an earlier attempt left: a file already placed, or a partial file to resume.
    auto look = [part, dest_dir] { return read_leftover(part, dest_dir); };
    Leftover left = co_await file_work(request, std::move(look));
    if (left.placed) co_return std::move(*left.placed);
    if (left.error) co_return fail(*left.error);
    const uint64_t offset = left.offset;
    const std::optional<ResumeRecord> record = std::move(left.record);

    // 2, 3. The answer, unless the task is cancelled first.
    HttpRequest http;
    http.url = request.url;
    if (offset > 0) {
        // Offsets count from zero, so with 1000 bytes on disk the first missing byte is number
        // 1000 and the header reads bytes=1000-.
        http.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
        // With If-Range, a server whose file no longer matches sends the whole file as a 200
        // instead of a range. That answer is handled below as a fresh download.
        if (record->validator) http.headers.emplace_back("If-Range", *record->validator);
    }
    auto answered = co_await (client->get(std::move(http)) || cancel->wait());
    // Index 1 means that the cancel signal finished first; the operator then cancels the request
    // still in flight.
    if (answered.index() == 1) co_return fail(DownloadError::canceled());
    auto& got = std::get<0>(answered);
    if (!got) co_return fail(download_error_from_http(got.error()));
    const std::unique_ptr<HttpResponse> response = std::move(*got);
    const HttpHeaders& headers = response->headers();
    const uint16_t status = response->status();

    // 4. What the answer means for the bytes on disk.
    uint64_t start = 0;
    std::optional<uint64_t> total;
    bool supports_resume = false;
    // The values that place_file will write again, together with the identity of the finished
    // file.
    ResumeRecord kept;
    if (status == 416 && offset > 0) {
        total = content_range_total(headers);
        if (total && *total == offset && !remote_changed(*record, total, headers)) {
            auto move = [part, record_path, rec = *record, dest_dir, file_name] {
                return place_file(part, record_path, rec, dest_dir, file_name);
            };
            auto placed = co_await file_work(request, std::move(move));
            if (!placed) co_return fail(download_error_from_io(placed.error()));
            co_return EngineOutput{*placed, offset};
        }
        auto discard = [part] { return discard_partial(part); };
        if (auto e = co_await file_work(request, std::move(discard))) co_return fail(*e);
        co_return fail(DownloadError::network(kRemoteChanged));
    } else if (status == 416) {
        // No range was requested, so this 416 says nothing about local bytes and is passed on as a
        // plain HTTP error.
        co_return fail(DownloadError::http(416));
    } else if (status == 206 && offset > 0) {
        // The body will be appended, so it has to begin exactly at the offset. A missing or
        // unreadable header compares unequal as well and is refused; the partial file stays as it
        // is.
        if (content_range_start(headers) != offset)
            co_return fail(DownloadError::network("unexpected Content-Range from server"));
        total = content_range_total(headers);
        // Still needed with If-Range, as the record may have no validator to send or the server
        // may ignore the header.
        if (remote_changed(*record, total, headers)) {
            auto discard = [part] { return discard_partial(part); };
            if (auto e = co_await file_work(request, std::move(discard))) co_return fail(*e);
            co_return fail(DownloadError::network(kRemoteChanged));
        }
        start = offset;
        supports_resume = true;
        kept = *record;
    } else if (status >= 200 && status <= 299) {
        // A 200 in reply to a range request arrives here too. start stays 0, so the old bytes are
        // truncated when the file is opened.
        total = content_length(headers);
        if (status == 206) {
            // Part of the file although none was asked for: only its beginning will do, and the
            // finished file must have the whole size, or a piece would pass for the download.
            // Without a Content-Range it is the whole file, as a 200 would be.
            if (header_text(headers, "Content-Range")) {
                if (content_range_start(headers) != 0)
                    co_return fail(DownloadError::network("unexpected Content-Range from server"));
                if (const auto whole = content_range_total(headers)) total = whole;
            }
        }
        const ResumeRecord fresh = new_resume_record(headers, total);
        // Resuming takes a server that accepts ranges and at least one value by which to recognise
        // the file later.
        const bool resumable = accepts_byte_ranges(headers) && (fresh.total || fresh.validator);
        // The record is written before the first body byte, so a transfer that breaks off can be
        // picked up again. If resuming is not possible, an old record is removed, lest it vouch
        // for bytes it does not describe.
        auto note = [record_path, fresh, resumable]() -> std::error_code {
            if (resumable) return write_resume_record(record_path, fresh);
            remove_quietly(record_path);
            return {};
        };
        if (auto ec = co_await file_work(request, std::move(note))) co_return fail(download_error_from_io(ec));
        supports_resume = resumable;
        if (resumable) kept = fresh;
        else kept.total = total;
    } else {
        co_return fail(DownloadError::http(status));
    }

    // 5. Room for what is still to come, with a reserve.
    if (total) {
        auto measure = [dest_dir] { return platform::free_disk_space(dest_dir); };
        if (const auto available = co_await file_work(request, std::move(measure))) {
            const uint64_t needed = *total > start ? *total - start : 0;
            // The sum stops at the largest value instead of wrapping round to a small one that
            // would pass. For a total of 1,000,000,000 with 400,000,000 on disk, needed is
            // 600,000,000 and wanted 809,715,200.
            const uint64_t wanted = needed > std::numeric_limits<uint64_t>::max() - kSpaceReserve
                                        ? std::numeric_limits<uint64_t>::max()
                                        : needed + kSpaceReserve;
            if (*available < wanted) co_return fail(DownloadError::insufficient_space(needed, *available));
        }
    }

    // 6. The partial file.
    FileHandle file;
    auto open_part = [part, start] {
        // A resume appends after the existing bytes; a fresh start empties whatever the file held.
        return ::open(part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (start > 0 ? O_APPEND : O_TRUNC), 0666);
    };
    file.fd = co_await file_work(request, std::move(open_part));
    if (file.fd < 0) co_return fail(download_error_from_io(last_error()));

    // 7. Transfer state and the first report.
    uint64_t counter = start;
    const auto transfer_start = PacingClock::now();
    RateEstimator estimator(transfer_start, start);
    ProgressPacer pacer(request.progress_interval);
    // Captures by reference, so each report shows the counter as it stands at the time of the
    // call.
    const auto report = [&](double rate) { progress(ProgressReport{total, counter, rate, supports_resume, false}); };
    report(0.0);

    // 8. The body, piece by piece, into the write buffer; the buffer's writes to the file run as
    // file work.
    auto buffer = std::make_shared<WriteBuffer>(file.fd, start);
    std::optional<DownloadError> ended;
    std::string piece;
    asio::steady_timer pace_timer(co_await asio::this_coro::executor);
    for (;;) {
        // Checked on each round, since pieces that are ready at once would otherwise never reach a
        // wait that notices the signal.
        if (cancel->is_set()) {
            ended = DownloadError::canceled();
            break;
        }
        // A piece already here is taken without a wait; otherwise the wait races the signal.
        auto next = response->try_read(piece);
        if (!next) {
            auto raced = co_await (response->read(piece) || cancel->wait());
            if (raced.index() == 1) {
                ended = DownloadError::canceled();
                break;
            }
            next = std::move(std::get<0>(raced));
        }
        if (!*next) {
            ended = download_error_from_http(next->error());
            break;
        }
        const auto now_end = PacingClock::now();
        // A successful read that yields false marks the end of the body. This last report bypasses
        // the pacer, so the final count is delivered even if the previous report was a moment ago.
        if (!**next) {
            report(estimator.sample(now_end, counter));
            break;
        }
        // Checked before the piece is stored: with 900 of 1000 bytes received, a piece of 200 is
        // refused whole and the file never grows past the announced size.
        if (total && counter + piece.size() > *total) {
            ended = DownloadError::network_final("server sent more data than announced");
            break;
        }
        std::error_code wrote;
        // A piece that fits is just a copy in memory and is done inline, which saves a trip to the
        // blocking executor.
        if (buffer->holds(piece.size())) {
            wrote = buffer->write(piece);
        } else {
            // The bytes move into the callable, so they stay valid while the write runs. The
            // moved-from string is cleared to give the next read a known state.
            auto put = [buffer, held = std::move(piece)] { return buffer->write(held); };
            piece.clear();
            wrote = co_await file_work(request, std::move(put));
        }
        if (wrote) {
            ended = download_error_from_io(wrote);
            break;
        }
        // Includes bytes still in the buffer, so progress may run ahead of what the file holds.
        counter = buffer->written_total();
        const auto now = PacingClock::now();
        const double rate = estimator.sample(now, counter);
        if (pacer.due(now)) report(rate);
        // Pacing works from the whole transfer, not from single pieces, so small errors do not add
        // up. After 2,000,000 new bytes at a limit of 1,000,000 per second, 2 s should have
        // passed; if 1.5 s have, the loop sleeps 0.5 s. Resumed bytes do not count, and a limit of
        // zero means no limit.
        if (request.speed_limit && *request.speed_limit > 0) {
            const auto target = std::chrono::duration<double>(double(counter - start) / double(*request.speed_limit));
            const auto ahead = std::chrono::duration_cast<std::chrono::nanoseconds>(target - (now - transfer_start));
            if (ahead > kPacingSlack) {
                pace_timer.expires_after(ahead);
                auto slept = co_await (pace_timer.async_wait(asio::use_awaitable) || cancel->wait());
                if (slept.index() == 1) {
                    ended = DownloadError::canceled();
                    break;
                }
            }
        }
    }

    // 9. Flushed whatever ended the loop, and durable before it is moved.
    const int fd = std::exchange(file.fd, -1);
    auto finish = [buffer, fd]() -> std::pair<std::error_code, std::error_code> {
        FileHandle closing{fd};
        // Runs after a cancel or a network error too, so the bytes already received are there for
        // the next attempt. If the flush fails, the handle closes the file without synchronising
        // it.
        const auto flushed = buffer->flush();
        if (flushed) return {flushed, {}};
        return {{}, closing.sync_and_close()};
    };
    const auto [flushed, synced] = co_await file_work(request, std::move(finish));
    // The reason that ended the loop is reported ahead of any later file error.
    if (ended) co_return fail(*ended);
    if (flushed) co_return fail(download_error_from_io(flushed));
    if (synced) co_return fail(download_error_from_io(synced));

    // 10. All of it?
    if (total && counter != *total)
        co_return fail(DownloadError::network("connection closed after " + std::to_string(counter) + " of " +
                                              std::to_string(*total) + " bytes"));

    // 11. Into the destination folder, never over another file.
    auto move = [part, record_path, kept, dest_dir, file_name] {
        return place_file(part, record_path, kept, dest_dir, file_name);
    };
    auto placed = co_await file_work(request, std::move(move));
    if (!placed) co_return fail(download_error_from_io(placed.error()));
    co_return EngineOutput{*placed, counter};
}

}  // namespace kestova::download
