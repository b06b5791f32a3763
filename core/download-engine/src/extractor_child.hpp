// One running extractor on an Asio executor: its process group, its pipes and its exit as
// awaitable events. Shared by the collecting runs and the download engine.
//
// The child is the leader of a process group of its own; destroying the object closes the pipes,
// then ends the whole group and collects the leader. When the leader ends, `exited` ends what it
// left in its group before collecting it, so pipes that a grandchild inherited reach their end.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <tl/expected.hpp>

#include "kestova/download/download_error.hpp"
#include "kestova/download/engine.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::download::detail {

struct ChildOptions {
    bool stdout_piped = true;
    bool below_normal = false;  // the eco resource mode of a download
    // The caller's cancellation and time limit, which the "--help" probe before the start obeys.
    std::shared_ptr<CancelSignal> cancel;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

class ExtractorChild {
public:
    // Starts `command` (its common arguments filtered by what the program's "--help" lists; the
    // probe is made once per program and process, a failed one included, and ends at the
    // options' cancellation or deadline, after which every common argument is passed).
    static asio::awaitable<tl::expected<std::unique_ptr<ExtractorChild>, DownloadError>> start(
        const ExtractorCommand& command, ChildOptions options);

    // Takes over a started job (its pipes and its exit).
    static tl::expected<std::unique_ptr<ExtractorChild>, DownloadError> adopt(platform::Job job,
                                                                              const asio::any_io_executor& executor);

    ~ExtractorChild();

    pid_t pid() const { return job_.pid(); }
    asio::posix::stream_descriptor* out() { return out_.get(); }
    asio::posix::stream_descriptor* err() { return err_.get(); }

    // Completes when the leader has ended and was collected.
    asio::awaitable<std::error_code> exited();
    std::optional<platform::ExitStatus> status() const { return job_.exit_status(); }

    // Ends the whole process group now (from any branch of the run).
    void kill_tree() { job_.kill(); }
    // Ends the group and collects the leader (a short blocking wait once it has been killed).
    void end_tree();

private:
    ExtractorChild(platform::Job job, const asio::any_io_executor& executor);
    platform::Job job_;  // declared first: destroyed after the descriptors
    std::unique_ptr<asio::posix::stream_descriptor> out_, err_, pidfd_;
};

// Reads `stream` to its end, handing each piece to `sink`; the first error other than the end
// is answered. A sink that answers false stops the reading early (no error).
asio::awaitable<std::error_code> read_stream(asio::posix::stream_descriptor& stream,
                                             std::function<bool(std::string_view)> sink);

// What a collecting run gathered.
struct Collected {
    std::string out;  // at most `stdout_cap` bytes
    std::string err;  // at most kExtractorStderrCap bytes
    platform::ExitStatus status;
};

// Reads both outputs (standard output past `stdout_cap` ends the tree: kExtractorOutputTooLarge;
// standard error past its cap is drained and dropped) and waits for the exit, all under `cancel`
// and the optional time limit. The tree is ended on every path.
asio::awaitable<tl::expected<Collected, DownloadError>> collect(ExtractorChild& child, std::size_t stdout_cap,
                                                                std::optional<std::chrono::milliseconds> time_limit,
                                                                std::shared_ptr<CancelSignal> cancel);

// The classified error of a failed run's standard error.
DownloadError failed_run_error(std::string_view stderr_bytes);

}  // namespace kestova::download::detail
