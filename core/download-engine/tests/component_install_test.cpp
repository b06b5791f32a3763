/*
 * Runs the component installer against a local HTTP server and a fresh temporary folder, then
 * checks what lies on disk and which error came back. A test makes a body, pins its SHA-256 and
 * size in a record, sets what the server answers and calls install(), which drives one installer
 * run to its end. The pinned content and the served content are set separately, so a test causes a
 * mismatch by serving something else. Archives are built with libzip, with odd entry names and
 * links among them. The last test calls the unpacking step directly, without server or digest
 * check.
 */
#include <fstream>
#include <sstream>

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "http_server.hpp"
#include "kestova/download/component_install.hpp"
#include "run_coroutine.hpp"
#include "tool_transfer.hpp"

using namespace kestova::download;
using namespace kestova::testing;
namespace fs = std::filesystem;

namespace {

// Uses the engine's own hash class, so a pin made here agrees with what the installer computes
// over the same bytes.
std::string sha256_of(std::string_view bytes) {
    detail::Sha256 h;
    h.update(bytes);
    return h.hex();
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// For a symbolic link the content is the path it points to, which is how ZIP archives store links.
struct Entry {
    std::string name;
    std::string content;  // a directory when the name ends with "/"
    bool symlink = false;
};

// A ZIP archive of the entries, made with libzip in memory.
std::string make_zip(const std::vector<Entry>& entries, const fs::path& scratch) {
    // The name is fixed, so a second call with the same scratch folder replaces the first archive.
    // Callers keep the returned bytes, not the file.
    const fs::path file = scratch / "made.zip";
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The last argument 0 leaves the buffer owned by the caller. libzip reads it only in
        // zip_close, so the entries must live unchanged until then; the loop variable is a
        // reference for that reason, since a copy would be gone by the time of the write.
        zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        // Stored entries keep their bytes as they are, so the length of the data in the archive
        // equals the content's length. The declared-size test relies on this when it alters only
        // the size fields.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (e.symlink) {
            // For Unix entries the upper 16 bits of the external attributes hold the file mode.
            // S_IFLNK | 0777 is 0xA1FF, so the value written is 0xA1FF0000 and the reader sees a
            // link instead of a plain file.
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    // The archive reaches the disk only in zip_close, so the file can be read back no earlier than
    // this.
    EXPECT_EQ(zip_close(z), 0);
    return read_file(file);
}

// Gives each test its own folder, server and thread pool. Only the main root is set, so look-ups
// here depend on what the installer itself placed.
class ComponentInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kv-install-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        roots_.main = root_ / "components";
    }
    void TearDown() override {
        // The pool is joined first so that no blocking work of the installer still touches the
        // folder while it is being removed.
        pool_.join();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Serves `body` at /tool, `served` in place of it when given.
    void serve(std::string body) {
        // The handler keeps its own copy of the body, because requests arrive after serve() has
        // returned. It answers every path alike; a test that needs different answers by path sets
        // its own handler.
        server_.set_handler([body](const SeenRequest&) {
            ScriptedReply r;
            r.body = body;
            return r;
        });
    }

    // The content given here is what the record pins, not what is served. Digest and size come
    // from the same bytes, so they agree with each other unless a test changes one of them.
    PinnedComponent executable_record(const std::string& content) {
        PinnedComponent r;
        r.artifact = {ComponentArtifact::Type::executable, executable_name("qjs"), nullptr};
        r.name = "QuickJS-NG";
        r.download_address = server_.base() + "/tool";
        r.sha256 = sha256_of(content);
        r.executable = executable_name("qjs");
        r.size = content.size();
        r.kind = ComponentKind::javascript_runtime;
        return r;
    }
    // The digest and the size cover the ZIP file as downloaded, not the program inside it. The
    // filter decides which entries of the archive are unpacked.
    PinnedComponent archive_record(const std::string& zip) {
        PinnedComponent r = executable_record(zip);
        r.artifact = {ComponentArtifact::Type::archive, {}, &ffmpeg_entry_filter};
        r.name = "FFmpeg";
        r.executable = executable_name("ffmpeg");
        r.kind = ComponentKind::media_converter;
        return r;
    }

    // Each call builds a new client and a new installer, so a second call can know of earlier work
    // only through the files on disk. The progress reports add up in reports_ over all calls of
    // one test.
    tl::expected<void, DownloadError> install(std::vector<PinnedComponent> records) {
        ComponentInstallOptions o;
        o.client = HttpClient::create();
        o.roots = roots_;
        o.records = std::move(records);
        o.blocking = pool_.get_executor();
        o.progress = [this](const std::string& name, ComponentProgress p) { reports_.push_back({name, p}); };
        ComponentInstaller installer(std::move(o));
        return run_coroutine(installer.install_missing());
    }

    fs::path staging() const { return roots_.main / ".staging"; }

    fs::path root_;
    ComponentRoots roots_;
    asio::thread_pool pool_{2};
    // Until a test sets a handler, requests get a 404.
    HttpTestServer server_{[](const SeenRequest&) { return ScriptedReply{404}; }};
    std::vector<std::pair<std::string, ComponentProgress>> reports_;
};

TEST_F(ComponentInstall, DownloadsVerifiesAndPlacesAnExecutableThenFindsItInstalled) {
    const std::string program = "#!/bin/sh\necho qjs\n";
    serve(program);
    const auto record = executable_record(program);
    ASSERT_TRUE(install({record}));

    const fs::path installed = component_dir(roots_.main, record) / record.executable;
    EXPECT_EQ(find_component_executable(roots_, record), installed);
    EXPECT_EQ(read_file(installed), program);
    // The mask drops everything but the permission bits; the program must be executable although
    // HTTP carries no file mode.
    EXPECT_EQ(fs::status(installed).permissions() & fs::perms::all, fs::perms(0755));
    // Nothing is left in the staging folder: the download file is removed, the unpack folder moved.
    EXPECT_TRUE(fs::is_empty(staging()));
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back().first, "QuickJS-NG");
    // The last report has to show the full size on both sides, here 19 of 19 bytes.
    EXPECT_EQ(reports_.back().second.received, program.size());
    EXPECT_EQ(reports_.back().second.expected, program.size());

