// The update engine against a loopback update host: manifests signed with a key pair made here,
// the installer served with ranges and validators, a fake installer that leaves a marker.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <kestova/json/json.hpp>

#include "kestova/storage/database.hpp"
#include "kestova/storage/database_slot.hpp"
#include "kestova/storage/settings_store.hpp"
#include "kestova/update/update_engine.hpp"
#include "support/http_server.hpp"
#include "support/update_signing.hpp"

namespace kestova::update {
namespace {

namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::ScriptedReply;
using testing::SeenRequest;

using testing::envelope;
using testing::manifest_json;
using testing::release_json;
using testing::sha256_hex;
using testing::test_key;

// Serves the tests where only the URL's text matters: the manifest checks and the restore cases,
// which start no UpdateHost.
constexpr std::string_view kBase = "http://127.0.0.1:1";

// Sets the engine's options as a pair: manifests signed with the test key verify, and their URLs
// must start with this base.
void use_test_key(const std::string& base) { set_update_engine_options({base, test_key().public_raw}); }

// ---- formats -----------------------------------------------------------------------------------

TEST(UpdateFormats, VersionsAndHex) {
    // A set version means the text must parse to it, and error is then ignored; otherwise error is
    // the message without its "update: " prefix.
    struct Case {
        std::string_view text;
        std::optional<Version> version;
        std::string_view error;
    };
    const Case cases[] = {
        {"1.2.3", Version{1, 2, 3}, ""},
        {"01.+2.10", Version{1, 2, 10}, ""},
        {"1.2", std::nullopt, "Invalid release version"},
        {"1.2.3.4", std::nullopt, "Invalid release version"},
        {"1.2.x", std::nullopt, "invalid digit found in string"},
        {"v1.2.3", std::nullopt, "invalid digit found in string"},
        {" 1.2.3", std::nullopt, "invalid digit found in string"},
        {"1..3", std::nullopt, "cannot parse integer from empty string"},
        {"1.2.18446744073709551616", std::nullopt, "number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        auto v = parse_release_version(c.text);
        if (c.version) {
            ASSERT_TRUE(v) << c.text;
            EXPECT_EQ(*v, *c.version) << c.text;
        } else {
            ASSERT_FALSE(v) << c.text;
            EXPECT_EQ(v.error().text(), "update: " + std::string(c.error)) << c.text;
        }
    }
    // Ordering is numeric by part: as plain text, "1.10.0" would sort before "1.2.3".
    EXPECT_LT(*parse_release_version("1.2.2"), *parse_release_version("1.2.3"));
    EXPECT_LT(*parse_release_version("1.2.3"), *parse_release_version("1.10.0"));

    // The explicit length 3 is needed because the expected bytes start with a zero, where a C
    // string would end.
    EXPECT_EQ(*decode_hex("00fFa1"), std::string("\x00\xff\xa1", 3));
    EXPECT_EQ(decode_hex("abc").error().message, "Invalid signature encoding");
    // One accented letter in UTF-8 is two bytes, so the text passes the even-length test and
    // reaches the check for bytes of 0x80 and up.
    EXPECT_EQ(decode_hex("\xc3\xa9").error().message, "Invalid signature encoding");
    EXPECT_EQ(decode_hex("zz").error().message, "invalid digit found in string");
}

// Most altered payloads are signed again after the change, so their refusal comes from the check
// under test and not from the signature.
TEST(UpdateFormats, ManifestChecks) {
    use_test_key(std::string(kBase));
    const std::string base(kBase);
    // "installer" is 9 bytes long, which gives the "size":9 that the cases below search for and
    // replace.
    const std::string good = manifest_json(base, "stable", "1.0.0", "installer");
    ASSERT_TRUE(check_update_manifest(envelope(good), UpdateChannel::stable));

    // Re-indenting the signed payload breaks the signature.
    std::string indented = good;
    // Goes in right after the opening brace, so the JSON means the same and only its bytes differ.
    indented.insert(1, "\n  ");
    struct Case {
        std::string name;
        std::string envelope;
        UpdateChannel channel;
        std::string error;  // empty: accepted
    };
    const std::string no_channel = manifest_json(base, "", "1.0.0", "installer");
    std::string bad_url = good;
    // Both names are 18 characters long. The version member stays 1.0.0 while the URL names 1.0.1,
    // so the manifest disagrees with itself.
    bad_url.replace(bad_url.find("KestovaMedia-1.0.0"), 18, "KestovaMedia-1.0.1");
    // Positions stand for channel, windows and android. The releases inside remain objects, as
    // each record chooses its form by itself.
    const std::string as_array = "[\"stable\"," + release_json(base, "1.0.0", "installer") + "," +
                                 release_json(base, "1.0.0", "apk") + "]";
    std::string size_zero = good;
    // The searched text is 8 characters; find stops at its first occurrence, so one release is
    // changed.
    size_zero.replace(size_zero.find("\"size\":9"), 8, "\"size\":0");
    std::string too_big = good;
    // 536870913 is one byte over 512 MiB, the smallest size that must be refused.
    too_big.replace(too_big.find("\"size\":9"), 8, "\"size\":536870913");
    // The odd signature and the repeated key fail before any signature is checked, so those rows
    // need no valid one. In the last row the added spaces would be harmless JSON whitespace; the
    // length alone refuses it.
    const Case cases[] = {
        {"re-indented", envelope(indented, good), UpdateChannel::stable, "update: Update signature is invalid"},
        {"another channel", envelope(good), UpdateChannel::beta, "update: Update manifest belongs to another channel"},
        {"no channel, stable", envelope(no_channel), UpdateChannel::stable, ""},
        {"no channel, beta", envelope(no_channel), UpdateChannel::beta,
         "update: Update manifest belongs to another channel"},
        {"other file", envelope(bad_url), UpdateChannel::stable, "update: Invalid release metadata"},
        {"size 0", envelope(size_zero), UpdateChannel::stable, "update: Invalid release metadata"},
        {"size past 512 MiB", envelope(too_big), UpdateChannel::stable, "update: Invalid release metadata"},
        {"arrays", "[" + json::quote(as_array) + "," + json::quote(test_key().sign_hex(as_array)) + "]",
         UpdateChannel::stable, ""},
        {"odd signature", "{\"payload\":" + json::quote(good) + ",\"signature\":\"abc\"}", UpdateChannel::stable,
         "update: Invalid signature encoding"},
        {"repeated key", "{\"payload\":" + json::quote(good) + ",\"payload\":\"x\",\"signature\":\"00\"}",
         UpdateChannel::stable, "update: invalid JSON: duplicate key \"payload\""},
        {"trailing bytes", envelope(good) + "x", UpdateChannel::stable, "invalid JSON"},
        {"too large", envelope(good) + std::string(65536, ' '), UpdateChannel::stable,
         "update: Update manifest too large"},
    };
    for (const auto& c : cases) {
        auto r = check_update_manifest(c.envelope, c.channel);
        if (c.error.empty()) {
            // The streamed message is built only if the check fails, so error() is not read on a
            // successful result.
            EXPECT_TRUE(r) << c.name << ": " << r.error().text();
        } else {
            ASSERT_FALSE(r) << c.name;
            // A substring is enough, because the row with trailing bytes fixes only the start of
            // the parser's message.
            EXPECT_NE(r.error().text().find(c.error), std::string::npos) << c.name << ": " << r.error().text();
        }
    }
    // A build without a key verifies nothing.
    set_update_engine_options({base, ""});
    EXPECT_EQ(check_update_manifest(envelope(good), UpdateChannel::stable).error().message, "Update signature is invalid");
}

TEST(UpdateFormats, SavedStateForms) {
    // The manifest has quotes and a non-ASCII letter, and the validator includes its own quotes,
    // so escaping is exercised in both.
    const Saved saved{"{\"payload\":\"é\"}", UpdateChannel::beta, "\"v1\"", true};
    const std::string text = serialize_saved(saved);
    EXPECT_EQ(text, R"({"manifest":"{\"payload\":\"é\"}","channel":"beta","validator":"\"v1\"","ready":true})");
    EXPECT_EQ(*parse_saved(text), saved);
    // Members in another order, an unknown one and no validator: all of this still reads, with the
    // validator unset.
    auto other_order = parse_saved(R"({"ready":false,"extra":[1],"channel":"stable","manifest":"m"})");
    ASSERT_TRUE(other_order);
    EXPECT_EQ(*other_order, (Saved{"m", UpdateChannel::stable, std::nullopt, false}));
    // In the array form the validator's place has to be filled, here with null, since exactly four
    // values are required.
    EXPECT_EQ(*parse_saved(R"(["m","beta",null,true])"), (Saved{"m", UpdateChannel::beta, std::nullopt, true}));
    // A missing ready flag is an error, not a silent false.
    EXPECT_FALSE(parse_saved(R"({"manifest":"m","channel":"stable"})"));
    EXPECT_FALSE(parse_saved(R"({"manifest":"m","channel":"nightly","ready":true})"));
}

TEST(UpdateFormats, DigestCountsAndChecks) {
    // The digest of "abc" must come out the same when the bytes arrive in two pieces.
    SizedDigest exact(3);
    ASSERT_TRUE(exact.feed("ab"));
    ASSERT_TRUE(exact.feed("c"));
    EXPECT_TRUE(exact.finish(sha256_hex("abc")));
    // The overrun shows up in feed itself, so a caller can stop before the stream ends.
    SizedDigest longer(2);
    EXPECT_EQ(longer.feed("abc").error().message, "Update size mismatch");
    // The digest given to finish does match the three bytes fed; the refusal comes from the count,
    // 3 where 4 were promised.
    SizedDigest shorter(4);
    ASSERT_TRUE(shorter.feed("abc"));
    EXPECT_EQ(shorter.finish(sha256_hex("abc")).error().message, "Update checksum mismatch");
}

// ---- the engine, one configuration per process -----------------------------------------------

// The update host: a manifest per channel and the installer of each version.
struct UpdateHost {
    // The server calls answer from its own threads while the test changes what is published, so
    // answer reads the members below under this lock.
    std::mutex mutex;
    std::map<std::string, std::string> manifests;  // channel -> envelope; absent: 404
    // Served for any path under /downloads/, whatever version it names, so publishing new bytes
    // replaces the old for all of them.
    std::string installer;
    std::optional<uint64_t> cut_after;  // the next installer answer breaks off after that many bytes
    // The quotes belong to the HTTP entity tag. Reset, it leaves the answer without a validator,
    // since answer supplies no other.
    std::optional<std::string> etag = "\"inst-1\"";
    // Declared last so that it is destroyed first: its handler uses the members above, which must
    // outlive it.
    std::unique_ptr<HttpTestServer> server;

    UpdateHost() {
        // The handler holds this, so the host has to stay at one address; the mutex member already
        // rules out copying and moving it.
        server = std::make_unique<HttpTestServer>([this](const SeenRequest& r) { return answer(r); });
    }

    ScriptedReply answer(const SeenRequest& r) {
        std::lock_guard lock(mutex);
        for (const auto& [channel, body] : manifests) {
            // rfind with position 0 is a prefix test. The query's value after "t=" is left open,
            // as it differs from request to request.
            if (r.target.rfind("/updates/" + channel + ".json?t=", 0) == 0) return ScriptedReply{200, {}, body};
        }
        // Reached for a channel that has no manifest, which is how the tests present an
        // unpublished channel.
        if (r.target.rfind("/updates/", 0) == 0) return ScriptedReply{404, {}, "missing"};
        if (r.target.rfind("/downloads/", 0) == 0) {
            testing::Resource resource{installer, etag, std::nullopt, true};
            ScriptedReply reply = testing::serve_resource(resource, r);
            if (cut_after) {
                // The length is announced before the body is shortened, so the client expects all
                // of it and sees the connection end early. Swapping the two lines would produce a
                // short but complete answer.
                reply.announced_length = reply.body.size();
                reply.body.resize(std::min<std::size_t>(reply.body.size(), *cut_after));
                // Clearing it makes the cut apply once; the following attempt gets its whole
                // range.
                cut_after.reset();
            }
            return reply;
        }
        return ScriptedReply{404, {}, ""};
    }

    // Bytes and manifest change under one lock, so no request sees a digest that belongs to other
    // bytes. Manifests of other channels stay as they were.
    void publish(const std::string& channel, const std::string& version, const std::string& bytes) {
        std::lock_guard lock(mutex);
        installer = bytes;
        manifests[channel] = envelope(manifest_json(server->base(), channel, version, bytes));
    }

    // Counts requests under /downloads/ only; fetching a manifest does not change the number.
    std::size_t installer_requests() const {
        std::size_t n = 0;
        for (const auto& r : server->requests()) n += r.target.rfind("/downloads/", 0) == 0;
        return n;
    }
};

std::string make_temp_folder() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/kv-update-XXXXXX";
    if (!::mkdtemp(folder)) return {};
    return folder;
}

std::string make_database(const std::string& folder) {
    const std::string db = folder + "/kestova.db";
    auto c = storage::open_database(db);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(c);
    return db;
}

// An installer that shows it ran by writing its marker.
std::string fake_installer(const std::string& marker) { return "#!/bin/sh\necho installed > '" + marker + "'\n"; }

// Polls because the installer is a separate process and may still be running when install_update
// returns. It gives up after 500 tries 10 ms apart, about five seconds.
bool wait_for_file(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// One long test, because a process can be configured once. The steps depend on each other: each
// continues from the preferences, files and published manifests the previous one left.
TEST(UpdateEngine, FromCheckToInstall) {
    UpdateHost host;
    use_test_key(host.server->base());
    const std::string folder = make_temp_folder();
    const std::string local = folder + "/local";
    const std::string db = make_database(folder);

    // Before the start.
    EXPECT_EQ(update_status().error().text(), "update: Updates not configured");
    EXPECT_EQ(set_update_prefs("beta", true).error().text(), "update: Updates not configured");
    EXPECT_FALSE(auto_download_allowed());
    // Two parts are not a release version. The refused start must leave the engine unconfigured,
    // or the proper start below would be turned away.
    EXPECT_EQ(updates_start("0.4", local, db).error().text(), "update: Invalid release version");
    EXPECT_EQ(read_update_prefs().channel, UpdateChannel::stable);

    ASSERT_TRUE(updates_start("0.4.0", local, db));
    // The second start is refused even with other arguments, and the status below still gives the
    // first version.
    EXPECT_EQ(updates_start("0.5.0", local, db).error().text(), "update: Updates already configured");
    EXPECT_EQ(update_status()->current_version, "0.4.0");

    // Preferences: only the exact word "beta" is beta; an unknown stored channel reads as stable.
    auto prefs = set_update_prefs("Beta", true);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->channel, UpdateChannel::stable);
    // The unrecognised channel word does not cost the caller the other preference, which is stored
    // as given.
    EXPECT_TRUE(prefs->auto_download);
    {
        // The guard's block ends before the preferences are read again, so the database slot is
        // free for the engine by then.
        auto guard = storage::database_slot().acquire(db);
        ASSERT_TRUE(guard);
        // Settings hold JSON text, hence the inner quotes around the word.
        ASSERT_TRUE(storage::upsert_setting(guard->connection(), "update_channel", "\"nightly\""));
    }
    EXPECT_EQ(read_update_prefs().channel, UpdateChannel::stable);

    // No manifest on the stable channel is an error; the beta channel may lack one.
    auto missing = find_newer_release();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "update");
    host.publish("stable", "0.4.0", "same");
    auto same = find_newer_release();
    ASSERT_TRUE(same) << same.error().text();
    // An equal version is no failure: the call succeeds and holds no release.
    EXPECT_FALSE(*same);
    ASSERT_TRUE(set_update_prefs("beta", false));
    // The script is followed by one long shell comment, which makes the file big enough to cut at
    // 70000 bytes and still lets it run.
    const std::string installer = fake_installer(folder + "/installed.marker") + std::string(200000, '#') + "\n";
    // Only stable has a manifest while the preference is beta, so this find also covers the 404 of
    // the beta channel.
    host.publish("stable", "0.5.0", installer);
    auto found = find_newer_release();
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->release.version, "0.5.0");
    EXPECT_EQ((*found)->channel, UpdateChannel::stable);
    // The same version on beta keeps the stable candidate; a greater beta wins.
    {
        std::lock_guard lock(host.mutex);
        host.manifests["beta"] = envelope(manifest_json(host.server->base(), "beta", "0.5.0", installer));
    }
    // On a tie the stable candidate stays, so beta has to be strictly greater to win.
    EXPECT_EQ((*find_newer_release())->channel, UpdateChannel::stable);
    {
        std::lock_guard lock(host.mutex);
        host.manifests["beta"] = envelope(manifest_json(host.server->base(), "beta", "0.6.0", installer));
    }
    EXPECT_EQ((*find_newer_release())->release.version, "0.6.0");
    {
        std::lock_guard lock(host.mutex);
        host.manifests.erase("beta");
    }
    // Back to stable, so the downloads below concern 0.5.0 and not a beta release.
    ASSERT_TRUE(set_update_prefs("stable", false));

