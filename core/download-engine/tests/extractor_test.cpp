/*
 * Tests the extractor from its argument lists up to whole runs of a child process. The plain tests
 * call the functions that build or filter arguments and split standard error. The fixture tests
 * install a shell script as the extractor, build a command from the component roots and run it to
 * its end, then look at the answer, the error or the processes left behind. The program must be
 * installed before extractor_command is called, because that call refuses a missing or altered
 * copy.
 */
#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "fake_extractor.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/online_streams.hpp"
#include "run_coroutine.hpp"

using namespace kestova::download;
using namespace kestova::testing;
using namespace std::chrono_literals;

namespace kestova::download {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of DownloadError. It makes failed comparisons show the error's text.
void PrintTo(const DownloadError& e, std::ostream* os) { *os << e.text(); }
}  // namespace kestova::download

namespace {

using Args = std::vector<std::string>;

class ExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_folder("kv-extractor");
        ASSERT_FALSE(root_.empty());
        roots_.main = root_ / "components";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Installs the script, builds the command, replaces its arguments with the caller's and blocks
    // until the run has ended. An error from building the command is returned like one from the
    // run. The default signal is created anew for each call, so one test cannot cancel another.
    // dir_ keeps the install folder for reading afterwards what the script left there.
    tl::expected<std::string, DownloadError> run(const std::string& script, Args args = {},
                                                 std::chrono::milliseconds limit = 30s,
                                                 std::shared_ptr<CancelSignal> cancel = CancelSignal::create()) {
        dir_ = install_fake_extractor(roots_.main, script);
        auto command = extractor_command(roots_);
        if (!command) return tl::unexpected(command.error());
        command->arguments = std::move(args);
        return run_coroutine(run_extractor(std::move(*command), limit, std::move(cancel)));
    }

    fs::path root_, dir_;
    ComponentRoots roots_;
};

TEST(ExtractorArguments, JavaScriptRuntimeComesFromAbsolutePathFoldersDenoFirst) {
    const fs::path root = make_temp_folder("kv-js");
    ASSERT_FALSE(root.empty());
    for (const char* dir : {"early", "late", "rel"}) fs::create_directories(root / dir);
    write_text(root / "early" / "node", "");
    write_text(root / "late" / "deno", "");
    fs::create_directories(root / "late" / "node");  // a folder never counts
    const std::string early = (root / "early").string(), late = (root / "late").string();

    // The kind of runtime ranks above the order of folders: deno in the second folder beats node
    // in the first.
    EXPECT_EQ(find_js_runtime_in(early + ":" + late), (JsRuntime{"deno", root / "late" / "deno"}));
    EXPECT_EQ(find_js_runtime_in(early), (JsRuntime{"node", root / "early" / "node"}));
    write_text(root / "rel" / "deno", "");
    // Splitting at the colons gives "rel", an empty entry and the early folder; only the last one
    // supplies a runtime.
    EXPECT_EQ(find_js_runtime_in("rel::" + early), (JsRuntime{"node", root / "early" / "node"}));
    EXPECT_EQ(find_js_runtime_in("rel:"), std::nullopt);
    fs::remove_all(root);
}

TEST(ExtractorArguments, CommonArgumentsTheProgramRefusesAreLeftOutWithTheirValues) {
    const Args common = {"--ignore-config", "--no-plugin-dirs", "--cache-dir", "/c", "--js-runtimes",
                         "node:/usr/bin/node", "--js-runtimes", "quickjs:/q", "--retries", "3"};
    EXPECT_EQ(usable_common_args(common, "  --no-plugin-dirs  Do not load\n  --js-runtimes RUNTIME"), common);
    // The help text must name an option as a whole word: "--no-plugin-dirs-x" and
    // "--js-runtimes-list" do not count. Both "--js-runtimes" pairs go together with their values,
    // since a value left behind would be read as an argument of its own. "--cache-dir" and
    // "--retries" stay although this help does not mention them.
    EXPECT_EQ(usable_common_args(common, "  --no-plugin-dirs-x\n  --plugin-dirs  --js-runtimes-list"),
              (Args{"--ignore-config", "--cache-dir", "/c", "--retries", "3"}));
}