    // A second run finds everything and asks the server nothing.
    const auto asked = server_.requests().size();
    ASSERT_TRUE(install({record}));
    EXPECT_EQ(server_.requests().size(), asked);
}

TEST_F(ComponentInstall, RefusesADownloadThatIsNotExactlyThePinnedOne) {
    const std::string program = "#!/bin/sh\necho qjs\n";
    // The pinned program has 19 bytes, so the cases serve 20, 18 and 19 bytes. The first two
    // differ in length, the third can be told apart only by its digest, and all must end in the
    // same message.
    struct Case {
        const char* what;
        std::string served;
    } cases[] = {
        {"one byte more", program + "x"},
        {"one byte less", program.substr(1)},
        {"same size, other bytes", std::string(program.size(), 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.served);
        const auto record = executable_record(program);
        auto result = install({record});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), DownloadError::unsupported("QuickJS-NG failed its integrity check and was discarded"));
        EXPECT_FALSE(fs::exists(staging() / (digest_prefix16(record.sha256) + ".download")));
        // The component's final folder must not exist either, or a later look-up could come across
        // a partial install.
        EXPECT_FALSE(fs::exists(component_dir(roots_.main, record)));
    }
}

TEST_F(ComponentInstall, StopsAtTheFirstFailureAndKeepsWhatWasInstalledBefore) {
    const std::string first = "first program";
    const std::string second = "second program";
    server_.set_handler([first](const SeenRequest& r) {
        if (r.target == "/first") return ScriptedReply{200, {}, first};
        return ScriptedReply{404};
    });
    auto a = executable_record(first);
    a.download_address = server_.base() + "/first";
    // The second record is never served: its path gets a 404, so the run fails before its digest
    // or its archive format matters.
    auto b = archive_record(second);
    b.download_address = server_.base() + "/second";
    auto result = install({a, b});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), DownloadError::http(404));
    EXPECT_TRUE(find_component_executable(roots_, a));
}

TEST_F(ComponentInstall, RefusesToStartWithoutRoomForThreeTimesTheSizeAndTheMargin) {
    serve("small");
    auto record = executable_record("small");
    // 2^50 bytes is 1 PiB, and three times that still fits easily in 64 bits, so the comparison
    // below does not wrap.
    record.size = std::uint64_t{1} << 50;  // no disk here has room for three of it
    auto result = install({record});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadError::Kind::InsufficientSpace);
    // The error reports three times the size alone, without the margin.
    EXPECT_EQ(result.error().needed, 3 * record.size);
    EXPECT_GT(result.error().available, 0u);
    // No download file may appear, which shows that the room is checked before anything is
    // written.
    EXPECT_FALSE(fs::exists(staging() / (digest_prefix16(record.sha256) + ".download")));
}

