/*
 * Runs an extractor program as a child process and gathers its output without blocking the
 * executor while it reads. ExtractorChild::start first asks program_help which common arguments
 * the program knows, a probe that itself goes through spawn and collect, and then spawns the real
 * run. collect races gather, which reads both pipes and waits for the exit, against the cancel
 * signal and a timer, and ends the process tree whichever finishes first. Probe answers are shared
 * by the whole process in a cache guarded by a mutex. A run that exits with a failure is still a
 * successful collect; its standard error can be given to failed_run_error.
 */
#include "extractor_child.hpp"

#include <array>
#include <map>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/extractor_errors.hpp"

namespace kestova::download::detail {

namespace {

using namespace asio::experimental::awaitable_operators;
using Stream = asio::posix::stream_descriptor;

constexpr std::chrono::seconds kHelpTimeLimit{30};
// Help text beyond this size makes collect fail, which is normally remembered as a failed probe.
constexpr std::size_t kHelpCap = std::size_t{1} << 20;

// The common arguments each program understands, by program path: the "--help" text reduced to
// the optional options it lists. Never destroyed: runs may start while the process exits.
struct HelpCache {
    std::mutex mutex;
    std::map<std::string, std::optional<std::string>> by_program;  // none: the probe failed
};

HelpCache& help_cache() {
    static auto* cache = new HelpCache;
    return *cache;
}

// Only the options `usable_common_args` may drop matter; keeping them alone keeps the cache small.
std::string reduced_help(std::string_view help) {
    std::string reduced;
    // "x" is a placeholder for the value after --js-runtimes and is taken out again below. The
    // result has one option per line and later serves as the help text itself: if only the first
    // option is known, it is "--no-plugin-dirs\n".
    const auto all = usable_common_args({"--no-plugin-dirs", "--js-runtimes", "x"}, help);
    for (const auto& option : all) {
        if (option != "x") reduced += option + "\n";
    }
    return reduced;
}

tl::expected<std::unique_ptr<ExtractorChild>, DownloadError> spawn(const asio::any_io_executor& executor,
                                                                   const std::filesystem::path& program,
                                                                   std::vector<std::string> arguments,
                                                                   ChildOptions options);

// The "--help" text of `program` as far as the common arguments need it; none when it could not
// be read (then every common argument is passed). A probe that failed is remembered like one that
// answered; one cut short by the caller's cancellation or deadline is not.
asio::awaitable<std::optional<std::string>> program_help(const std::filesystem::path& program,
                                                         const ChildOptions& caller) {
    {
        auto& cache = help_cache();
        // The lock covers just the lookup and is released before the first co_await, since a mutex
        // must not be held while the coroutine is suspended. Two callers that miss at the same
        // time may therefore both run the probe.
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.by_program.find(program.string()); it != cache.by_program.end()) co_return it->second;
    }
    const auto cancel = caller.cancel ? caller.cancel : CancelSignal::create();
    if (cancel->is_set()) co_return std::nullopt;
    std::chrono::milliseconds limit = kHelpTimeLimit;
    bool caller_limited = false;
    if (caller.deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*caller.deadline -
                                                                                std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) co_return std::nullopt;
        // The shorter limit wins. With 5 seconds left the probe gets 5 seconds and a failure is
        // not cached, as it may say more about the caller than about the program. With 60 seconds
        // left it gets the full 30, and running out of them is remembered as a failed probe.
        if (left < limit) {
            limit = left;
            caller_limited = true;
        }
    }
    const auto executor = co_await asio::this_coro::executor;
    const ChildOptions options;
    // Calls spawn directly: ExtractorChild::start would ask for the help text again and never get
    // to the probe.
    auto child = spawn(executor, program, {"--help"}, options);
    std::optional<std::string> reduced;
    if (child) {
        const std::optional<std::chrono::milliseconds> bounded = limit;
        auto got = co_await collect(**child, kHelpCap, bounded, cancel);
        if (!got && (got.error().kind == DownloadError::Kind::Canceled || caller_limited)) co_return std::nullopt;
        if (got && got->status.success()) reduced = reduced_help(got->out);
    }
    auto& cache = help_cache();
    std::lock_guard lock(cache.mutex);
    // Reached with an empty `reduced` as well, when the spawn failed or the program exited
    // unsuccessfully. insert_or_assign lets the later of two parallel probes replace the earlier
    // result.
    cache.by_program.insert_or_assign(program.string(), reduced);
    co_return reduced;
}

