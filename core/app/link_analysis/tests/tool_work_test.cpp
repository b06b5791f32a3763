// The tool work: installing the tools from a loopback mirror with test digests, the texts of
// its failures, and the tool statuses.
#include "kestova/app/tool_work.hpp"

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <asio/thread_pool.hpp>

#include "http_server.hpp"
#include "kestova/app/link_analysis.hpp"
#include "run_coroutine.hpp"

namespace kestova::app {
namespace {

namespace dl = kestova::download;
namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::ScriptedReply;
using testing::SeenRequest;

// Reads the whole file in binary mode, so archive bytes come back unchanged; a file that can't be
// opened gives an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stored ZIP archive of (name, content) entries.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, const fs::path& scratch) {
    const fs::path file = scratch / "made.zip";
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an earlier call, since every call with the same scratch
    // folder reuses made.zip.
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip doesn't free it, and it
        // reads from it as late as zip_close, so the entries must live until then.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip writes the archive to disk at the close, so the file can only be read back after it.
    EXPECT_EQ(zip_close(z), 0);
    return read_file(file);
}

// Gives each test its own temporary root, a mirror on the loopback and a context pointing at both.
// files_ is the truth: records() derives digests and sizes from it and the mirror serves it, so an
// installation succeeds unless a test sets the two apart, through served_ or by changing files_
// after records() was called.
class ToolInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array, and root_ is taken from it only afterwards.
        char tmpl[] = "/tmp/kv-tool-work-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        context_.client = dl::HttpClient::create();
        context_.roots.main = root_ / "components";
        context_.roots.secondary = root_ / "tools";
        context_.blocking = pool_.get_executor();
        context_.progress = [this](const std::string& name, uint64_t received, uint64_t expected) {
            reports_.push_back({name, received, expected});
        };
        files_["yt-dlp"] = "#!/bin/sh\necho extractor\n";
        // Needs root_ to exist already, because the archive is made there; it lies beside the
        // components folder, so clearing that folder between cases leaves it alone.
        files_["ffmpeg.zip"] = make_zip({{"pack/bin/" + dl::executable_name("ffmpeg"), "ff"},
                                         {"pack/bin/" + dl::executable_name("ffprobe"), "fp"}},
                                        root_);
        files_["qjs"] = "#!/bin/sh\necho qjs\n";
    }
    void TearDown() override {
        // Waits for the file work still on the pool, which could otherwise write below root_ while
        // it is being removed.
        pool_.join();
        fs::remove_all(root_);
    }

    // The three records as the mirror serves them now.
    std::vector<dl::PinnedComponent> records() const {
        struct Spec {
            const char* file;
            const char* name;
            const char* exe;
            dl::ComponentKind kind;
        } specs[] = {{"yt-dlp", "yt-dlp", "yt-dlp", dl::ComponentKind::extractor},
                     {"ffmpeg.zip", "FFmpeg", "ffmpeg", dl::ComponentKind::media_converter},
                     {"qjs", "QuickJS-NG", "qjs", dl::ComponentKind::javascript_runtime}};
        std::vector<dl::PinnedComponent> out;
        // The order here is the order of the records, and the tests rely on it: index 0 is yt-dlp,
        // 1 is FFmpeg and 2 is QuickJS-NG.
        for (const auto& s : specs) {
            dl::PinnedComponent r;
            // Only FFmpeg comes as an archive: its artifact carries an entry filter and no file
            // name, while the two single programs carry their file name and no filter.
            const bool archive = s.kind == dl::ComponentKind::media_converter;
            r.artifact = {archive ? dl::ComponentArtifact::Type::archive : dl::ComponentArtifact::Type::executable,
                          archive ? "" : dl::executable_name(s.exe), archive ? &dl::ffmpeg_entry_filter : nullptr};
            r.name = s.name;
            r.download_address = server_.base() + "/" + s.file;
            // Taken from files_ and never from served_, so a reply put into served_ disagrees with
            // its record. at() throws for an erased file, so records() has to run before a test
            // erases one.
            r.sha256 = dl::text_sha256(files_.at(s.file));
            r.executable = dl::executable_name(s.exe);
            r.size = files_.at(s.file).size();
            r.kind = s.kind;
            out.push_back(std::move(r));
        }
        return out;
    }

    tl::expected<void, std::string> install() { return testing::run_coroutine(install_tools(context_)); }

    // The extractor 2099.01.01 that an update left active under the main root.
    void make_active_extractor() const {
        // The script prints the same version that active.json names below; its digest names the
        // folder and stands in active.json too, so changing the text moves all of them together.
        const std::string program = "#!/bin/sh\necho 2099.01.01\n";
        const std::string digest = dl::text_sha256(program);
        const fs::path folder = context_.roots.main / "yt-dlp";
        fs::create_directories(folder / dl::digest_prefix16(digest));
        // The temporary stream is closed at the end of the statement, so the program is complete
        // on disk before active.json names it.
        std::ofstream(folder / dl::digest_prefix16(digest) / dl::executable_name("yt-dlp")) << program;
        std::ofstream(folder / "active.json") << dl::encode_active_extractor({"2099.01.01", digest});
    }

    struct Report {
        std::string name;
        uint64_t received, expected;
    };
    fs::path root_;
    asio::thread_pool pool_{2};
    ToolWorkContext context_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> served_;  // what the mirror sends in place of a file
    std::vector<Report> reports_;
    // Declared last, and so destroyed first: its handler reads served_ and files_, which must
    // outlive it.
    HttpTestServer server_{[this](const SeenRequest& r) {
        // Drops the leading slash: "/qjs" becomes "qjs", the key in both maps.
        const std::string name = r.target.substr(1);
        if (served_.count(name)) return ScriptedReply{200, {}, served_.at(name)};
        if (!files_.count(name)) return ScriptedReply{404};
        return ScriptedReply{200, {}, files_.at(name)};
    }};
};