TEST(ExtractorArguments, CollectingRunsPutUserTextAfterTheEndOfOptions) {
    // The text starts with a dash and holds a space, yet stays one argument; behind "--" it cannot
    // be read as an option.
    EXPECT_EQ(analysis_args("-x https://a.example/", true),
              (Args{"--yes-playlist", "--flat-playlist", "--playlist-items", "1-201", "--dump-single-json",
                    "--no-warnings", "--", "-x https://a.example/"}));
    EXPECT_EQ(analysis_args("u", false).front(), "--flat-playlist");
    EXPECT_EQ(resolution_args("https://w.example/watch?v=1"),
              (Args{"-f", "bestaudio[ext=m4a]/bestaudio", "--dump-single-json", "--no-warnings", "--",
                    "https://w.example/watch?v=1"}));

    // Control characters become spaces and the ends are trimmed, U+0085 (bytes C2 85) included;
    // text with nothing else in it gives no arguments at all. The count is held between 1 and 30,
    // so 0 becomes 1 and 50 becomes 30, and the term is cut to 200 characters.
    const struct {
        std::string text;
        uint32_t count;
        std::optional<std::string> term;
    } cases[] = {
        {"  late\tnight\x01jazz \xc2\x85 ", 0, "ytsearch1:late night jazz"},
        {"-v --exec rm", 50, "ytsearch30:-v --exec rm"},
        {"\x01\x1f\x7f", 5, std::nullopt},
        {std::string(300, 'a'), 30, "ytsearch30:" + std::string(200, 'a')},
    };
    for (const auto& c : cases) {
        const auto args = search_args(c.text, c.count);
        if (!c.term) {
            EXPECT_FALSE(args) << c.text;
            continue;
        }
        ASSERT_TRUE(args) << c.text;
        EXPECT_EQ(*args, (Args{"--flat-playlist", "--dump-single-json", "--no-warnings", "--", *c.term}));
    }
    // A site moved to loopback is searched on its own page, never through the built-in keyword.
    const auto saved = video_site_hosts();
    auto moved = saved;
    moved.search_prefix = "http://127.0.0.1:9/results?";
    set_video_site_hosts(moved);
    // Without the keyword the count has to travel as an option, so 5 becomes "--playlist-items
    // 1-5", and the term is encoded for a query: space as "+", slash as "%2F".
    const auto args = search_args("late night/jazz", 5);
    // The hosts are shared by the whole process. They are restored before the fatal check, which
    // would otherwise leave the test with the moved site still set.
    set_video_site_hosts(saved);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (Args{"--flat-playlist", "--playlist-items", "1-5", "--dump-single-json", "--no-warnings", "--",
                           "http://127.0.0.1:9/results?search_query=late+night%2Fjazz"}));
}

TEST(ExtractorArguments, StandardErrorLinesNewestFirst) {
    EXPECT_EQ(last_stderr_lines("a\r\nb\n\nc\n"), (Args{"c", "", "b", "a"}));
    EXPECT_EQ(last_stderr_lines(""), Args{});
    std::string many;
    for (int i = 1; i <= 45; ++i) many += std::to_string(i) + "\n";
    const auto lines = last_stderr_lines(many);
    // Of 45 lines the last 30 are kept, which are 45 down to 16.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front(), "45");
    EXPECT_EQ(lines.back(), "16");
}

TEST_F(ExtractorTest, CommandCarriesTheCommonArgumentsTheProgramKnowsThenTheCallersAsGiven) {
    // The caller's own "--js-runtimes" follows "--" and must arrive untouched: the filter works on
    // the common arguments, not on these.
    const auto answer = run("echo '{\"id\":1}'\n", {"--dump-single-json", "--", "--js-runtimes"});
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(*answer, "{\"id\":1}\n");
    const auto args = lines_of(read_text(dir_ / "args"));
    const Args expected = {"--ignore-config", "--no-plugin-dirs", "--no-playlist", "--no-color", "--no-mtime",
                           "--encoding", "utf-8", "--cache-dir", (roots_.main / "cache").string(),
                           "--socket-timeout", "20", "--retries", "3", "--fragment-retries", "3",
                           "--dump-single-json", "--", "--js-runtimes"};
    EXPECT_EQ(args, expected);
}

TEST_F(ExtractorTest, ACopyThatFailsItsDigestCheckIsNotInstalled) {
    install_fake_extractor(roots_.main, "exit 0\n");
    EXPECT_TRUE(is_extractor_installed(roots_));
    const auto program = locate_extractor(roots_);
    ASSERT_TRUE(program);
    // The added line is a shell comment, so the program would behave as before and only the digest
    // can show the change. The temporary stream closes at the end of this statement, which puts
    // the bytes in the file before the next check.
    std::ofstream(*program, std::ios::app) << "# changed\n";
    EXPECT_FALSE(is_extractor_installed(roots_));
    EXPECT_EQ(extractor_command(roots_).error(), DownloadError::unsupported(std::string(kExtractorNotInstalled)));
}

TEST_F(ExtractorTest, FailedRunIsClassifiedFromItsLastErrorLine) {
    // The script prints a newer line after the error, and the marked line must still win. The
    // partial standard output is dropped because the exit code is not zero.
    const auto answer = run("echo partial; echo 'WARNING: slow' >&2; echo 'ERROR: HTTP Error 404: Not Found' >&2; "
                            "echo 'after' >&2; exit 1\n");
    EXPECT_EQ(answer.error(), DownloadError::http(404));
}

