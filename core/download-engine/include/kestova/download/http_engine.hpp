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
// Threads: `start` runs on the downloads runtime; its file work is short blocking calls. All
// requests go through the shared HTTP client, which sets the time limits (none of its own here).
// Failure: a `DownloadError`; see `start` in engine.hpp for what stays on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kestova/download/engine.hpp"
#include "kestova/download/http_client.hpp"

namespace kestova::download {

struct ResumeRecord {
    std::optional<uint64_t> total;
    std::optional<std::string> validator;  // an entity tag (begins with '"') or a date
    bool operator==(const ResumeRecord&) const = default;
};

// The part path with ".id" appended to its last component.
std::filesystem::path resume_record_path(const std::filesystem::path& part_path);
// The record of a fresh answer: its strong ETag, else its Last-Modified date.
ResumeRecord new_resume_record(const HttpHeaders& answer, std::optional<uint64_t> total);
// Whether the remote file is not the one the record describes: another total, or another
// strong ETag (a stored date is never compared).
bool remote_changed(const ResumeRecord& record, std::optional<uint64_t> total, const HttpHeaders& answer);
// The side record as stored, and read back (absent when it holds neither value or a bad line).
std::string encode_resume_record(const ResumeRecord& record);
std::optional<ResumeRecord> decode_resume_record(std::string_view text);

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
