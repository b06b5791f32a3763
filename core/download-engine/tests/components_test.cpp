#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kestova/download/components.hpp"
#include "kestova/platform/process.hpp"

namespace fs = std::filesystem;
using namespace kestova::download;
using namespace std::chrono_literals;

namespace {

const fs::path kSystemFfmpeg = "/usr/bin/ffmpeg";
const fs::path kSystemFfprobe = "/usr/bin/ffprobe";

class Components : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSystemFfmpeg) || !fs::exists(kSystemFfprobe)) GTEST_SKIP() << "ffmpeg is not installed";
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
        const fs::path dir = component_dir(root, ffmpeg());
        fs::create_directories(dir);
        fs::copy_file(kSystemFfmpeg, dir / executable_name("ffmpeg"));
        fs::copy_file(kSystemFfprobe, dir / executable_name("ffprobe"));
        return dir;
    }
    static const PinnedComponent& ffmpeg() { return pinned_component(ComponentKind::media_converter); }

    void write_active(const std::string& text) {
        fs::create_directories(roots_.main / "yt-dlp");
        std::ofstream(roots_.main / "yt-dlp" / "active.json") << text;
    }
    fs::path install_active_program(const std::string& digest) {
        const fs::path dir = roots_.main / "yt-dlp" / digest.substr(0, 16);
        fs::create_directories(dir);
        fs::copy_file(kSystemFfprobe, dir / executable_name("yt-dlp"), fs::copy_options::overwrite_existing);
        return dir / executable_name("yt-dlp");
    }

    fs::path root_;
    ComponentRoots roots_;
};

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
    EXPECT_FALSE(find_component_executable(roots_, ffmpeg()));
    EXPECT_FALSE(ffmpeg_executable(roots_));

    const fs::path main_dir = lay_out_ffmpeg(roots_.main);
    EXPECT_EQ(ffmpeg_executable(roots_), (main_dir / "ffmpeg").string());

    // A folder named like the program is no program; nor is a symbolic link.
    const fs::path tools_dir = component_dir(*roots_.secondary, ffmpeg());
    fs::create_directories(tools_dir / "ffmpeg");
    EXPECT_EQ(find_component_executable(roots_, ffmpeg()), main_dir / "ffmpeg");
    fs::remove(tools_dir / "ffmpeg");
    fs::create_symlink(main_dir / "ffmpeg", tools_dir / "ffmpeg");
    EXPECT_EQ(find_component_executable(roots_, ffmpeg()), main_dir / "ffmpeg");
    fs::remove(tools_dir / "ffmpeg");

    const fs::path shipped = lay_out_ffmpeg(*roots_.secondary);
    EXPECT_EQ(find_component_executable(roots_, ffmpeg()), shipped / "ffmpeg");
    EXPECT_EQ(shipped, root_ / "tools" / "ffmpeg" / ffmpeg().sha256.substr(0, 16));
}

TEST_F(Components, InstalledCopiesRunOnlyWhenTheirDigestsMatch) {
    const fs::path dir = lay_out_ffmpeg(roots_.main);
    auto unrecorded = component_program(roots_, ffmpeg(), "ffprobe");
    ASSERT_FALSE(unrecorded);
    EXPECT_EQ(unrecorded.error().message(), "FFmpeg failed its integrity check: ffprobe has no recorded digest");

    ASSERT_TRUE(record_component_digests(dir));
    auto probe = component_program(roots_, ffmpeg(), "ffprobe");
    ASSERT_TRUE(probe) << probe.error().message();
    EXPECT_EQ(*probe, dir / "ffprobe");
    EXPECT_EQ(run_version(*probe), 0);
    auto converter = component_program(roots_, ffmpeg());
    ASSERT_TRUE(converter) << converter.error().message();
    EXPECT_EQ(run_version(*converter), 0);

    // A changed program is checked again and refused.
    std::ofstream(dir / "ffprobe", std::ios::app) << '\0';
    auto tampered = component_program(roots_, ffmpeg(), "ffprobe");
    ASSERT_FALSE(tampered);
    EXPECT_EQ(tampered.error().message(), "FFmpeg failed its integrity check: ffprobe does not match its recorded digest");

    // The copy shipped in the tools folder is used as it is.
    const fs::path shipped = lay_out_ffmpeg(*roots_.secondary);
    auto from_tools = component_program(roots_, ffmpeg(), "ffprobe");
    ASSERT_TRUE(from_tools) << from_tools.error().message();
    EXPECT_EQ(*from_tools, shipped / "ffprobe");

    ComponentRoots nothing{root_ / "empty", std::nullopt};
    EXPECT_EQ(component_program(nothing, ffmpeg()).error().message(), "FFmpeg is not installed");
}

