/*
 * Runs the extractor updater end to end against a local HTTP server that plays the code host, with
 * real gnupg signatures and shell scripts in place of the extractor. A test builds a signed
 * release, may damage it, publishes it to the server's handler and then runs an update. It judges
 * the outcome by the result, the files under a private root folder, the settings stored and the
 * number of requests seen. The release and the stored settings are shared with callbacks, so a
 * mutex guards them. The last two tests check the checksum list parser and the writing of the
 * active record on their own.
 */
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "kestova/download/components.hpp"
#include "kestova/download/extractor_update.hpp"
#include "kestova/platform/process.hpp"
#include "run_coroutine.hpp"
#include "test_signers.hpp"
#include "tool_transfer.hpp"

namespace kestova::download {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of DownloadError; a failed comparison then shows the error's text.
void PrintTo(const DownloadError& e, std::ostream* os) { *os << e.text(); }
}  // namespace kestova::download

using namespace kestova::download;
using namespace kestova::testing;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF and other bytes as they are, which the digest comparisons need. A file
// that can't be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, and a
// caller can run, sign or hash it straight away. Existing content is replaced.
void write_file(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string sha256_of(std::string_view bytes) {
    detail::Sha256 h;
    h.update(bytes);
    return h.hex();
}

fs::path make_temp_dir(const char* stem) {
    // mkdtemp writes the chosen name over the six X characters, so the template must be a writable
    // string of the caller's own and not a literal.
    std::string tmpl = std::string("/tmp/") + stem + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void run_gpg(const fs::path& home, std::vector<std::string> args) {
    kestova::platform::ProcessSpec spec;
    spec.program = "/usr/bin/gpg";
    // Batch mode and loopback pinentry keep gpg from waiting for somebody at a terminal. The
    // caller's arguments are appended, since gpg wants its options before the command's file
    // names.
    spec.arguments = {"--batch", "--homedir", home.string(), "--pinentry-mode", "loopback", "--passphrase", ""};
    spec.arguments.insert(spec.arguments.end(), args.begin(), args.end());
    spec.stderr_mode = kestova::platform::Stdio::pipe;
    auto done = kestova::platform::run_to_completion(spec, 1 << 20, kestova::platform::Deadline::after(std::chrono::seconds(60)),
                                                     std::chrono::seconds(60));
    // Both a run that gave no result and one with a failing exit status end in an exception, so
    // sign() never goes on to read a signature that was not made.
    if (!done || !done->status.success()) throw std::runtime_error("gpg failed");
}

// A detached signature over `data` by the secret key in `secret_file`, made by gnupg in a
// key ring of its own. Signatures are kept per key and data for the run of the program.
std::string sign(std::string_view data, const char* secret_file) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> made;
    // The lock is held while gpg runs too, so two callers asking for the same signature can't both
    // make it.
    std::lock_guard lock(mutex);
    auto key = std::make_pair(std::string(secret_file), std::string(data));
    // The rejection test builds the same good release for each of its cases; gpg signs that list
    // once and later cases take the signature from here.
    if (auto it = made.find(key); it != made.end()) return it->second;
    const fs::path home = make_temp_dir("kv-gpg");
    write_file(home / "data", data);
    run_gpg(home, {"--import", secret_file});
    run_gpg(home, {"--detach-sign", "--output", (home / "data.sig").string(), (home / "data").string()});
    std::string signature = read_file(home / "data.sig");
    // gpg starts an agent that outlives it and keeps its sockets in this home folder. It is told
    // to stop before the folder is removed, or it would be left running without its home.
    kestova::platform::ProcessSpec kill{"/usr/bin/gpgconf", {"--homedir", home.string(), "--kill", "gpg-agent"}};
    (void)kestova::platform::run_to_completion(kill, 1 << 16, kestova::platform::Deadline::after(std::chrono::seconds(30)),
                                               std::chrono::seconds(30));
    // The agent may still be removing its sockets: remove until nothing is left.
    for (std::error_code ec; fs::exists(home);) fs::remove_all(home, ec);
    made.emplace(std::move(key), signature);
    return signature;
}

// The text becomes the format string of the shell's printf, so a backslash escape in it is carried
// out by the script: "\\r\\n" in C++ source reaches the script as \r\n and is printed as CR LF. A
// single quote or a percent sign would change the script's meaning.
std::string program_printing(std::string_view text) {
    return "#!/bin/sh\nprintf '" + std::string(text) + "'\n";
}

// What the fake code host serves for its latest release.
struct Release {
    std::string tag;
    std::string answer;
    std::string list;
    std::string signature;
    std::string program;
    // Lets a case fail the checksum list alone with a status such as 404, while the body is still
    // there.
    int list_status = 200;
};

class ExtractorUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir("kv-update");
        server_.set_handler([this](const SeenRequest& r) {
            // publish() replaces the release while the server is already answering, so the handler
            // reads it under the same mutex.
            std::lock_guard lock(mutex_);
            // Built anew for each request, so the download paths follow the tag of the release
            // published last. A request for another tag gets 404.
            const std::string base = "/yt-dlp/yt-dlp/releases/download/" + release_.tag;
            ScriptedReply reply;
            if (r.target == "/repos/yt-dlp/yt-dlp/releases/latest") reply.body = release_.answer;
            else if (r.target == base + "/SHA2-256SUMS") reply = {release_.list_status, {}, release_.list};
            else if (r.target == base + "/SHA2-256SUMS.sig") reply.body = release_.signature;
            else if (r.target == base + "/yt-dlp_linux" && !release_.program.empty()) reply.body = release_.program;
            else reply.status = 404;
            return reply;
        });
    }
    void TearDown() override {
        // Joining the pool first lets blocking work handed to it finish before the folder it may
        // be using is removed.
        pool_.join();
        fs::remove_all(root_);
    }

    // A release whose list names `program` for this platform, signed by the test signer.
    Release release(const std::string& tag, std::string program) {
        Release r;
        r.tag = tag;
        r.answer = R"({"url":"x","tag_name":")" + tag + R"(","assets":[{"name":"yt-dlp_linux"}]})";
        r.program = std::move(program);
        // The list starts with a line for another platform, so an updater that simply took the
        // first digest would fail the comparison with the program.
        r.list = sha256_of("windows build") + "  yt-dlp.exe\n" + sha256_of(r.program) + "  yt-dlp_linux\n";
        // The signature covers the list as it is now. A later change to the list breaks the
        // signature, and a later change to the program breaks the digest instead; the rejection
        // cases rely on that difference.
        r.signature = sign(r.list, kTestSignerSecret);
        return r;
    }
    void publish(Release r) {
        std::lock_guard lock(mutex_);
        release_ = std::move(r);
    }

    ExtractorUpdateOptions options() {
        ExtractorUpdateOptions o;
        o.client = HttpClient::create();
        o.main_root = root_;
        o.blocking = pool_.get_executor();
        // Release answer and downloads come from the same local server, so the handler tells them
        // apart by path alone.
        o.api_base = server_.base();
        o.download_base = server_.base();
        // Belongs to the secret key that release() signs with, so an unchanged release passes the
        // signature check.
        o.signer = {kTestSignerKey, kTestSignerFingerprint};
        o.store_setting = [this](std::string_view key, const std::string& value) {
            std::lock_guard lock(mutex_);
            stored_.emplace_back(std::string(key), value);
        };
        return o;
    }
    // Builds a new updater for each call, so two calls in a test are linked by the files under the
    // root folder and not by a shared object.
    tl::expected<ExtractorUpdate, DownloadError> update(ExtractorUpdateOptions o) {
        ExtractorUpdater updater(std::move(o));
        return run_coroutine(updater.update());
    }
    tl::expected<ExtractorUpdate, DownloadError> update() { return update(options()); }

    std::vector<std::pair<std::string, std::string>> stored() {
        std::lock_guard lock(mutex_);
        return stored_;
    }
    // The folder name comes from the program's content, not its version: two programs that both
    // claim 2026.09.01 but differ in one byte get different folders.
    fs::path version_folder(std::string_view program) const {
        return root_ / "yt-dlp" / digest_prefix16(sha256_of(program));
    }
    fs::path active_json() const { return root_ / "yt-dlp" / "active.json"; }

    fs::path root_;
    asio::thread_pool pool_{2};
    std::mutex mutex_;
    Release release_;
    std::vector<std::pair<std::string, std::string>> stored_;
    // Declared last and therefore destroyed first, while the mutex and the release its handler
    // reads still exist. Until SetUp() installs that handler, it answers 404 to everything.
    HttpTestServer server_{[](const SeenRequest&) { return ScriptedReply{404}; }};
};