    // Install before any download.
    EXPECT_EQ(install_update(false).error().text(), "update: Download the update first");

    // A download cut mid-body keeps its bytes; the next one resumes with Range and If-Range.
    host.cut_after = 70000;
    auto cut = download_update();
    ASSERT_FALSE(cut);
    // A code of its own separates a broken transfer, which can be resumed, from a refused update,
    // which carries "update".
    EXPECT_EQ(cut.error().code, "update_network");
    EXPECT_EQ(fs::file_size(local + "/kestova-update.part"), 70000u);
    auto interrupted = update_status();
    ASSERT_TRUE(interrupted);
    ASSERT_TRUE(interrupted->release);
    EXPECT_FALSE(interrupted->ready);
    // Progress is reported from the partial file even though no download is running now.
    EXPECT_EQ(interrupted->downloaded, 70000u);

    auto done = download_update();
    ASSERT_TRUE(done) << done.error().text();
    // Kept in a local because the reference below points into it.
    const auto requests = host.server->requests();
    const SeenRequest& resumed = requests.back();
    // The 70000 bytes on disk have offsets 0 to 69999, so the next one wanted is 70000.
    EXPECT_EQ(resumed.header("range"), "bytes=70000-");
    // If-Range carries the tag of the first answer; a server whose file has changed then sends the
    // whole body, not a range that would not fit the bytes already kept.
    EXPECT_EQ(resumed.header("if-range"), "\"inst-1\"");
    EXPECT_EQ(update_progress(), installer.size());
    auto ready = update_status();
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->ready);
    EXPECT_EQ(ready->downloaded, installer.size());
    EXPECT_FALSE(fs::exists(local + "/kestova-update.part"));

    // A complete installer is reused without a request.
    const std::size_t before = host.installer_requests();
    ASSERT_TRUE(download_update());
    EXPECT_EQ(host.installer_requests(), before);

    // Cancel with nothing running does nothing.
    cancel_update();
    cancel_update();

    // Media work refuses the installation and changes nothing.
    auto busy = install_update(true);
    ASSERT_FALSE(busy);
    // The code differs from the plain "update" one, so a caller can tell waiting for media work
    // from a failed installation.
    EXPECT_EQ(busy.error().text(), "update_converting: A conversion is running; install once it is finished");
    EXPECT_TRUE(update_status()->ready);

    // The installer runs from the file that was verified.
    ASSERT_TRUE(install_update(false));
    EXPECT_TRUE(wait_for_file(folder + "/installed.marker"));

    // An installer changed after its download is refused, and the update files go.
    {
        std::ofstream f(local + "/kestova-update.exe", std::ios::binary | std::ios::trunc);
        // The last byte, a newline, becomes an exclamation mark. The length is unchanged, so
        // comparing sizes alone would not notice it.
        f << installer.substr(0, installer.size() - 1) << "!";
    }
    EXPECT_EQ(install_update(false).error().text(), "update: Update file changed; download it again");
    auto after = update_status();
    ASSERT_TRUE(after);
    // The refusal also clears the engine's memory of the release, so a fresh download has to start
    // over.
    EXPECT_FALSE(after->ready);
    EXPECT_FALSE(after->release);
    for (const char* name : {"kestova-update.exe", "kestova-update.part", "kestova-update.json"})
        EXPECT_FALSE(fs::exists(local + "/" + name)) << name;

    // A resume the server cannot satisfy (416) discards the partial file.
    host.cut_after = 1000;
    // Leaves a partial file of 1000 bytes for the next attempt to resume.
    ASSERT_FALSE(download_update());
    {
        std::lock_guard lock(host.mutex);
        // Neither manifest nor ETag changes, so If-Range still holds and the range from 1000 is
        // judged against a file of 500 bytes.
        host.installer = installer.substr(0, 500);  // the file shrank: the range is past its end
    }
    auto refused = download_update();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "update: Update server answered 416 Range Not Satisfiable");
    EXPECT_FALSE(fs::exists(local + "/kestova-update.part"));
    fs::remove_all(folder);
}