tl::expected<std::unique_ptr<ExtractorChild>, DownloadError> spawn(const asio::any_io_executor& executor,
                                                                   const std::filesystem::path& program,
                                                                   std::vector<std::string> arguments,
                                                                   ChildOptions options) {
    platform::ProcessSpec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    // With no input attached, a program that tries to read an answer from the user gets end of
    // file instead of waiting.
    spec.stdin_mode = platform::Stdio::null;
    spec.stdout_mode = options.stdout_piped ? platform::Stdio::pipe : platform::Stdio::null;
    spec.stderr_mode = platform::Stdio::pipe;
    spec.below_normal_priority = options.below_normal;
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) return tl::unexpected(DownloadError::io(job.error().message()));
    return ExtractorChild::adopt(std::move(*job), executor);
}

// Appends what fits under `cap`; the rest of the stream is read and dropped.
bool keep_up_to(std::string& into, std::size_t cap, std::string_view chunk) {
    // With a cap of 10 and 8 bytes stored, a chunk of 5 adds its first 2 bytes. The answer stays
    // true even when full, because read_stream must go on emptying the pipe or the child would
    // block on writing to it.
    if (into.size() < cap) into.append(chunk.substr(0, cap - into.size()));
    return true;
}

asio::awaitable<std::error_code> read_capped_stdout(ExtractorChild& child, std::string& out, std::size_t cap,
                                                    bool& too_large) {
    if (child.out() == nullptr) co_return std::error_code{};
    std::function<bool(std::string_view)> sink = [&](std::string_view chunk) {
        // `out` never grows past `cap`, so the subtraction cannot wrap, whereas adding the sizes
        // could overflow for a huge cap. With a cap of 10 and 8 bytes stored, a chunk of 2 still
        // fits and one of 3 ends the run. Stopping through the sink reports no error, so
        // `too_large` is what tells collect the reason.
        if (chunk.size() > cap - out.size()) {
            too_large = true;
            child.kill_tree();
            return false;
        }
        out.append(chunk);
        return true;
    };
    const auto error = co_await read_stream(*child.out(), sink);
    if (error) child.kill_tree();  // the run fails: nothing may keep it waiting for the exit
    co_return error;
}

asio::awaitable<std::error_code> read_drained_stderr(ExtractorChild& child, std::string& err) {
    if (child.err() == nullptr) co_return std::error_code{};
    std::function<bool(std::string_view)> sink = [&](std::string_view chunk) {
        return keep_up_to(err, kExtractorStderrCap, chunk);
    };
    const auto error = co_await read_stream(*child.err(), sink);
    if (error) child.kill_tree();
    co_return error;
}

asio::awaitable<std::error_code> gather(ExtractorChild& child, Collected& got, std::size_t cap, bool& too_large) {
    // The three tasks run side by side, since reading one pipe to its end first could leave the
    // child stuck on the other. The && operator cancels the rest when one throws, but here errors
    // come back as values, so it waits for all three. That is why a reader that fails has to kill
    // the tree itself.
    auto [out_error, err_error, exit_error] =
        co_await (read_capped_stdout(child, got.out, cap, too_large) && read_drained_stderr(child, got.err) &&
                  child.exited());
    if (out_error) co_return out_error;
    if (err_error) co_return err_error;
    co_return exit_error;
}

}  // namespace

ExtractorChild::ExtractorChild(platform::Job job, const asio::any_io_executor& executor) : job_(std::move(job)) {
    // A negative descriptor leaves the pointer null, and the readers above treat that as a stream
    // that has already ended. Otherwise the Stream owns the descriptor and closes it.
    if (const int fd = job_.take_stdout(); fd >= 0) out_ = std::make_unique<Stream>(executor, fd);
    if (const int fd = job_.take_stderr(); fd >= 0) err_ = std::make_unique<Stream>(executor, fd);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, job_.pid(), 0));
    if (pidfd >= 0) pidfd_ = std::make_unique<Stream>(executor, pidfd);
}