TEST_F(ComponentInstall, TakesOnlyAcceptedFilesLyingDirectlyInBinFolders) {
    const std::string ffmpeg = executable_name("ffmpeg");
    const std::string zip = make_zip(
        {
            {"ffmpeg-build/", ""},
            {"ffmpeg-build/bin/", ""},
            {"ffmpeg-build/bin/" + ffmpeg, "the converter"},
            {"ffmpeg-build\\bin\\avcodec-61.dll", "a library"},   // backslashes separate too
            {"ffmpeg-build/bin/FFPROBE", "upper-case prober"},   // the filter ignores case
            {"ffmpeg-build/bin/README.txt", "not accepted"},
            {"ffmpeg-build/doc/" + ffmpeg, "wrong folder"},
            {"ffmpeg-build/BIN/swscale.dll", "folder name is case-sensitive"},
            {"ffmpeg-build/bin/sub/avutil.dll", "not directly in bin"},
            {"ffmpeg-build/bin/..avformat.dll", "two dots"},
            {"ffmpeg-build/bin/link.dll", "/etc/passwd", true},
            {"bin/postproc.dll", "a top-level bin folder"},
        },
        root_);
    serve(zip);
    const auto record = archive_record(zip);
    ASSERT_TRUE(install({record}));

    const fs::path dir = component_dir(roots_.main, record);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared. Upper-case names sort before lower-case ones.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected{"FFPROBE", "SHA256SUMS", "avcodec-61.dll", ffmpeg, "postproc.dll"};
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(read_file(dir / ffmpeg), "the converter");
    EXPECT_EQ(fs::status(dir / ffmpeg).permissions() & fs::perms::all, fs::perms(0755));
    // The archive's folder carries the digests of what was unpacked.
    EXPECT_NE(read_file(dir / "SHA256SUMS").find(sha256_of("the converter") + "  " + ffmpeg), std::string::npos);
    EXPECT_EQ(find_component_executable(roots_, record), dir / ffmpeg);
}

TEST_F(ComponentInstall, AnArchiveWithoutTheProgramIsPlacedAndThenReportedMissing) {
    // One entry lies in a bin folder but is not the program, the other has the program's name but
    // lies in doc. The download matches its pin, so the failure comes from the look-up after
    // unpacking.
    const std::string zip = make_zip({{"build/bin/ffprobe-only.dll", "library"}, {"build/doc/ffmpeg", "wrong"}}, root_);
    serve(zip);
    const auto record = archive_record(zip);
    auto result = install({record});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), DownloadError::io(executable_name("ffmpeg") + " was not found in the archive"));
}

TEST_F(ComponentInstall, ReplacesLeftoversOfAnEarlierCrash) {
    const std::string program = "#!/bin/sh\necho qjs\n";
    serve(program);
    const auto record = executable_record(program);
    // Both the staging folder and the final folder are named from the record's digest, so a
    // repeated install of the same record meets exactly these leftovers.
    const fs::path stale_unpack = staging() / digest_prefix16(record.sha256);
    const fs::path stale_final = component_dir(roots_.main, record);
    fs::create_directories(stale_unpack);
    std::ofstream(stale_unpack / "leftover") << "old";
    fs::create_directories(stale_final);
    std::ofstream(stale_final / "half-written") << "old";

    ASSERT_TRUE(install({record}));
    EXPECT_FALSE(fs::exists(stale_final / "half-written"));
    // The unpack folder is moved into place whole, so a file left in it would end up among the
    // installed ones if the folder were not emptied first.
    EXPECT_FALSE(fs::exists(stale_final / "leftover"));
    EXPECT_TRUE(fs::exists(stale_final / record.executable));
}

// The size an archive declares bounds what is unpacked of an entry, whatever its data holds.
TEST(UnpackComponent, RefusesEntryDataBeyondItsDeclaredSize) {
    char tmpl[] = "/tmp/kv-unpack-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    std::string zip = make_zip({{"x/bin/" + executable_name("ffmpeg"), "0123456789abcdef"}}, root);
    // Declare 4 bytes in the local header (offset 22) and the central directory (offset 24).
    auto patch = [&](std::string_view signature, std::size_t offset) {
        // The archive holds one entry, so the first match of each signature is the right header.
        const auto at = zip.find(signature);
        ASSERT_NE(at, std::string::npos);
        // ZIP numbers are little-endian, so these bytes read as 4, while the stored data stays 16
        // bytes long.
        const char four[4] = {4, 0, 0, 0};
        zip.replace(at + offset, 4, four, 4);
    };
    patch(std::string_view("PK\x03\x04", 4), 22);
    patch(std::string_view("PK\x01\x02", 4), 24);
    std::ofstream(root / "patched.zip", std::ios::binary) << zip;
    fs::create_directory(root / "out");

    PinnedComponent record;
    record.artifact = {ComponentArtifact::Type::archive, {}, &ffmpeg_entry_filter};
    auto result = unpack_component(record, root / "patched.zip", root / "out");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, DownloadError::Kind::Io);
    // Whether a partial file remains after the error is left open; if there is one, it must not
    // exceed the declared 4 bytes.
    if (fs::exists(root / "out" / executable_name("ffmpeg"))) {
        EXPECT_LE(fs::file_size(root / "out" / executable_name("ffmpeg")), 4u);
    }

    // A file that is no archive at all is an Io error with the reader's message.
    std::ofstream(root / "not.zip") << "not an archive";
    auto damaged = unpack_component(record, root / "not.zip", root / "out");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, DownloadError::Kind::Io);
    EXPECT_NE(damaged.error().message.find("the archive could not be read"), std::string::npos);
    fs::remove_all(root);
}

}  // namespace
