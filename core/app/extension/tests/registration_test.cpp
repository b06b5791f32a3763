// The registration in a temporary HOME, data folder and application folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/app/extension/registration.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;
using kestova::storage::testing::read_bytes;
using kestova::storage::testing::TempFolder;
using namespace kestova::app::extension;

namespace {

// The status's four switches as one value, so that a single comparison checks them together. The
// extension folder is left out and compared on its own.
struct Flags {
    bool bridgeFound, chrome, edge, otherInstall;
    bool operator==(const Flags&) const = default;
};
Flags flags(const kestova::api::ExtensionStatus& s) { return {s.bridgeFound, s.chrome, s.edge, s.otherInstall}; }
// Prints the flags in declaration order: {1001} is a found host, no browser connected and another
// installation present.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "{" << f.bridgeFound << f.chrome << f.edge << f.otherInstall << "}";
}

// HOME points into a temporary folder, so the browsers' places resolve below it and not in the
// real home. Only the application folder is created; the data folder is left missing, so that
// enabling has to make it. root_ is declared first because app_ and data_ are initialised from it.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", root_.path().c_str(), 1);
        fs::create_directories(app_);
        manifest_ = native_host_manifest_path(data_);
        // The tests use these by index: 0 is Chrome, 1 Chromium, 2 Edge.
        places_ = {root_ / ".config/google-chrome/NativeMessagingHosts/org.kestova.media.bridge.json",
                   root_ / ".config/chromium/NativeMessagingHosts/org.kestova.media.bridge.json",
                   root_ / ".config/microsoft-edge/NativeMessagingHosts/org.kestova.media.bridge.json"};
    }

    void put_real_host() { fs::copy_file(KV_BROWSER_BRIDGE, app_ / "kestova-browser-bridge"); }
    void put_script_host(const std::string& script) {
        // The stream is a temporary and closes at the end of this statement; a script still open
        // for writing could not be run.
        std::ofstream(app_ / "kestova-browser-bridge") << "#!/bin/sh\n" << script << "\n";
        fs::permissions(app_ / "kestova-browser-bridge", fs::perms::owner_all);
    }
    static void link(const fs::path& place, const fs::path& target) {
        fs::create_directories(place.parent_path());
        fs::create_symlink(target, place);
    }

    TempFolder root_;
    fs::path app_ = root_ / "app";
    fs::path data_ = root_ / "data";
    fs::path manifest_;
    std::vector<fs::path> places_;
};

TEST_F(Registration, WithoutTheHostProgramNothingIsWritten) {
    EXPECT_EQ(flags(apply_native_host_registration(app_, data_)), (Flags{false, false, false, false}));
    auto enabled = set_extension_enabled(app_, data_, true);
    ASSERT_FALSE(enabled);
    EXPECT_EQ(enabled.error().message(), "bridge_missing");
    EXPECT_FALSE(fs::exists(manifest_));
    // symlink_status looks at the link itself; exists on the plain path would miss a dangling
    // link.
    for (const auto& place : places_) EXPECT_FALSE(fs::exists(fs::symlink_status(place))) << place;
    EXPECT_FALSE(test_extension(app_, data_));
}

TEST_F(Registration, EnablingLinksEveryBrowserAndDisablingRemovesTheLinks) {
    put_real_host();
    fs::create_directories(app_ / "browser-extension");
    std::ofstream(app_ / "browser-extension/manifest.json") << "{}";

    auto on = set_extension_enabled(app_, data_, true);
    ASSERT_TRUE(on) << on.error().message();
    EXPECT_EQ(flags(*on), (Flags{true, true, true, false}));
    EXPECT_EQ(on->extensionFolder, (app_ / "browser-extension").string());
    // Spelled out instead of taken from manifest_text, so that a change to that text shows here.
    EXPECT_EQ(read_bytes(manifest_), "{\n"
                                     "  \"allowed_origins\": [\n"
                                     "    \"chrome-extension://kembcdlbgbcnnchcnbdhbmbhbejnedjf/\"\n"
                                     "  ],\n"
                                     "  \"description\": \"Kestova Media browser connection\",\n"
                                     "  \"name\": \"org.kestova.media.bridge\",\n"
                                     "  \"path\": \"" + (app_ / "kestova-browser-bridge").string() + "\",\n"
                                     "  \"type\": \"stdio\"\n"
                                     "}");
    EXPECT_FALSE(fs::exists(manifest_.string() + ".tmp"));
    for (const auto& place : places_) {
        ASSERT_TRUE(fs::is_symlink(place)) << place;
        EXPECT_EQ(fs::read_symlink(place), manifest_);
    }
    // Enabling again rewrites the same registration.
    EXPECT_EQ(flags(*set_extension_enabled(app_, data_, true)), (Flags{true, true, true, false}));

    // The real host answers the connection test.
    EXPECT_TRUE(test_extension(app_, data_));

    // The second round disables what is already disabled, which has to succeed with the same
    // status. The host program stays, so bridgeFound remains true.
    for (int i = 0; i < 2; ++i) {
        auto off = set_extension_enabled(app_, data_, false);
        ASSERT_TRUE(off);
        EXPECT_EQ(flags(*off), (Flags{true, false, false, false})) << i;
        for (const auto& place : places_) EXPECT_FALSE(fs::exists(fs::symlink_status(place))) << place;
        EXPECT_FALSE(fs::exists(manifest_));
    }
    EXPECT_FALSE(test_extension(app_, data_));
}