// A cancel during the body ends the download as canceled and keeps its bytes for a resume.
TEST(UpdateEngineCancel, CancelKeepsThePartialFile) {
    // The thread-safe style runs the test binary again for the child process, so it does not
    // inherit the state of threads already started here. The child also gets an engine that has
    // not been configured yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The test host goes (its threads joined) before the process ends.
            _exit([&]() -> int {
                // Built inside the lambda so that it is destroyed on return: _exit itself runs no
                // destructors.
                UpdateHost host;
                use_test_key(host.server->base());
                const std::string folder = make_temp_folder();
                const std::string db = make_database(folder);
                // Every failing step returns its own number, so the exit status tells which one it
                // was; 0 means that all held.
                if (!updates_start("0.4.0", folder, db)) return 2;
                host.publish("stable", "0.5.0", std::string(400000, 'x'));
                {
                    std::lock_guard lock(host.mutex);
                    host.etag.reset();  // neither validator: every attempt starts from 0
                }
                // Started first, because download_update blocks this thread. Waiting for progress
                // above 0 places the cancel within the body and not before the first byte.
                std::thread canceller([] {
                    while (update_progress() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    cancel_update();
                });
                host.server->set_handler([&](const SeenRequest& r) {
                    ScriptedReply reply = host.answer(r);
                    // 400000 bytes in pieces of 4096 are 98 pieces; at 5 ms each the transfer
                    // takes around half a second, which leaves the cancel time to land.
                    reply.trickle_bytes = 4096;
                    reply.trickle_delay = std::chrono::milliseconds(5);
                    return reply;
                });
                auto r = download_update();
                canceller.join();
                // A successful result fails as well: it would mean the cancel had come too late or
                // gone unnoticed.
                if (r || r.error().text() != "update_canceled: Update download canceled") return 3;
                if (!fs::exists(folder + "/kestova-update.part")) return 4;
                auto status = update_status();
                // Without a validator nothing counts as resumable.
                if (!status || !status->release || status->downloaded != 0) return 5;
                return 0;
            }());
        },
        ::testing::ExitedWithCode(0), "");
}