ExtractorChild::~ExtractorChild() {
    // Readers first, then the group: nothing is left reading a pipe of a killed tree.
    out_.reset();
    err_.reset();
    pidfd_.reset();
}

tl::expected<std::unique_ptr<ExtractorChild>, DownloadError> ExtractorChild::adopt(platform::Job job,
                                                                                   const asio::any_io_executor& executor) {
    std::unique_ptr<ExtractorChild> child(new ExtractorChild(std::move(job), executor));
    // Without a pidfd the exit could not be awaited, so the child is given up here and `exited`
    // may rely on pidfd_ being set.
    if (!child->pidfd_) {
        const std::error_code error(errno, std::system_category());
        return tl::unexpected(download_error_from_io(error));
    }
    return child;
}

asio::awaitable<tl::expected<std::unique_ptr<ExtractorChild>, DownloadError>> ExtractorChild::start(
    const ExtractorCommand& command, ChildOptions options) {
    std::vector<std::string> arguments = command.common;
    // When the probe gives nothing, the unfiltered copy made above stays in use. The command's own
    // arguments follow the common ones in either case.
    if (auto help = co_await program_help(command.program, options)) arguments = usable_common_args(command.common, *help);
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    const auto executor = co_await asio::this_coro::executor;
    co_return spawn(executor, command.program, std::move(arguments), options);
}

asio::awaitable<std::error_code> ExtractorChild::exited() {
    std::error_code error;
    // A pidfd becomes readable when its process terminates. Waiting for that first keeps the
    // executor free, and the blocking job_.wait below then finds a leader that has already ended.
    co_await pidfd_->async_wait(Stream::wait_read, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return error;
    auto status = job_.wait(platform::Deadline::never());
    if (!status || !*status) co_return std::make_error_code(std::errc::io_error);
    co_return std::error_code{};
}

void ExtractorChild::end_tree() {
    job_.kill();
    (void)job_.wait(platform::Deadline::never());
}

asio::awaitable<std::error_code> read_stream(Stream& stream, std::function<bool(std::string_view)> sink) {
    std::array<char, 8192> buffer;
    for (;;) {
        std::error_code error;
        const std::size_t n =
            co_await stream.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
        // The bytes are handed over before the error is examined, so data is not lost if both
        // arrive together. The view points into `buffer`, which the next read overwrites; a sink
        // must copy what it wants to keep.
        if (n > 0 && !sink(std::string_view(buffer.data(), n))) co_return std::error_code{};
        if (error == asio::error::eof) co_return std::error_code{};
        if (error) co_return error;
    }
}

asio::awaitable<tl::expected<Collected, DownloadError>> collect(ExtractorChild& child, std::size_t stdout_cap,
                                                                std::optional<std::chrono::milliseconds> time_limit,
                                                                std::shared_ptr<CancelSignal> cancel) {
    Collected got;
    bool too_large = false;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // No limit is expressed as a year, so that the race below has the same three branches in both
    // cases.
    timer.expires_after(time_limit.value_or(std::chrono::hours(24 * 365)));
    auto raced = co_await (gather(child, got, stdout_cap, too_large) || cancel->wait() ||
                           timer.async_wait(asio::use_awaitable));
    // Comes before the outcome is examined, so no return below can leave the tree running. `got`
    // and `too_large` live in this frame and gather writes to them by reference; the race has
    // finished with all its branches by now.
    child.end_tree();
    switch (raced.index()) {
        case 1: co_return tl::unexpected(DownloadError::canceled());
        case 2: co_return tl::unexpected(DownloadError::network(std::string(kExtractorTooSlow)));
        default: break;
    }
    // The source's answer is unusable, not the disk: online calls say "unavailable", analyses an
    // unsupported source.
    if (too_large) co_return tl::unexpected(DownloadError::unsupported(std::string(kExtractorOutputTooLarge)));
    if (const auto error = std::get<0>(raced)) co_return tl::unexpected(download_error_from_io(error));
    got.status = child.status().value_or(platform::ExitStatus{});
    co_return got;
}

DownloadError failed_run_error(std::string_view stderr_bytes) {
    const auto lines = last_stderr_lines(stderr_bytes);
    return classify_extractor_error(lines);
}

}  // namespace kestova::download::detail