TEST_F(Components, SingleFileDownloadIsCheckedAgainstItsRecord) {
    auto digest = file_sha256(kSystemFfprobe);
    ASSERT_TRUE(digest);
    PinnedComponent record = pinned_component(ComponentKind::javascript_runtime);
    record.sha256 = *digest;
    const fs::path dir = component_dir(roots_.main, record);
    fs::create_directories(dir);
    fs::copy_file(kSystemFfprobe, dir / record.executable);

    auto ok = component_program(roots_, record);
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ(run_version(*ok), 0);

    // The same folder under a record whose digest differs past the folder's 16 characters.
    record.sha256[63] = record.sha256[63] == '0' ? '1' : '0';
    auto refused = component_program(roots_, record);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "QuickJS-NG failed its integrity check: qjs does not match its recorded digest");
}

TEST(DottedVersion, ParsesStrictly) {
    using V = std::vector<std::uint32_t>;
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
    EXPECT_EQ(encode_active_extractor({"2026.09.01", sha}), R"({"version":"2026.09.01","sha256":")" + sha + R"("})");
}

TEST_F(Components, ActiveExtractorWinsOnlyWhenNewerAndPresent) {
    auto digest = file_sha256(kSystemFfprobe);
    ASSERT_TRUE(digest);
    const fs::path program = install_active_program(*digest);
    struct Case {
        const char* version;
        bool used;
    } cases[] = {{"2026.08.19.1", true}, {"2026.09.01", true}, {"2026.08.19", false}, {"2026.01.01", false}, {"2022.12.31", false}};
    for (const auto& c : cases) {
        write_active(encode_active_extractor({c.version, *digest}));
        EXPECT_EQ(read_active_extractor(roots_.main).has_value(), c.used) << c.version;
        EXPECT_EQ(current_extractor_version(roots_.main), c.used ? c.version : "2026.08.19") << c.version;
        EXPECT_EQ(locate_extractor(roots_), c.used ? std::optional<fs::path>(program) : std::nullopt) << c.version;
    }

    write_active(encode_active_extractor({"2026.09.01", *digest}));
    auto verified = verified_extractor(roots_);
    ASSERT_TRUE(verified) << verified.error().message();
    EXPECT_EQ(*verified, program);

    // A record naming a digest the program does not have (same folder) is refused.
    std::string other = *digest;
    other[63] = other[63] == '0' ? '1' : '0';
    write_active(encode_active_extractor({"2026.09.01", other}));
    auto refused = verified_extractor(roots_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "yt-dlp failed its integrity check: yt-dlp does not match its recorded digest");

    // Its program deleted: the record is ignored and the pinned extractor looked up instead.
    fs::remove(program);
    EXPECT_FALSE(read_active_extractor(roots_.main));
    EXPECT_EQ(verified_extractor(roots_).error().message(), "yt-dlp is not installed");
}

TEST(ComponentNames, ToolIdsAndUserAgent) {
    EXPECT_EQ(component_tool_id(ComponentKind::extractor), "yt_dlp");
    EXPECT_EQ(component_folder_name(ComponentKind::extractor), "yt-dlp");
    EXPECT_EQ(app_user_agent(), "KestovaMedia/0.1.12");
    struct Case {
        const char* name;
        bool kept;
    } entries[] = {{"ffmpeg", true}, {"FFPROBE", true}, {"avcodec-61.dll", true}, {"AVUTIL.DLL", true},
                   {"ffplay", false}, {"readme.txt", false}};
    for (const auto& e : entries) EXPECT_EQ(ffmpeg_entry_filter(e.name), e.kept) << e.name;
}