TEST_F(Registration, ReadingTheStatusRepairsAStaleManifest) {
    put_real_host();
    ASSERT_TRUE(set_extension_enabled(app_, data_, true));

    // The application folder moved: the manifest names the old host path until the status is read.
    const fs::path moved = root_ / "moved";
    // The places link to the manifest in the data folder, which does not move; only the path
    // inside it goes stale.
    fs::rename(app_, moved);
    EXPECT_EQ(flags(apply_native_host_registration(moved, data_)), (Flags{true, true, true, false}));
    EXPECT_EQ(read_bytes(manifest_), manifest_text((moved / "kestova-browser-bridge").string()));

    // A manifest edited by hand is rewritten too.
    std::ofstream(manifest_) << R"({"path":"/tmp/evil"})";
    EXPECT_EQ(flags(apply_native_host_registration(moved, data_)), (Flags{true, true, true, false}));
    EXPECT_EQ(read_bytes(manifest_), manifest_text((moved / "kestova-browser-bridge").string()));
}

// A FIFO at the manifest's name (or a device, a link) is no manifest: reading the status answers
// at once and writes the manifest in its place.
TEST_F(Registration, AFifoAtTheManifestNeverHoldsTheStatus) {
    put_real_host();
    ASSERT_TRUE(set_extension_enabled(app_, data_, true));
    fs::remove(manifest_);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain read
    // would hang.
    ASSERT_EQ(::mkfifo(manifest_.c_str(), 0600), 0);

    // Run on another thread so that a hang can be noticed. The future's destructor waits for that
    // thread, so a stuck reader must be let go before the test can end.
    auto status = std::async(std::launch::async, [&] { return apply_native_host_registration(app_, data_); });
    if (status.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked reader go (a writer that closes at once ends its read) before failing.
        const int fd = ::open(manifest_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        ADD_FAILURE() << "the status waited on the FIFO";
    }
    EXPECT_EQ(flags(status.get()), (Flags{true, true, true, false}));
    // symlink_status shows that the FIFO itself was replaced, not merely hidden behind a link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(manifest_)));
    EXPECT_EQ(read_bytes(manifest_), manifest_text((app_ / "kestova-browser-bridge").string()));
}

TEST_F(Registration, PlacesOfAnotherInstallationAreReportedOverwrittenAndLeftAlone) {
    put_real_host();
    // The target does not exist; a dangling link still counts as another installation's.
    link(places_[0], root_ / "other/org.kestova.media.bridge.json");
    EXPECT_EQ(flags(apply_native_host_registration(app_, data_)), (Flags{true, false, false, true}));

    // A plain file that another installation wrote counts as another installation's too.
    fs::create_directories(places_[2].parent_path());
    std::ofstream(places_[2]) << "{}";
    // The flags stay as they were: otherInstall is one flag for the places together, and a plain
    // file is no link to this manifest.
    EXPECT_EQ(flags(apply_native_host_registration(app_, data_)), (Flags{true, false, false, true}));

    // Enabling takes every place over.
    ASSERT_EQ(flags(*set_extension_enabled(app_, data_, true)), (Flags{true, true, true, false}));
    EXPECT_EQ(fs::read_symlink(places_[0]), manifest_);
    EXPECT_EQ(fs::read_symlink(places_[2]), manifest_);

    // Disabling leaves a place that names another manifest.
    fs::remove(places_[2]);
    link(places_[2], root_ / "other/org.kestova.media.bridge.json");
    auto off = set_extension_enabled(app_, data_, false);
    ASSERT_TRUE(off);
    EXPECT_EQ(flags(*off), (Flags{true, false, false, true}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(places_[0])));
    EXPECT_EQ(fs::read_symlink(places_[2]), root_ / "other/org.kestova.media.bridge.json");
}

TEST_F(Registration, TheConnectionTestNeedsAnOkReplyInTime) {
    struct Case {
        const char* name;
        // The printf scripts send the length as four octal bytes, lowest first: \014 is 12, the
        // size of {"ok":false}, and \004 is 4, the size of okay. exec replaces the shell, so the
        // process started is the one that sleeps or floods.
        const char* script;
    } cases[] = {
        {"refuses", R"(printf '\014\000\000\000{"ok":false}')"},
        {"not JSON", R"(printf '\004\000\000\000okay')"},
        {"exits without answering", "exit 0"},
        {"never answers", "exec sleep 600"},
        {"floods its output", "exec yes"},
    };
    for (const auto& c : cases) {
        fs::remove(app_ / "kestova-browser-bridge");
        put_script_host(c.script);
        // Enabling keeps test_extension from answering false early for want of a connected
        // browser.
        ASSERT_TRUE(set_extension_enabled(app_, data_, true)) << c.name;
        // The short limit bounds the sleeping host, which would otherwise use up the default five
        // seconds; the flooding one also meets the cap on output.
        EXPECT_FALSE(test_extension(app_, data_, std::chrono::milliseconds(500))) << c.name;
    }
    // A well-formed reply from a script host passes, so the cases above fail for their reply alone.
    fs::remove(app_ / "kestova-browser-bridge");
    // cat reads until its input ends, so this reply also depends on test_extension closing the
    // host's input. \013 is 11, the size of {"ok":true}.
    put_script_host(R"(cat >/dev/null; printf '\013\000\000\000{"ok":true}')");
    ASSERT_TRUE(set_extension_enabled(app_, data_, true));
    EXPECT_TRUE(test_extension(app_, data_));
}

}  // namespace
