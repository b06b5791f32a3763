// The direct HTTP download engine, "http": one attempt of `start` downloads the task's URL into
// its partial file, resumes a partial file left by an earlier attempt when the side record
// "<part>.id" and the server allow it, keeps to the speed limit, checks the free space against
// the announced size, and moves the finished file into its folder without replacing anything.
//
// Resuming is safe only with the side record: the total the server announced and its validator
// (a strong entity tag, else a Last-Modified date). A partial file without a usable record is
// deleted and the download starts over. The partial file holds every byte received when an
// attempt ends, whatever ends it.
//
// A finished file keeps the side record until its task has stored the completion (the runner
// deletes it then): the record names the file by its device and inode, which the final move
// keeps, so a start after a kill between the move and that store finds the file instead of
// downloading it a second time (`placed_download`).
//
// Threads: `start` runs on the downloads runtime; its file work (metadata, the side record, the
// partial file's opening, writes and synchronisation, the final move) runs on the request's
// blocking executor. All requests go through the shared HTTP client, which sets the time limits
// (none of its own here).
// Failure: a `DownloadError`; see `start` in engine.hpp for what stays on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kestova/download/engine.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::download {

// A file as the file system knows it, whatever its name.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct ResumeRecord {
    std::optional<uint64_t> total;
    std::optional<std::string> validator;  // an entity tag (begins with '"') or a date
    // The finished partial file, written just before its final move ("file=<device>:<inode>").
    std::optional<FileIdentity> placed;
    bool operator==(const ResumeRecord&) const = default;
};

// The part path with ".id" appended to its last component.
std::filesystem::path resume_record_path(const std::filesystem::path& part_path);
// The record of a fresh answer: its strong ETag, else its Last-Modified date.
ResumeRecord new_resume_record(const HttpHeaders& answer, std::optional<uint64_t> total);
// Whether the remote file is not the one the record describes: another total, or another
// strong ETag (a stored date is never compared).
bool remote_changed(const ResumeRecord& record, std::optional<uint64_t> total, const HttpHeaders& answer);
// The side record as stored, and read back (absent when it holds no value or a bad line).
std::string encode_resume_record(const ResumeRecord& record);
std::optional<ResumeRecord> decode_resume_record(std::string_view text);
// The finished download an attempt moved into `dest_dir` before its task recorded it: no partial
// file is left, and a regular file of the folder is the one the side record names, with the size
// the record announced. Blocking; absent when there is none.
std::optional<EngineOutput> placed_download(const std::filesystem::path& part_path,
                                            const std::filesystem::path& dest_dir);

class HttpEngine final : public DownloadEngine {
public:
    explicit HttpEngine(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}
    std::string name() const override { return "http"; }
    asio::awaitable<EngineResult> start(const EngineRequest& request, const ProgressCallback& progress,
                                        std::shared_ptr<CancelSignal> cancel) override;

private:
    std::shared_ptr<HttpClient> client_;
};

}  // namespace kestova::download
