/*
 * Checks how installed programs are found, verified and chosen, using copies of the system's
 * ffmpeg and ffprobe laid out under two temporary roots. The look-ups try the secondary root, the
 * tools folder, before the main root, and a copy that no longer matches its digest is passed over
 * or refused. Several tests alter files after a successful check, to show that a remembered result
 * does not outlive the content it was made for. The rest covers the parsing of versions and of the
 * active extractor record, and the choice between that record and the pinned extractor. Tests of
 * the fixture are skipped when ffmpeg is absent or was not pinned at build time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/download/components.hpp"
#include "kestova/platform/process.hpp"

namespace fs = std::filesystem;
using namespace kestova::download;
using namespace std::chrono_literals;

namespace {

// Copies of these files must match the pinned digests, so the tests need the same ffmpeg on the
// machine as the one recorded at build time.
const fs::path kSystemFfmpeg = "/usr/bin/ffmpeg";
const fs::path kSystemFfprobe = "/usr/bin/ffprobe";

// Both roots lie below one temporary folder and do not exist at first; the helpers create what a
// test needs in them.
class Components : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, which is why
        // it checks for an empty root_.
        if (!fs::exists(kSystemFfmpeg) || !fs::exists(kSystemFfprobe)) GTEST_SKIP() << "ffmpeg is not installed";
        if (!pinned_component(ComponentKind::media_converter)) GTEST_SKIP() << "ffmpeg was missing when this was built";
        char tmpl[] = "/tmp/kv-tools-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        roots_.main = root_ / "components";
        roots_.secondary = root_ / "tools";
    }
    void TearDown() override {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    // <root>/ffmpeg/<16 chars>/ with copies of Debian's ffmpeg and ffprobe.
    fs::path lay_out_ffmpeg(const fs::path& root) {
        // The folder name comes from the pinned digest, so the copies land where the look-ups
        // search. copy_file fails when the target exists, so this can be called once per root
        // unless the files are removed in between.
        const fs::path dir = component_dir(root, ffmpeg());
        fs::create_directories(dir);
        fs::copy_file(kSystemFfmpeg, dir / executable_name("ffmpeg"));
        fs::copy_file(kSystemFfprobe, dir / executable_name("ffprobe"));
        return dir;
    }
    // The pointer is not null in a test body, because SetUp skips the test when nothing is pinned.
    static const PinnedComponent& ffmpeg() { return *pinned_component(ComponentKind::media_converter); }

    // Writes the text unchecked, so a test can also store a record that the reader must turn down.
    void write_active(const std::string& text) {
        fs::create_directories(roots_.main / "yt-dlp");
        std::ofstream(roots_.main / "yt-dlp" / "active.json") << text;
    }
    // ffprobe stands in for the extractor: what counts is a file whose digest is known. The folder
    // takes the first 16 characters of the digest, so records that differ only further on point to
    // the same folder.
    fs::path install_active_program(const std::string& digest) {
        const fs::path dir = roots_.main / "yt-dlp" / digest.substr(0, 16);
        fs::create_directories(dir);
        fs::copy_file(kSystemFfprobe, dir / executable_name("yt-dlp"), fs::copy_options::overwrite_existing);
        return dir / executable_name("yt-dlp");
    }

    fs::path root_;
    ComponentRoots roots_;
};

// Shows that a program found by a look-up really starts. The result is -1 when the run gave no
// result or ended without an exit code, so a comparison with 0 fails in those cases too.
int run_version(const fs::path& program) {
    kestova::platform::ProcessSpec spec;
    spec.program = program;
    spec.arguments = {"-version"};
    spec.stdout_mode = kestova::platform::Stdio::pipe;
    auto done = kestova::platform::run_to_completion(spec, 1 << 20, kestova::platform::Deadline::after(20s), 5s);
    return done && done->status.code ? *done->status.code : -1;
}

}  // namespace

TEST_F(Components, LookupPrefersTheToolsFolderAndSkipsNonFiles) {
    // Neither root exists yet, and that has to read as not found rather than as an error.
    EXPECT_FALSE(find_component_executable(roots_, ffmpeg()));
    EXPECT_FALSE(ffmpeg_executable(roots_));

    const fs::path main_dir = lay_out_ffmpeg(roots_.main);
    EXPECT_EQ(ffmpeg_executable(roots_), (main_dir / "ffmpeg").string());

    // A folder named like the program is no program; nor is a symbolic link.
    const fs::path tools_dir = component_dir(*roots_.secondary, ffmpeg());
    fs::create_directories(tools_dir / "ffmpeg");
    EXPECT_EQ(find_component_executable(roots_, ffmpeg()), main_dir / "ffmpeg");
    fs::remove(tools_dir / "ffmpeg");
    // The link points to an intact copy with the right digest, so only its being a link can rule
    // it out.
    fs::create_symlink(main_dir / "ffmpeg", tools_dir / "ffmpeg");
    EXPECT_EQ(find_component_executable(roots_, ffmpeg()), main_dir / "ffmpeg");
    // This removes the link and not the program behind it. The name must be free, because the copy
    // below does not overwrite.
    fs::remove(tools_dir / "ffmpeg");

    const fs::path shipped = lay_out_ffmpeg(*roots_.secondary);
    EXPECT_EQ(find_component_executable(roots_, ffmpeg()), shipped / "ffmpeg");
    // Spells the folder out once without component_dir, so a change of the layout shows up here.
    EXPECT_EQ(shipped, root_ / "tools" / "ffmpeg" / ffmpeg().sha256.substr(0, 16));
}

// Flips the first byte of a file in place and puts its modification time back: same size, same
// time, other content.
void flip_first_byte_keeping_time(const fs::path& file) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Opening for both reading and writing keeps the content; writing alone would empty the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    char c = 0;
    f.read(&c, 1);
    // A file stream needs a seek between reading and writing, and this one also returns to the
    // byte just read.
    f.seekp(0);
    // An exclusive or with a non-zero value changes any byte: 0x7F becomes 0x2A, for example.
    c = static_cast<char>(c ^ 0x55);
    f.write(&c, 1);
    // Closing writes the buffered byte out. If that happened after the times were put back, the
    // write would set a new modification time.
    f.close();
    // Access and modification time can be restored, but the change time cannot be set this way and
    // moves on to now. It is what still tells the file apart from before.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Joins seconds and nanoseconds into one number that can be compared: 2 s and 5 ns give
// 2000000005.
std::int64_t ns_of(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Waits until the file's last change is older than kDigestSettleTime, so that the outcome of its
// next digest check is remembered.
void let_settle(const fs::path& file) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The later of the two times counts, since restoring the modification time leaves a recent
    // change time behind.
    const std::int64_t changed = std::max(ns_of(st.st_mtim), ns_of(st.st_ctim));
    const std::int64_t settle = std::chrono::nanoseconds(kDigestSettleTime).count();
    // Ends once the age is strictly greater than the settle time. A failing clock ends the loop
    // too, so it cannot spin forever on that account.
    for (struct timespec now {}; ::clock_gettime(CLOCK_REALTIME, &now) == 0 && ns_of(now) - changed <= settle;)
        std::this_thread::yield();
}

TEST_F(Components, ChangedCopiesReadAsNotInstalled) {
    const fs::path shipped = lay_out_ffmpeg(*roots_.secondary);
    const fs::path program = shipped / "ffmpeg";
    // Without this wait the first check might not be remembered, and the changes below would no
    // longer test that a remembered result is dropped.
    let_settle(program);
    EXPECT_EQ(ffmpeg_executable(roots_), program.string());

    // Each change after a remembered check is seen: a longer file, the original content back, the
    // same size and modification time with other content.
    std::ofstream(program, std::ios::app) << '\0';
    EXPECT_FALSE(ffmpeg_executable(roots_));
    // A damaged main program reads as not installed, while a damaged companion further down gets
    // an integrity message of its own.
    EXPECT_EQ(component_program(roots_, ffmpeg()).error().message(), "FFmpeg is not installed");
    fs::copy_file(kSystemFfmpeg, program, fs::copy_options::overwrite_existing);
    let_settle(program);
    EXPECT_EQ(ffmpeg_executable(roots_), program.string());
    flip_first_byte_keeping_time(program);
    // The main root is still empty here, so nothing can take the damaged copy's place.
    EXPECT_FALSE(ffmpeg_executable(roots_));

    // The installed copy under the main root is the next candidate.
    const fs::path installed = lay_out_ffmpeg(roots_.main);
    // The tools copy is still there and still damaged, so the look-up has to pass over it instead
    // of stopping at the first folder.
    EXPECT_EQ(ffmpeg_executable(roots_), (installed / "ffmpeg").string());

    // ffprobe beside it is pinned too.
    auto probe = component_program(roots_, ffmpeg(), "ffprobe");
    ASSERT_TRUE(probe) << probe.error().message();
    EXPECT_EQ(run_version(*probe), 0);
    std::ofstream(installed / "ffprobe", std::ios::app) << '\0';
    EXPECT_EQ(component_program(roots_, ffmpeg(), "ffprobe").error().message(),
              "FFmpeg failed its integrity check: ffprobe does not match its recorded digest");
    // A missing companion is reported as incomplete, apart from one whose content is wrong.
    fs::remove(installed / "ffprobe");
    EXPECT_EQ(component_program(roots_, ffmpeg(), "ffprobe").error().message(),
              "FFmpeg is incomplete: ffprobe is missing");

    // Covers roots without a secondary folder and with a main folder that does not exist.
    ComponentRoots nothing{root_ / "empty", std::nullopt};
    EXPECT_EQ(component_program(nothing, ffmpeg()).error().message(), "FFmpeg is not installed");
}

// An unpacked archive's files are checked against the folder's digest list.
TEST_F(Components, ArchiveFilesRunOnlyWhenListed) {
    // The pinned record is copied and turned into an archive. With the companions cleared, no pin
    // covers ffprobe, so its digest can come only from the folder's list.
    PinnedComponent archive = ffmpeg();
    archive.artifact = {ComponentArtifact::Type::archive, {}, &ffmpeg_entry_filter};
    archive.companions.clear();
    const fs::path dir = lay_out_ffmpeg(roots_.main);
    // Nothing has written the list yet, and under the main root a file without a recorded digest
    // is refused even though its content is intact.
    auto unrecorded = component_program(roots_, archive, "ffprobe");
    ASSERT_FALSE(unrecorded);
    EXPECT_EQ(unrecorded.error().message(), "FFmpeg failed its integrity check: ffprobe has no recorded digest");

    // Records the files as they are now, so it must run while they are still unchanged.
    ASSERT_TRUE(record_component_digests(dir));
    auto probe = component_program(roots_, archive, "ffprobe");
    ASSERT_TRUE(probe) << probe.error().message();
    EXPECT_EQ(*probe, dir / "ffprobe");
    auto converter = component_program(roots_, archive);
    ASSERT_TRUE(converter) << converter.error().message();
    EXPECT_EQ(run_version(*converter), 0);

    std::ofstream(dir / "ffprobe", std::ios::app) << '\0';
    EXPECT_EQ(component_program(roots_, archive, "ffprobe").error().message(),
              "FFmpeg failed its integrity check: ffprobe does not match its recorded digest");

    // A copy in the tools folder whose digest nothing records is used as it is.
    const fs::path shipped = lay_out_ffmpeg(*roots_.secondary);
    // The main copy is still the altered one, so success can come only from the tools folder,
    // which is tried first and has no list.
    auto from_tools = component_program(roots_, archive, "ffprobe");
    ASSERT_TRUE(from_tools) << from_tools.error().message();
    EXPECT_EQ(*from_tools, shipped / "ffprobe");
}

// The digest list goes through the core's one whole-file write: a link that an archive left
// among its files (here at the name the list's own temporary once had) is never written
// through, and nothing but the list is added to the folder.
TEST_F(Components, TheDigestListIsWrittenWholeAndNeverThroughALink) {
    PinnedComponent archive = ffmpeg();
    archive.artifact = {ComponentArtifact::Type::archive, {}, &ffmpeg_entry_filter};
    archive.companions.clear();
    const fs::path dir = lay_out_ffmpeg(roots_.main);
    const fs::path outside = root_ / "outside.txt";
    std::ofstream(outside) << "keep";
    // The link is planted before the list is written. Opening its name for writing would change
    // outside.txt, which is why that content is compared afterwards.
    fs::create_symlink(outside, dir / "SHA256SUMS.zqd-tmp");
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    };
    // Taken after the link was made, so the link counts as present before and must remain;
    // SHA256SUMS is the one name that may be added.
    const auto before = listing();

    // The umask belongs to the whole process. It is fixed so that the expected mode does not
    // depend on the caller's setting, and put back before the first assertion that could leave the
    // test.
    const mode_t mask = ::umask(022);
    const auto listed = record_component_digests(dir);
    ::umask(mask);
    ASSERT_TRUE(listed) << listed.error().message();
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    auto expected = before;
    expected.insert("SHA256SUMS");
    EXPECT_EQ(listing(), expected);
    struct stat st {};
    // lstat does not follow links, so a link at the list's own name would fail the check for a
    // regular file.
    ASSERT_EQ(::lstat((dir / "SHA256SUMS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The list must also be usable, not merely present: the look-up finds ffprobe's digest in it.
    auto probe = component_program(roots_, archive, "ffprobe");
    ASSERT_TRUE(probe) << probe.error().message();
    EXPECT_EQ(run_version(*probe), 0);
}

TEST_F(Components, SingleFileDownloadIsCheckedAgainstItsRecord) {
    // ffprobe plays the downloaded program here. Its digest is computed on the spot, so this
    // record does not depend on the pins of the build.
    auto digest = file_sha256(kSystemFfprobe);
    ASSERT_TRUE(digest);
    PinnedComponent record;
    record.artifact = {ComponentArtifact::Type::executable, "qjs", nullptr};
    record.name = "QuickJS-NG";
    record.executable = "qjs";
    record.kind = ComponentKind::javascript_runtime;
    record.sha256 = *digest;
    const fs::path dir = component_dir(roots_.main, record);
    fs::create_directories(dir);
    fs::copy_file(kSystemFfprobe, dir / record.executable);

    auto ok = component_program(roots_, record);
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ(run_version(*ok), 0);

    // The same folder under a record whose digest differs past the folder's 16 characters.
    record.sha256[63] = record.sha256[63] == '0' ? '1' : '0';
    EXPECT_FALSE(find_component_executable(roots_, record));
    EXPECT_EQ(component_program(roots_, record).error().message(), "QuickJS-NG is not installed");
}

// The copies this build staged beside kestova_media are the ones the look-ups find there.
TEST_F(Components, TheBuildsToolsFolderHoldsThePinnedPrograms) {
    // The main root is never created, so whatever is found comes from the staged folder.
    const ComponentRoots staged{root_ / "components", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)};
    const fs::path ffmpeg_dir = component_dir(*staged.secondary, ffmpeg());
    EXPECT_EQ(ffmpeg_executable(staged), (ffmpeg_dir / "ffmpeg").string());
    EXPECT_EQ(ffmpeg().size, fs::file_size(ffmpeg_dir / "ffmpeg"));
    ASSERT_EQ(ffmpeg().companions.size(), 1u);
    EXPECT_EQ(ffmpeg().companions[0].size, fs::file_size(ffmpeg_dir / "ffprobe"));
    auto probe = component_program(staged, ffmpeg(), "ffprobe");
    ASSERT_TRUE(probe) << probe.error().message();
    EXPECT_EQ(run_version(*probe), 0);

    const auto* extractor = pinned_component(ComponentKind::extractor);
    // The ffmpeg checks above have already run at this point; a build without an extractor skips
    // only the rest.
    if (!extractor) GTEST_SKIP() << "yt-dlp was missing when this was built";
    auto program = verified_extractor(staged);
    ASSERT_TRUE(program) << program.error().message();
    EXPECT_EQ(*program, component_dir(*staged.secondary, *extractor) / "yt-dlp");
    // There is no active record under the main root, so the pinned version is the current one.
    EXPECT_EQ(current_extractor_version(staged.main), extractor->version);
    // This build is expected to pin no JavaScript runtime; pinning one means changing this line.
    EXPECT_EQ(pinned_component(ComponentKind::javascript_runtime), nullptr);
}

TEST(DottedVersion, ParsesStrictly) {
    using V = std::vector<std::uint32_t>;
    // Three or four parts made of digits pass, and leading zeros are dropped, so "08" gives 8. The
    // first part has a lower bound: 2023.1.1 passes and 2022.12.31 does not. Empty parts, signs,
    // trailing spaces and an overlong number make the whole text invalid instead of being skipped.
    struct Case {
        const char* text;
        std::optional<V> value;
    } cases[] = {
        {"2026.08.19", V{2026, 8, 19}},
        {"2026.08.19.1", V{2026, 8, 19, 1}},
        {"2023.1.1", V{2023, 1, 1}},
        {"2022.12.31", std::nullopt},
        {"2026.08", std::nullopt},
        {"2026.1.2.3.4", std::nullopt},
        {"2026.123456789.1", std::nullopt},
        {"2026..19", std::nullopt},
        {"2026.08.19.", std::nullopt},
        {"2026.+8.19", std::nullopt},
        {"2026.08.1 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_dotted_version(c.text), c.value) << c.text;
}

TEST(ActiveJson, ReadsBothFormsAndRefusesDuplicates) {
    const std::string sha(64, 'a');
    // The accepted forms are an object with its keys in any order and unknown keys allowed, and an
    // array of version and digest. A repeated key is refused at any depth shown here, even inside
    // an unknown value, and so is nesting 300 levels deep. A version given as a number does not
    // count as text.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {R"({"version":"2026.09.01","sha256":")" + sha + R"("})", true},
        {" [\"2026.09.01\", \"" + sha + "\"] \n", true},
        {R"({"sha256":")" + sha + R"(","extra":{"x":1},"version":"2026.09.01"})", true},
        {R"({"version":"2026.09.01","version":"2026.09.02","sha256":")" + sha + R"("})", false},
        {R"({"version":"2026.09.01","sha256":")" + sha + R"(","extra":{"x":1,"x":2}})", false},
        {R"({"version":"2026.09.01","sha256":")" + sha + R"(","extra":)" + std::string(300, '[') + std::string(300, ']') + "}",
         false},
        {R"({"version":"2026.09.01"})", false},
        {R"({"version":20260901,"sha256":")" + sha + R"("})", false},
        {R"(["2026.09.01"])", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        auto active = parse_active_extractor(c.text);
        EXPECT_EQ(active.has_value(), c.ok) << c.text;
        if (active) {
            EXPECT_EQ(active->version, "2026.09.01");
            EXPECT_EQ(active->sha256, sha);
        }
    }
    // Writing uses the object form alone, with the version first and no spaces.
    EXPECT_EQ(encode_active_extractor({"2026.09.01", sha}), R"({"version":"2026.09.01","sha256":")" + sha + R"("})");
}

TEST_F(Components, ActiveExtractorWinsOnlyWhenNewerAndPresent) {
    auto digest = file_sha256(kSystemFfprobe);
    ASSERT_TRUE(digest);
    const fs::path program = install_active_program(*digest);
    const std::string pinned = pinned_extractor_version();
    const auto parts = parse_dotted_version(pinned);
    ASSERT_TRUE(parts) << pinned;
    const std::string year = std::to_string((*parts)[0]);
    const std::string rest = pinned.substr(year.size());
    // The versions are derived from the pin, so the cases survive an update of it. With a pin of
    // 2026.08.19, year is "2026" and rest is ".08.19". The cases are then 2026.08.19.1 and
    // 2027.08.19, which are used, and 2026.08.19, 2025.08.19 and 2022.12.31, which are not. A pin
    // that already has four parts gets no suffix, so the first case equals the pin and expects
    // false.
    struct Case {
        std::string version;
        bool used;
    } cases[] = {{pinned + (parts->size() == 3 ? ".1" : ""), parts->size() == 3},
                 {std::to_string((*parts)[0] + 1) + rest, true},
                 {pinned, false},
                 {std::to_string((*parts)[0] - 1) + rest, false},
                 {"2022.12.31", false}};
    for (const auto& c : cases) {
        write_active(encode_active_extractor({c.version, *digest}));
        EXPECT_EQ(read_active_extractor(roots_.main).has_value(), c.used) << c.version;
        EXPECT_EQ(current_extractor_version(roots_.main), c.used ? c.version : pinned) << c.version;
        // No pinned extractor is laid out under either root, so an ignored record leaves nothing
        // to locate.
        EXPECT_EQ(locate_extractor(roots_), c.used ? std::optional<fs::path>(program) : std::nullopt) << c.version;
    }

    // From here on the version is fixed, and the record is used only while the pinned version is
    // older than this one.
    write_active(encode_active_extractor({"2026.09.01", *digest}));
    auto verified = verified_extractor(roots_);
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_EQ(*verified, program);

    // A record naming a digest the program does not have (same folder) is refused.
    std::string other = *digest;
    // Only the last digit changes, so the folder stays the same and the program is found but does
    // not match.
    other[63] = other[63] == '0' ? '1' : '0';
    write_active(encode_active_extractor({"2026.09.01", other}));
    auto refused = verified_extractor(roots_);
    ASSERT_FALSE(refused);
    // A mismatch under a record in use is an error of its own; it does not fall back to the pinned
    // extractor.
    EXPECT_EQ(refused.error().message(), "yt-dlp failed its integrity check: yt-dlp does not match its recorded digest");

    // Its program deleted: the record is ignored and the pinned extractor looked up instead.
    fs::remove(program);
    EXPECT_FALSE(read_active_extractor(roots_.main));
    EXPECT_EQ(verified_extractor(roots_).error().message(), "yt-dlp is not installed");
}

TEST(ComponentNames, ToolIdsAndUserAgent) {
    // The tool id has an underscore and the folder name a hyphen, so the two cannot be used in
    // place of each other.
    EXPECT_EQ(component_tool_id(ComponentKind::extractor), "yt_dlp");
    EXPECT_EQ(component_folder_name(ComponentKind::extractor), "yt-dlp");
    EXPECT_EQ(app_user_agent(), "KestovaMedia/0.1.12");
    struct Case {
        const char* name;
        bool kept;
    } entries[] = {{"ffmpeg", true}, {"FFPROBE", true}, {"avcodec-61.dll", true}, {"AVUTIL.DLL", true},
                   {"ffplay", false}, {"readme.txt", false}};
    // Names are compared without regard to case, and libraries are kept by their .dll ending.
    // ffplay is turned down although it belongs to the same family of programs.
    for (const auto& e : entries) EXPECT_EQ(ffmpeg_entry_filter(e.name), e.kept) << e.name;
}