TEST_F(ExtractorUpdateTest, InstallsASignedNewerReleaseAndMakesItActive) {
    const std::string program = program_printing("2026.09.01\\r\\n");  // trimmed before the comparison
    publish(release("2026.09.01", program));
    auto result = update();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(*result, (ExtractorUpdate{true, "2026.09.01"}));

    const fs::path installed = version_folder(program) / executable_name("yt-dlp");
    EXPECT_EQ(read_file(installed), program);
    // The mask leaves the permission bits alone; 0755 means the owner can write the program and
    // everyone can run it.
    EXPECT_EQ(fs::status(installed).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(read_file(active_json()), encode_active_extractor({"2026.09.01", sha256_of(program)}));
    EXPECT_EQ(locate_extractor({root_, std::nullopt}), installed);
    EXPECT_EQ(verified_extractor({root_, std::nullopt}), installed);
    // The download is staged in a hidden folder named after the same digest prefix, which must be
    // gone once the program is in its final folder.
    EXPECT_FALSE(fs::exists(root_ / "yt-dlp" / ("." + digest_prefix16(sha256_of(program)) + ".part")));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].first, "ytdlp_checked_at");
    // The value is a time in milliseconds since 1970. The same time in seconds would be a thousand
    // times smaller and fail this bound.
    EXPECT_GT(std::stoll(stored()[0].second), 1700000000000LL);

    const auto requests = server_.requests();
    // One request for each thing the handler serves: release answer, checksum list, signature and
    // program.
    ASSERT_EQ(requests.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(requests[i].header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(requests[0].header("User-Agent"), app_user_agent());

    // The version in use is now the active one: an older tag, still newer than the pinned
    // version, is not taken, and nothing but the release answer is asked for.
    publish(release("2026.08.30", program_printing("2026.08.30")));
    auto again = update();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (ExtractorUpdate{false, "2026.09.01"}));
    // Four requests from the first update plus one for the new release answer.
    EXPECT_EQ(server_.requests().size(), 5u);
    // A check that finds nothing newer still stores its time, so the count goes from one to two.
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(ExtractorUpdateTest, AReleaseNoNewerThanTheVersionInUseChangesNothing) {
    // Nothing is installed in the new root yet, so this is the pinned version. Publishing exactly
    // that version tests the boundary: equal does not count as newer.
    const std::string current = current_extractor_version(root_);
    publish(release(current, program_printing(current)));
    auto result = update();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (ExtractorUpdate{false, current}));
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_FALSE(fs::exists(root_ / "yt-dlp"));
}

