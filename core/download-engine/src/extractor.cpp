/*
 * Builds the command lines for an external extractor program and runs it as a child process,
 * handing back its standard output. A verified program path and shared arguments are assembled
 * first. Separate builders supply the arguments for analysing a link, searching or resolving one
 * stream, and a filter drops shared options that the program's help text does not list. The run
 * itself is a coroutine with one deadline covering both start and output collection. Lookups for a
 * JavaScript runtime and for the media converter sit beside these, and the runtime lookup is
 * cached for the whole process.
 */
#include "kestova/download/extractor.hpp"

#include <cstdlib>
#include <system_error>

#include <sys/stat.h>

#include "extractor_child.hpp"
#include "kestova/common/text.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "kestova/download/online_streams.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::download {

namespace fs = std::filesystem;

namespace {

// Common arguments that older extractor releases refuse, with the count of values each takes.
struct OptionalOption {
    std::string_view name;
    // Number of arguments following the name that must be dropped with it; a wrong count would
    // leave a stray value behind or swallow the next option.
    std::size_t values;
};
constexpr OptionalOption kOptionalOptions[] = {{"--no-plugin-dirs", 0}, {"--js-runtimes", 1}};

bool is_option_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Whether `help` lists `option` as a whole word.
bool help_lists(std::string_view help, std::string_view option) {
    // The search resumes one character after a failed match, so a longer option that merely
    // contains the name does not hide a later exact one. For example, "--no-plugin-dirs-x" is
    // rejected because a '-' follows the match.
    for (std::size_t at = help.find(option); at != std::string_view::npos; at = help.find(option, at + 1)) {
        const std::size_t end = at + option.size();
        const bool starts = at == 0 || !is_option_char(help[at - 1]);
        const bool ends = end == help.size() || !is_option_char(help[end]);
        if (starts && ends) return true;
    }
    return false;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory or a dangling
// link does not.
bool names_regular_file(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<JsRuntime> find_js_runtime_in(std::string_view path_variable) {
    std::vector<fs::path> folders;
    // The bound is inclusive so that an empty last entry is still visited. For "/a:/b" the start
    // goes 0, 3, 6 and the loop ends, as 6 exceeds the size of 5.
    for (std::size_t start = 0; start <= path_variable.size();) {
        std::size_t end = path_variable.find(':', start);
        if (end == std::string_view::npos) end = path_variable.size();
        folders.emplace_back(std::string(path_variable.substr(start, end - start)));
        start = end + 1;
    }
    // Names form the outer loop, so deno in the last folder wins over node in the first; folder
    // order only decides between copies of the same program.
    for (std::string_view name : {"deno", "node"}) {
        const std::string file = executable_name(name);
        for (const auto& folder : folders) {
            const fs::path candidate = folder / file;
            // Empty or relative PATH entries give relative candidates, which are skipped so the
            // result cannot depend on the current directory.
            if (candidate.is_absolute() && names_regular_file(candidate)) return JsRuntime{std::string(name), candidate};
        }
    }
    return std::nullopt;
}

const std::optional<JsRuntime>& find_js_runtime() {
    // Searched once, on first use, so later changes to PATH go unnoticed. The object is
    // deliberately never deleted, which keeps the returned reference valid even during static
    // destruction at exit.
    static const auto* runtime = new std::optional<JsRuntime>([]() -> std::optional<JsRuntime> {
        const char* path = std::getenv("PATH");
        if (path == nullptr) return std::nullopt;
        return find_js_runtime_in(path);
    }());
    return *runtime;
}

// Each option and its value must stay adjacent, because usable_common_args removes values by
// position. "--js-runtimes" may appear twice, once for the runtime found on PATH and once for the
// pinned component.
std::vector<std::string> extractor_common_args(const ComponentRoots& roots) {
    std::vector<std::string> args = {"--ignore-config", "--no-plugin-dirs", "--no-playlist", "--no-color",
                                     "--no-mtime",      "--encoding",       "utf-8",         "--cache-dir",
                                     (roots.main / "cache").string()};
    if (const auto& runtime = find_js_runtime()) {
        args.push_back("--js-runtimes");
        args.push_back(runtime->name + ":" + runtime->program.string());
    }
    if (const auto* quickjs = pinned_component(ComponentKind::javascript_runtime)) {
        if (auto program = find_component_executable(roots, *quickjs)) {
            args.push_back("--js-runtimes");
            args.push_back("quickjs:" + program->string());
        }
    }
    for (const char* arg : {"--socket-timeout", "20", "--retries", "3", "--fragment-retries", "3"}) {
        args.emplace_back(arg);
    }
    return args;
}

tl::expected<ExtractorCommand, DownloadError> extractor_command(const ComponentRoots& roots) {
    auto program = verified_extractor(roots);
    if (!program) return tl::unexpected(DownloadError::unsupported(std::string(kExtractorNotInstalled)));
    return ExtractorCommand{std::move(*program), extractor_common_args(roots), {}};
}

bool is_extractor_installed(const ComponentRoots& roots) { return verified_extractor(roots).has_value(); }

std::optional<fs::path> verified_ffmpeg(const ComponentRoots& roots) {
    const auto* record = pinned_component(ComponentKind::media_converter);
    if (record == nullptr) return std::nullopt;
    auto ffmpeg = component_program(roots, *record);
    // ffprobe must be present as well, although only the ffmpeg path is returned; a lone ffmpeg
    // counts as not installed.
    if (!ffmpeg || !component_program(roots, *record, executable_name("ffprobe"))) return std::nullopt;
    return *ffmpeg;
}

bool has_ffmpeg(const ComponentRoots& roots) { return verified_ffmpeg(roots).has_value(); }

std::vector<std::string> usable_common_args(const std::vector<std::string>& common, std::string_view help) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < common.size(); ++i) {
        std::size_t skip = 0;
        bool refused = false;
        for (const auto& option : kOptionalOptions) {
            if (common[i] == option.name && !help_lists(help, option.name)) {
                refused = true;
                skip = option.values;
            }
        }
        if (refused) {
            // Skips the refused option's values, and the loop's own increment then passes the
            // name. With "--js-runtimes", "deno:/x", "--retries", i goes from 0 to 1 and then to
            // 2, so "--retries" is looked at next.
            i += skip;
            continue;
        }
        kept.push_back(common[i]);
    }
    return kept;
}

std::vector<std::string> analysis_args(std::string_view link, bool playlist) {
    std::vector<std::string> args;
    if (playlist) args.emplace_back("--yes-playlist");
    // The closing "--" ends option parsing, so a link that begins with a dash is still read as a
    // link. It must stay directly before the link.
    for (const char* arg : {"--flat-playlist", "--playlist-items", "1-201", "--dump-single-json", "--no-warnings", "--"}) {
        args.emplace_back(arg);
    }
    args.emplace_back(link);
    return args;
}

std::optional<std::vector<std::string>> search_args(std::string_view text, uint32_t count) {
    std::string words;
    std::string word;
    // Closes the current word and joins it with a single space. Empty words are ignored, so runs
    // of blanks or control characters collapse: " a\t\nb " becomes "a b".
    auto end_word = [&] {
        if (word.empty()) return;
        if (!words.empty()) words.push_back(' ');
        words += word;
        word.clear();
    };
    // There is no increment here because next_scalar moves i past the character it decodes.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text::next_scalar(text, i);
        if (text::is_control(c) || text::is_white_space(c)) {
            end_word();
        } else {
            text::append_utf8(word, c);
        }
    }
    end_word();
    // Cutting at 200 scalars can leave a space at the end, hence the trim after the cut.
    const std::string query(text::trim_white(text::first_scalars(words, 200)));
    if (query.empty()) return std::nullopt;
    // A count of 0 becomes 1 and a count of 99 becomes 30.
    const uint32_t n = std::clamp<uint32_t>(count, 1, 30);
    const std::string prefix = video_site_hosts().search_prefix;
    if (!prefix.empty()) {
        // A site moved elsewhere (tests on loopback): its search page, the words form-encoded.
        const std::pair<std::string_view, std::string_view> words_pair{"search_query", query};
        return std::vector<std::string>{"--flat-playlist", "--playlist-items", "1-" + std::to_string(n),
                                        "--dump-single-json", "--no-warnings", "--",
                                        prefix + form_encoded(std::span(&words_pair, 1))};
    }
    // Here the count travels inside the search term, such as "ytsearch5:a b", so no item range is
    // needed as it is for a search page.
    return std::vector<std::string>{"--flat-playlist", "--dump-single-json", "--no-warnings", "--",
                                    "ytsearch" + std::to_string(n) + ":" + query};
}