TEST_F(ToolInstall, InstallsWhatIsMissingOnceAndReportsProgress) {
    context_.records = records();
    ASSERT_TRUE(install()) << install().error();
    for (const auto& r : context_.records) EXPECT_TRUE(dl::find_component_executable(context_.roots, r)) << r.name;
    ASSERT_FALSE(reports_.empty());
    // QuickJS-NG is the last record, so the final report is its own, with all 19 bytes of the
    // script received out of 19 expected.
    EXPECT_EQ(reports_.back().name, "QuickJS-NG");
    EXPECT_EQ(reports_.back().received, files_["qjs"].size());
    EXPECT_EQ(reports_.back().expected, files_["qjs"].size());

    // The second run must leave this count as it is: tools already in place cost no request.
    const auto asked = server_.requests().size();
    ASSERT_TRUE(install());
    EXPECT_EQ(server_.requests().size(), asked);
}

TEST_F(ToolInstall, AFailureNamesItsComponentAndKeepsTheOnesBefore) {
    // As long as the real script, so the size agrees with the record and only the digest can tell
    // the difference.
    const std::string bad_digest(files_["qjs"].size(), 'x');
    struct Case {
        const char* what;
        std::map<std::string, std::string> served;
        std::string error;
    } cases[] = {
        {"one byte more", {{"qjs", files_["qjs"] + "x"}},
         "QuickJS-NG: unsupported source: QuickJS-NG failed its integrity check and was discarded"},
        {"another digest", {{"qjs", bad_digest}},
         "QuickJS-NG: unsupported source: QuickJS-NG failed its integrity check and was discarded"},
        {"an archive without bin", {}, "FFmpeg: file system error: " + dl::executable_name("ffmpeg") + " was not found in the archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, tools installed by the case before would count as present, and their
        // downloads would not be tried again.
        fs::remove_all(context_.roots.main);
        served_ = c.served;
        if (std::string(c.what) == "an archive without bin") {
            // Changed before records() runs, so size and digest match the new archive, and the
            // failure comes from unpacking: the program lies at the top level instead of under a
            // bin folder.
            files_["ffmpeg.zip"] = make_zip({{dl::executable_name("ffmpeg"), "ff"}}, root_);
        }
        context_.records = records();
        auto result = install();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(dl::find_component_executable(context_.roots, context_.records[0]));  // yt-dlp stays
        EXPECT_FALSE(fs::exists(context_.roots.main / ".staging" /
                                (dl::digest_prefix16(context_.records[2].sha256) + ".download")));
    }

    fs::remove_all(context_.roots.main);
    context_.records = records();
    // Erased only after the records were made: the record still points at the file, and the mirror
    // now answers 404.
    files_.erase("ffmpeg.zip");
    EXPECT_EQ(install().error(), "FFmpeg: the server answered HTTP 404");
}

TEST_F(ToolInstall, WithoutRoomForThreeTimesTheSizeNothingIsWritten) {
    auto all = records();
    // Only the size is raised, to 2^50 bytes; three times that is 3377699720527872, the number
    // expected in the error. The digest stays that of the real file and names the staging file
    // checked below.
    all[0].size = uint64_t{1} << 50;
    context_.records = all;
    auto result = install();
    ASSERT_FALSE(result);
    // rfind from position 0 matches only at the start of the text, so 0 means the error begins
    // this way; the rest, which depends on the machine's disk, is left open.
    EXPECT_EQ(result.error().rfind("yt-dlp: not enough free space (" + std::to_string(3 * all[0].size) + " bytes needed, ", 0),
              0u)
        << result.error();
    EXPECT_FALSE(fs::exists(context_.roots.main / ".staging" / (dl::digest_prefix16(all[0].sha256) + ".download")));
}

TEST_F(ToolInstall, TheToolsFolderTakesPrecedence) {
    context_.records = records();
    // The single programs as pinned; the unpacked archive's program has no digest of its own.
    const std::string shipped[] = {files_["yt-dlp"], "ff", files_["qjs"]};
    // shipped follows the order of the records, so one index serves both.
    for (std::size_t i = 0; i < context_.records.size(); ++i) {
        const auto& r = context_.records[i];
        const fs::path dir = dl::component_dir(*context_.roots.secondary, r);
        fs::create_directories(dir);
        std::ofstream(dir / r.executable) << shipped[i];
    }
    ASSERT_TRUE(install()) << install().error();
    EXPECT_TRUE(server_.requests().empty());
    // Not even the main root is created when every tool is found in the tools folder.
    EXPECT_FALSE(fs::exists(context_.roots.main));
}

// A build whose system lacked a program has no record of it: an installation can never bring it,
// so the run fails naming it (after installing what it can) rather than say it succeeded while
// the analysis keeps asking for the tools. QuickJS-NG is no such tool, and an extractor that an
// update made active stands for a missing record.
TEST_F(ToolInstall, ANeededToolThatThisBuildCannotInstallFailsTheRun) {
    const auto all = records();
    const std::string absent = ": this build has no copy of it to install";
    struct Case {
        const char* what;
        std::vector<dl::PinnedComponent> records;
        std::optional<std::string> error;
    } cases[] = {
        {"no extractor", {all[1], all[2]}, "yt-dlp" + absent},
        {"no FFmpeg", {all[0], all[2]}, "FFmpeg" + absent},
        {"nothing at all", {}, "yt-dlp" + absent},
        {"no QuickJS-NG", {all[0], all[1]}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(context_.roots.main);
        context_.records = c.records;
        auto result = install();
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *c.error);
        } else {
            EXPECT_TRUE(result) << result.error();
        }
        // Checked after failed runs too: with no extractor record, FFmpeg and QuickJS-NG must
        // still be in place. With no records at all the loop has nothing to check, and the error
        // names yt-dlp alone although FFmpeg is absent as well.
        for (const auto& r : c.records) EXPECT_TRUE(dl::find_component_executable(context_.roots, r)) << r.name;
    }

    // An active extractor left by an update: nothing is missing.
    fs::remove_all(context_.roots.main);
    // Made after the main root was cleared, since it lives there; the records then lack yt-dlp,
    // and the run still succeeds.
    make_active_extractor();
    context_.records = {all[1], all[2]};
    EXPECT_TRUE(install());
}