// Without a key (or its fingerprint) no release could ever be taken: the update says so at once
// and asks the code host nothing.
TEST_F(ExtractorUpdateTest, ABuildWithoutASignerKeyHasNoUpdatesAndAsksNothing) {
    publish(release("2026.09.01", program_printing("2026.09.01")));
    for (const SignerKey keyless : {SignerKey{"", ""}, SignerKey{"", kTestSignerFingerprint}, SignerKey{kTestSignerKey, ""}}) {
        auto o = options();
        o.signer = keyless;
        auto result = update(std::move(o));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), DownloadError::unsupported("updates are not available in this build"));
    }
    EXPECT_TRUE(server_.requests().empty());
    // An update refused before it asks anything stores no check time either.
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(fs::exists(root_ / "yt-dlp"));
}

TEST_F(ExtractorUpdateTest, RejectsEveryReleaseThatFailsACheck) {
    const std::string good = program_printing("2026.09.01");
    const auto reason = [](std::string x) { return DownloadError::unsupported("the yt-dlp update was rejected: " + x); };
    // Every case starts from a good release and options, and `change` spoils them. Checks run one
    // after another, so a case aimed at a later check must still pass the earlier ones; that is
    // why some changes sign the list again or rebuild the whole release.
    struct Case {
        const char* what;
        std::function<void(Release&, ExtractorUpdateOptions&)> change;
        DownloadError error;
    } cases[] = {
        {"signed by another valid key", [](Release& r, auto&) { r.signature = sign(r.list, kOtherSignerSecret); },
         reason("bad signature")},
        {"list changed after signing", [](Release& r, auto&) { r.list += "\n"; }, reason("bad signature")},
        {"built-in key is not the pinned one",
         [](Release&, ExtractorUpdateOptions& o) { o.signer = {kTestSignerKey, kOtherSignerFingerprint}; },
         reason("unexpected signing key")},
        {"signature is not OpenPGP", [](Release& r, auto&) { r.signature = "not a signature"; },
         reason("signature unreadable")},
        {"no line for this platform's program",
         [](Release& r, auto&) {
             // Two near misses, a longer name and the same name in capitals, show that the name
             // has to match exactly. The digest is right in both lines, so the name is the sole
             // reason for rejection.
             r.list = sha256_of(r.program) + "  yt-dlp_linux.zip\n" + sha256_of(r.program) + "  YT-DLP_LINUX\n";
             // Without a new signature the changed list would already be rejected as badly signed,
             // and the search for the line would not be reached.
             r.signature = sign(r.list, kTestSignerSecret);
         },
         reason("the release has no Windows executable")},
        {"program is not the signed one", [](Release& r, auto&) { r.program += "\n"; },
         reason("the executable does not match the signed digest")},
        {"program answers another text",
         [&](Release& r, auto&) { r = release("2026.09.01", program_printing("yt-dlp 2026.09.01")); },
         reason("the new version did not start correctly")},
        {"program fails", [&](Release& r, auto&) { r = release("2026.09.01", "#!/bin/sh\necho 2026.09.01\nexit 1\n"); },
         reason("the new version did not start correctly")},
        {"signature past its cap", [](Release& r, auto&) { r.signature = std::string(kSignatureCap + 1, 'x'); },
         DownloadError::unsupported("the yt-dlp release file is too large")},
        {"release answer is not JSON", [](Release& r, auto&) { r.answer = "<html>"; },
         DownloadError::unsupported("unexpected answer from GitHub")},
        {"tag is not a version", [](Release& r, auto&) { r.answer = R"({"tag_name":"nightly"})"; },
         DownloadError::unsupported("the yt-dlp release name is not a version")},
        {"checksum list missing", [](Release& r, auto&) { r.list_status = 404; }, DownloadError::http(404)},
        {"program missing", [](Release& r, auto&) { r.program.clear(); }, DownloadError::http(404)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Release r = release("2026.09.01", good);
        auto o = options();
        // Runs after the options are made and before the release is published, because a case may
        // alter either of them.
        c.change(r, o);
        publish(r);
        auto result = update(std::move(o));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_FALSE(fs::exists(active_json()));
        // A failed update does not count as a check, unlike one that finds nothing newer.
        EXPECT_TRUE(stored().empty());
        EXPECT_EQ(current_extractor_version(root_), pinned_extractor_version());
        // No part folder (an unverified program) is left behind, whatever the failure.
        std::error_code ec;
        // Cases that fail early may never create this folder. With the error code overload a
        // missing folder gives an empty range instead of an exception.
        for (const auto& e : fs::directory_iterator(root_ / "yt-dlp", ec))
            EXPECT_FALSE(e.path().extension() == ".part") << e.path();
    }
}

TEST_F(ExtractorUpdateTest, AProgramThatDoesNotAnswerInTimeIsNotActivated) {
    // exec replaces the shell with sleep, so the process that was started is itself the one that
    // hangs, with no child left over when it is stopped.
    const std::string hanging = "#!/bin/sh\nexec sleep 30\n";
    publish(release("2026.09.01", hanging));
    auto o = options();
    o.version_test_limit = std::chrono::milliseconds(300);
    auto result = update(std::move(o));
    ASSERT_FALSE(result);
    // Running out of time has a message of its own; a program that answers wrongly or exits with a
    // failure is said not to have started correctly.
    EXPECT_EQ(result.error(), DownloadError::unsupported("the yt-dlp update was rejected: the new version did not start"));
    EXPECT_FALSE(fs::exists(active_json()));
    EXPECT_TRUE(fs::exists(version_folder(hanging) / executable_name("yt-dlp")));  // kept, not active
}

// The version test's limit holds for the whole run: a program that closes its output and then
// never exits is given the limit once, not the limit again for its exit.
TEST_F(ExtractorUpdateTest, TheVersionTestLimitCoversTheExitToo) {
    // Closing both outputs gives the reader end of file at once while the process lives on for 30
    // seconds, which separates waiting for output from waiting for the exit.
    const std::string mute = "#!/bin/sh\nexec >&- 2>&-\nexec sleep 30\n";
    publish(release("2026.09.01", mute));
    auto o = options();
    o.version_test_limit = std::chrono::milliseconds(3000);
    const auto started = std::chrono::steady_clock::now();
    auto result = update(std::move(o));
    ASSERT_FALSE(result);
    // The bound lies between one limit and two: a single 3000 ms limit leaves 2500 ms for the
    // downloads and other work, while a second one for the exit would take at least 6000 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5500));
}

TEST_F(ExtractorUpdateTest, AProgramLeftByAnEarlierUpdateRunsOnlyWhenItStillHasTheSignedDigest) {
    const std::string program = program_printing("2026.09.01");
    publish(release("2026.09.01", program));
    // Named after the genuine program's digest, so the swapped script lies exactly where the
    // updater looks for an earlier installation.
    const fs::path installed = version_folder(program) / executable_name("yt-dlp");
    fs::create_directories(installed.parent_path());
    // Swapped in meanwhile: it would pass the version test, but it is not the signed program.
    const std::string swapped = "#!/bin/sh\ntouch \"$0.ran\"\nprintf 2026.09.01\n";
    write_file(installed, swapped);
    fs::permissions(installed, fs::perms(0755));

    auto result = update();
    ASSERT_TRUE(result) << result.error().text();
    // The swapped script leaves this marker beside itself when it runs, so its absence proves that
    // the digest was checked before the version test.
    EXPECT_FALSE(fs::exists(installed.string() + ".ran"));
    EXPECT_EQ(read_file(installed), program);
    EXPECT_EQ(server_.requests().size(), 4u);

    // The genuine program in place is tested and activated without a new download.
    fs::remove(active_json());
    ASSERT_TRUE(update());
    // Three more than the four before: release answer, list and signature are fetched again, the
    // program is not.
    EXPECT_EQ(server_.requests().size(), 7u);
    EXPECT_TRUE(fs::exists(active_json()));
}

TEST_F(ExtractorUpdateTest, ASecondUpdateWaitsForTheFirstAndFindsTheExtractorUpToDate) {
    publish(release("2026.09.01", program_printing("2026.09.01")));
    ExtractorUpdater updater(options());
    asio::io_context io;
    std::vector<tl::expected<ExtractorUpdate, DownloadError>> results;
    for (int i = 0; i < 2; ++i) {
        // Both updates run on the one thread that calls io.run(), so the results need no lock and
        // stand in the order in which the updates finished.
        asio::co_spawn(io, updater.update(), [&](std::exception_ptr, tl::expected<ExtractorUpdate, DownloadError> r) {
            results.push_back(std::move(r));
        });
    }
    io.run();
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0] && results[1]);
    EXPECT_EQ(*results[0], (ExtractorUpdate{true, "2026.09.01"}));
    EXPECT_EQ(*results[1], (ExtractorUpdate{false, "2026.09.01"}));
    // Four requests for the first update and one for the second. Had the second not waited, it
    // would still have seen the pinned version and gone on to ask for the list and signature.
    EXPECT_EQ(server_.requests().size(), 5u);
}