// A build without the release key has no updates: it says so, sends nothing and holds nothing.
TEST(UpdateEngineUnavailable, ABuildWithoutTheKeySaysSoAndSendsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The test host goes (its threads joined) before the process ends.
            _exit([&]() -> int {
                UpdateHost host;
                set_update_engine_options({host.server->base(), ""});
                const std::string folder = make_temp_folder();
                const std::string db = make_database(folder);
                if (!updates_start("0.4.0", folder, db)) return 2;
                // A newer release really is on offer, so the errors below cannot come from an
                // empty host.
                host.publish("stable", "0.5.0", "program bytes");
                const std::string expected = "update_unavailable: Updates are not available in this build";
                auto checked = find_newer_release();
                if (checked || checked.error().text() != expected) return 3;
                for (int i = 0; i < 2; ++i) {  // the second finds the permit free again
                    auto downloaded = download_update();
                    if (downloaded || downloaded.error().text() != expected) return 4;
                }
                // Covers manifest requests as well as installer ones: the refusal comes before any
                // network use.
                if (!host.server->requests().empty()) return 5;
                auto status = update_status();
                if (!status || status->release || status->busy) return 6;
                return 0;
            }());
        },
        ::testing::ExitedWithCode(0), "");
}

// Pipes at the saved state's name and at its temporary's: the start and the download go on (a
// blocking open would hold them, and the operation permit, for good; the alarm ends such a hang).
TEST(UpdateEngineFiles, PipesAtTheSavedStateNeitherHoldNorStopTheEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The test host goes (its threads joined) before the process ends.
            _exit([&]() -> int {
                ::alarm(60);
                UpdateHost host;
                use_test_key(host.server->base());
                const std::string folder = make_temp_folder();
                const std::string db = make_database(folder);
                // Opening a pipe for reading normally blocks until a writer appears, and here none
                // ever does.
                if (::mkfifo((folder + "/kestova-update.json").c_str(), 0600) != 0) return 2;
                if (::mkfifo((folder + "/kestova-update.json.tmp").c_str(), 0600) != 0) return 2;
                if (!updates_start("0.4.0", folder, db)) return 3;
                if (fs::exists(folder + "/kestova-update.json")) return 4;  // unreadable: removed
                host.publish("stable", "0.5.0", "program bytes");
                // Made anew because the start removed the first one; this time the download finds
                // it in its way when it saves the state.
                if (::mkfifo((folder + "/kestova-update.json").c_str(), 0600) != 0) return 2;
                auto downloaded = download_update();
                if (!downloaded) return 5;
                auto status = update_status();
                if (!status || !status->ready || status->busy) return 6;
                // The saved state must have replaced the pipe, not been written into it.
                if (!fs::is_regular_file(folder + "/kestova-update.json")) return 7;
                // A pipe where the installer should be is refused at once, and the permit is free.
                fs::remove(folder + "/kestova-update.exe");
                if (::mkfifo((folder + "/kestova-update.exe").c_str(), 0600) != 0) return 2;
                auto installed = install_update(false);
                // The answer is the same as for altered contents, so the caller needs no special
                // case for a file that is not regular.
                if (installed || installed.error().text() != "update: Update file changed; download it again") return 8;
                if (!update_status() || update_status()->busy) return 9;
                return 0;
            }());
        },
        ::testing::ExitedWithCode(0), "");
}