std::vector<std::string> resolution_args(std::string_view watch_url) {
    // Prefers an audio-only m4a stream and falls back to the best audio-only stream of another
    // type.
    return {"-f", "bestaudio[ext=m4a]/bestaudio", "--dump-single-json", "--no-warnings", "--", std::string(watch_url)};
}

// Returns the lines newest first, at most kTailLines of them: "a\r\nb\n" gives "b", then "a". Only
// one final newline is dropped, so further blank lines at the end are kept and use up the
// allowance.
std::vector<std::string> last_stderr_lines(std::string_view stderr_bytes) {
    const std::string text = platform::decode_utf8_lossy(stderr_bytes);
    std::string_view rest = text;
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    while (lines.size() < platform::kTailLines) {
        const std::size_t lf = rest.rfind('\n');
        std::string_view line = lf == std::string_view::npos ? rest : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        rest = rest.substr(0, lf);
    }
    return lines;
}

asio::awaitable<tl::expected<std::string, DownloadError>> run_extractor(ExtractorCommand command,
                                                                      std::chrono::milliseconds time_limit,
                                                                      std::shared_ptr<CancelSignal> cancel) {
    // The probe before the start counts against the run's limit.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    detail::ChildOptions options;
    options.cancel = cancel;
    options.deadline = deadline;
    auto child = co_await detail::ExtractorChild::start(command, options);
    if (!child) co_return tl::unexpected(std::move(child.error()));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Starting the child may use up the whole limit, which would make the remainder negative; it
    // is raised to zero. With a limit of 30 s and a start that took 4 s, 26 s remain for
    // collecting.
    const std::optional<std::chrono::milliseconds> limit = std::max(left, std::chrono::milliseconds::zero());
    auto got = co_await detail::collect(**child, kExtractorStdoutCap, limit, cancel);
    if (!got) co_return tl::unexpected(std::move(got.error()));
    // The exit status is examined only after collection succeeded, so a collection error is
    // reported as itself, while an unsuccessful exit is explained from the child's error output.
    if (!got->status.success()) co_return tl::unexpected(detail::failed_run_error(got->err));
    co_return std::move(got->out);
}

}  // namespace kestova::download