// The "--help" probe before a run obeys the run's cancellation and counts against its limit; a
// probe that failed is not made again for the same program.
TEST_F(ExtractorTest, TheHelpProbeObeysTheCallerAndAFailedOneIsNotRepeated) {
    const std::string slow_help = "#!/bin/sh\nif [ \"$1\" = --help ]; then exec sleep 60; fi\necho '[]'\n";
    dir_ = install_whole_fake_extractor(roots_.main, slow_help);
    auto command = extractor_command(roots_);
    ASSERT_TRUE(command);
    const auto started = std::chrono::steady_clock::now();
    auto slow = run_coroutine(run_extractor(*command, 500ms, CancelSignal::create()));
    EXPECT_EQ(slow.error(), DownloadError::network(std::string(kExtractorTooSlow)));
    auto cancel = CancelSignal::create();
    std::thread pause([cancel] {
        std::this_thread::sleep_for(200ms);
        cancel->set();
    });
    // The help branch sleeps for 60 seconds, so a canceled result shows that this run probed
    // again: a probe cut short by the time limit is not remembered as failed.
    auto canceled = run_coroutine(run_extractor(*command, 30s, cancel));
    pause.join();
    EXPECT_EQ(canceled.error(), DownloadError::canceled());
    // Finishing both runs within 20 seconds rules out waiting for the sleep or for the second
    // run's limit of 30.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);

    const fs::path probes = root_ / "probes";
    const std::string failing_help = "#!/bin/sh\nif [ \"$1\" = --help ]; then echo x >> '" + probes.string() +
                                     "'; exit 1; fi\necho '[]'\n";
    install_whole_fake_extractor(roots_.main, failing_help);
    auto failing = extractor_command(roots_);
    ASSERT_TRUE(failing);
    // A failed probe does not fail the run, so both runs answer. The script adds one "x" per
    // probe, and a single line in the file shows that the second run made none.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(run_coroutine(run_extractor(*failing, 30s, CancelSignal::create())), "[]\n");
    EXPECT_EQ(read_text(probes), "x\n");
}

TEST_F(ExtractorTest, EndlessOutputEndsTheTreeAtTheCap) {
    const auto answer = run("exec cat /dev/zero\n");
    EXPECT_EQ(answer.error(), DownloadError::unsupported(std::string(kExtractorOutputTooLarge)));
}

TEST_F(ExtractorTest, StandardErrorPastItsCapIsDrainedSoTheRunEnds) {
    // If reading stopped at the cap, the pipe would fill, the script would block while writing and
    // the answer after it would not be printed.
    const auto answer = run("head -c 1000000 /dev/zero | tr '\\0' e >&2; echo '[]'\n");
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(*answer, "[]\n");
}

TEST_F(ExtractorTest, TimeLimitEndsAHangAndEveryProcessItStarted) {
    const fs::path pid_file = root_ / "sleep.pid";
    const std::string grandchild = "sleep 1000 & echo $! > " + pid_file.string() + "\n";
    const struct {
        std::string name;
        // In the second case the shell sends its own outputs to /dev/null and goes on waiting,
        // while the sleep started earlier still holds the pipes. The limit has to end both
        // processes either way.
        std::string tail;  // after the grandchild started
    } cases[] = {
        {"silent hang", "wait\n"},
        {"outputs closed, no exit", "exec >/dev/null 2>&1; wait\n"},
    };
    for (const auto& c : cases) {
        // Without this, the second case could read the process number left by the first.
        fs::remove(pid_file);
        const auto answer = run(grandchild + c.tail, {}, 300ms);
        EXPECT_EQ(answer.error(), DownloadError::network(std::string(kExtractorTooSlow))) << c.name;
        const pid_t sleeper = wait_for_pid_file(pid_file);
        ASSERT_GT(sleeper, 0) << c.name;
        EXPECT_TRUE(process_gone(sleeper)) << c.name;
    }
}

TEST_F(ExtractorTest, CancelEndsTheRunWhileItWaits) {
    const fs::path pid_file = root_ / "sleep.pid";
    auto cancel = CancelSignal::create();
    // Waiting for the process number makes the cancellation arrive while the script is running,
    // not during installation or the help probe.
    std::thread canceller([&] {
        if (wait_for_pid_file(pid_file) > 0) cancel->set();
    });
    const auto answer = run("sleep 1000 & echo $! > " + pid_file.string() + "\nexec >/dev/null 2>&1; wait\n", {}, 60s,
                            cancel);
    // The thread uses locals by reference and must be joined before they go; destroying a joinable
    // std::thread would also end the whole program.
    canceller.join();
    EXPECT_EQ(answer.error(), DownloadError::canceled());
    EXPECT_TRUE(process_gone(wait_for_pid_file(pid_file)));
}

TEST_F(ExtractorTest, AGrandchildHoldingThePipesDoesNotOutliveTheAnswer) {
    const fs::path pid_file = root_ / "sleep.pid";
    // The script exits after its answer, but the sleep inherited its output pipes. Waiting for
    // them to close would last until the 30-second limit, so the run has to take the answer and
    // end what is left.
    const auto answer = run("sleep 1000 & echo $! > " + pid_file.string() + "\necho '{}'\n");
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(*answer, "{}\n");
    EXPECT_TRUE(process_gone(wait_for_pid_file(pid_file)));
}

}  // namespace