// What holds an installation back: each kind of media work alone, and nothing else.
TEST(UpdateInstall, MediaWorkThatHoldsTheInstallationBack) {
    struct Case {
        const char* name;
        bool converting, recorder_busy;
        // An empty value stands for a reading that could not be taken, and is expected to count as
        // no work.
        std::optional<bool> download_processing;
        bool running;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false},
        {"a conversion", true, false, false, true},
        {"a recording, paused or finalizing", false, true, false, true},
        {"a download post-processing", false, false, true, true},
        {"no downloads service or no task list", false, false, std::nullopt, false},
        {"all at once", true, true, true, true},
    };
    for (const auto& c : cases) {
        // The readings are functions, asked when media_work_running is called; they refer to c and
        // so are used within this pass of the loop.
        MediaWorkReadings readings{[&] { return c.converting; }, [&] { return c.recorder_busy; },
                                   [&] { return c.download_processing; }};
        EXPECT_EQ(media_work_running(readings), c.running) << c.name;
    }
    EXPECT_FALSE(media_work_running({}));  // no reading: nothing known to run
}

// The restore at start, each in a process of its own (one configuration per process).
struct RestoreCase {
    // Becomes the suffix of the test's name, so it may hold letters, digits and underscores only.
    const char* name;
    // The version that starts up. The saved release is 0.5.0 in every case, so "0.5.0" here means
    // it is already installed.
    std::string app_version;
    // Changes the notes after signing, so the stored envelope no longer verifies.
    bool edit_manifest;
    // Leaves out the first of the 13 bytes, so the file disagrees with the manifest while the
    // saved state still says ready.
    bool truncate_installer;
    bool pending;       // ready and restored as pending
    bool files_remain;  // the three update files stay
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RestoreCase; without it, failures would print the raw bytes of the struct.
void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

class UpdateRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(UpdateRestore, AtStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Read before the child's statement runs; the re-run child arrives at the same parameter by
    // itself.
    const RestoreCase c = GetParam();
    EXPECT_EXIT(
        {
            use_test_key(std::string(kBase));
            const std::string folder = make_temp_folder();
            const std::string db = make_database(folder);
            const std::string installer = "program bytes";
            std::string manifest = manifest_json(std::string(kBase), "stable", "0.5.0", installer);
            std::string env = envelope(manifest);
            if (c.edit_manifest) env.replace(env.find("Faster"), 6, "Slower");
            { std::ofstream(folder + "/kestova-update.exe") << (c.truncate_installer ? installer.substr(1) : installer); }
            { std::ofstream(folder + "/kestova-update.part") << "x"; }
            { std::ofstream(folder + "/kestova-update.json") << serialize_saved({env, UpdateChannel::stable, "\"e\"", true}); }
            if (!updates_start(c.app_version, folder, db)) _exit(2);
            auto status = update_status();
            if (!status) _exit(3);
            if (status->ready != c.pending) _exit(4);
            for (const char* name : {"kestova-update.exe", "kestova-update.part", "kestova-update.json"}) {
                // All three files share one fate: kept together, leftover partial file included,
                // or removed together.
                if (fs::exists(folder + "/" + name) != c.files_remain) _exit(5);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A truncated installer is the mixed case: the update is not pending, yet the files stay. An
// installed version or an edited manifest clears them.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRestore,
    ::testing::Values(RestoreCase{"ReadyInstaller", "0.4.0", false, false, true, true},
                      RestoreCase{"InstalledSinceThen", "0.5.0", false, false, false, false},
                      RestoreCase{"ManifestEditedByHand", "0.4.0", true, false, false, false},
                      RestoreCase{"InstallerTruncated", "0.4.0", false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestova::update