TEST(ExtractorChecksum, FindsThePlatformProgramsLine) {
    const std::string d(64, 'a');
    const std::string upper(64, 'B');
    // A line counts when 64 hex digits, white space and the exact name fill it. The digest comes
    // back in lower case, so 64 times B is found as 64 times b. In the last row the line without a
    // digest is skipped and the first full match wins, c and not a.
    struct Case {
        std::string list;
        std::optional<std::string> digest;
    } cases[] = {
        {d + "  yt-dlp.exe\n", d},
        {d + " *yt-dlp.exe\r\n", d},                 // binary marker, CR LF line
        {d + "\t\t yt-dlp.exe", d},                  // any white space, no final line feed
        {upper + "  yt-dlp.exe\n", std::string(64, 'b')},
        {d + "\xe2\x80\x83yt-dlp.exe\n", d},         // Unicode white space (em space)
        {d + "  yt-dlp.exe.zip\n", std::nullopt},
        {d + "  YT-DLP.EXE\n", std::nullopt},
        {d + "  yt-dlp.exe \n", std::nullopt},       // nothing may follow the name
        {d.substr(1) + "  yt-dlp.exe\n", std::nullopt},
        {std::string(63, 'a') + "g  yt-dlp.exe\n", std::nullopt},
        {"yt-dlp.exe\n" + std::string(64, 'c') + "  yt-dlp.exe\n" + d + "  yt-dlp.exe\n", std::string(64, 'c')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(find_extractor_checksum(c.list, "yt-dlp.exe"), c.digest);
    }
    EXPECT_EQ(extractor_release_asset(), "yt-dlp_linux");
}

TEST(SaveActiveExtractor, ReplacesTheRecordThroughATemporaryFile) {
    const fs::path dir = make_temp_dir("kv-active");
    write_file(dir / "active.json", "old");
    ASSERT_TRUE(save_active_extractor(dir / "active.json", "new"));
    EXPECT_EQ(read_file(dir / "active.json"), "new");
    EXPECT_FALSE(fs::exists(dir / "active.json.part"));
    // The parent folder is not created on the way; its absence is reported as an I/O error.
    auto missing = save_active_extractor(dir / "absent" / "active.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, DownloadError::Kind::Io);
    fs::remove_all(dir);
}

}  // namespace