// The tool list shows every tool the app needs, also one this build has no record of, so that a
// missing extractor or FFmpeg can be seen and asked for; QuickJS-NG is listed only from a record.
// An extractor that an update made active stands for a missing record, with its version.
TEST_F(ToolInstall, TheToolListShowsANeededToolWithoutARecord) {
    const auto all = records();
    struct Row {
        std::string id;
        std::string name;
        bool installed;
    };
    struct Case {
        const char* what;
        std::vector<dl::PinnedComponent> records;
        bool active;
        std::vector<Row> rows;
    } cases[] = {
        {"every record", all, false, {{"yt_dlp", "yt-dlp", false}, {"ffmpeg", "FFmpeg", false}, {"quickjs", "QuickJS-NG", false}}},
        {"no extractor", {all[1], all[2]}, false,
         {{"yt_dlp", "yt-dlp", false}, {"ffmpeg", "FFmpeg", false}, {"quickjs", "QuickJS-NG", false}}},
        {"no FFmpeg", {all[0]}, false, {{"yt_dlp", "yt-dlp", false}, {"ffmpeg", "FFmpeg", false}}},
        {"nothing at all", {}, false, {{"yt_dlp", "yt-dlp", false}, {"ffmpeg", "FFmpeg", false}}},
        {"no extractor, an active update", {all[1]}, true, {{"yt_dlp", "yt-dlp", true}, {"ffmpeg", "FFmpeg", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(context_.roots.main);
        if (c.active) make_active_extractor();
        const auto statuses = tool_statuses(context_.roots, c.records);
        // Fatal on purpose, because the loop below indexes statuses by the expected rows.
        ASSERT_EQ(statuses.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const auto& s = statuses[i];
            EXPECT_EQ(s.id, c.rows[i].id);
            EXPECT_EQ(s.name, c.rows[i].name);
            EXPECT_EQ(s.installed, c.rows[i].installed) << s.id;
            // This test never creates the tools folder, so even the active extractor counts as
            // found under the main root.
            EXPECT_FALSE(s.inToolsFolder) << s.id;
            const bool recorded = std::any_of(c.records.begin(), c.records.end(), [&](const dl::PinnedComponent& r) {
                return dl::component_tool_id(r.kind) == s.id;
            });
            if (!recorded) {
                // Nothing is known of a tool without a record but what an active update says.
                EXPECT_EQ(s.version, s.installed ? "2099.01.01" : "") << s.id;
                EXPECT_EQ(s.license, "") << s.id;
                EXPECT_EQ(s.sizeBytes, 0u) << s.id;
            }
        }
    }
}

#ifdef KV_TEST_SHIPPED_TOOLS_DIR
TEST(ToolStatuses, ShippedToolsAreInstalledInTheToolsFolder) {
    // The main root doesn't exist, so a tool reported as installed can only have been found in the
    // shipped folder.
    dl::ComponentRoots roots{"/nonexistent-kv/components", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)};
    const auto statuses = tool_statuses(roots);
    for (const auto& record : dl::pinned_components()) {
        const auto s = std::find_if(statuses.begin(), statuses.end(),
                                    [&](const api::ToolStatus& t) { return t.id == dl::component_tool_id(record.kind); });
        ASSERT_NE(s, statuses.end()) << record.name;
        EXPECT_TRUE(s->installed) << s->id;
        EXPECT_TRUE(s->inToolsFolder) << s->id;
    }
    // The counterpart: with no tools folder and the same absent main root, nothing may be reported
    // as installed.
    for (const auto& s : tool_statuses({"/nonexistent-kv/components", std::nullopt})) {
        EXPECT_FALSE(s.installed || s.inToolsFolder) << s.id;
    }
}
#endif

}  // namespace
}  // namespace kestova::app
