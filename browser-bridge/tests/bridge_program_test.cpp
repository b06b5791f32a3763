// kestova-browser-bridge as a browser runs it: a copy in a folder of its own, one frame written to
// its standard input, its reply read from standard output. For links a stand-in app script beside
// the copy records its arguments, its session and its standard streams.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <kestova/platform/process.hpp>

#include "temp_folder.hpp"

namespace fs = std::filesystem;
using kestova::platform::Deadline;
using kestova::storage::testing::read_bytes;
using kestova::storage::testing::TempFolder;

namespace {

using namespace std::literals;
constexpr std::string_view kOk = "\x0b\0\0\0{\"ok\":true}"sv;
constexpr std::string_view kRefused = "\x0c\0\0\0{\"ok\":false}"sv;

std::string frame(std::string_view body, std::uint32_t size) {
    std::string out(reinterpret_cast<const char*>(&size), sizeof size);
    out += body;
    return out;
}
std::string frame(std::string_view body) { return frame(body, static_cast<std::uint32_t>(body.size())); }

// A stand-in app: writes its argument count, its arguments, whether it leads its own session and
// where its standard streams go, then renames the record into place in one step.
constexpr const char* kStandIn = R"(#!/bin/sh
out="$0.record"
streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)
{
  echo "$#"
  for a in "$@"; do echo "[$a]"; done
  sid=$(cut -d' ' -f6 /proc/$$/stat)
  [ "$sid" = "$$" ] && echo "own session" || echo "shared session"
  echo "$streams"
} > "$out.tmp"
mv "$out.tmp" "$out"
)";

class BridgeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        bridge_ = dir_ / "kestova-browser-bridge";
        fs::copy_file(KV_BROWSER_BRIDGE, bridge_);
    }

    void put_app(const std::string& name) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << kStandIn;
        fs::permissions(path, fs::perms::owner_all);
    }

    // The bridge's whole output for `input`; with `keep_open` its standard input stays open, so
    // a bridge that tried to read more would never answer.
    std::string run(const std::string& input, bool keep_open = false) {
        kestova::platform::ProcessSpec spec;
        spec.program = bridge_;
        spec.stdin_mode = kestova::platform::Stdio::pipe;
        spec.stdout_mode = kestova::platform::Stdio::pipe;
        spec.stderr_mode = kestova::platform::Stdio::pipe;
        spec.below_normal_priority = false;
        auto job = kestova::platform::spawn_in_kill_job(spec);
        EXPECT_TRUE(job);
        if (!job) return {};
        if (!input.empty()) {
            EXPECT_EQ(::write(job->stdin_fd(), input.data(), input.size()), ssize_t(input.size()));
        }
        if (!keep_open) job->close_stdin();
        auto out = job->read_outputs(1 << 16, Deadline::after(std::chrono::seconds(20)));
        EXPECT_TRUE(out);
        if (!out) return {};
        EXPECT_TRUE(out->stderr_tail.empty());
        auto status = job->wait(Deadline::after(std::chrono::seconds(20)));
        EXPECT_TRUE(status && *status && (*status)->success());
        return out->stdout_bytes;
    }

    // The stand-in's record, once it has written it.
    std::string record_of(const std::string& name) {
        const fs::path path = dir_ / (name + ".record");
        const auto deadline = Deadline::after(std::chrono::seconds(20));
        while (!fs::exists(path) && !deadline.passed()) ::usleep(10'000);
        return read_bytes(path);
    }

    TempFolder dir_;
    fs::path bridge_;
};

TEST_F(BridgeProgram, AnswersPingsAndRefusesEveryOtherShape) {
    struct Case {
        std::string body;
        bool ok;
    } cases[] = {
        {R"({"ping":true})", true},
        {" \r\n\t[null,true] \n", true},
        {R"({"url":null,"ping":true})", true},
        {R"({})", false},
        {R"([])", false},
        {R"({"url":null})", false},
        {R"({"ping":false})", false},
        {R"({"url":"https://example.org/","ping":true})", false},
        {R"({"ping":true,"ping":true})", false},
        {R"({"ping":null})", false},
        {R"({"Ping":true})", false},
        {R"({"ping":true,"x":1})", false},
        {R"({"ping":1})", false},
        {R"([null,true,1])", false},
        {R"("https://example.org/")", false},
        {R"(true)", false},
        {R"({"ping":true} x)", false},
        {R"({"ping":tru})", false},
        {"   ", false},
        {"{\"ping\":true,\"url\":\"\xC3\x28\"}", false},  // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(run(frame(c.body)), c.ok ? kOk : kRefused) << c.body;
}

TEST_F(BridgeProgram, BoundsTheFrame) {
    // Out-of-range lengths are answered without reading on: the input stays open.
    EXPECT_EQ(run(frame("", 0), true), kRefused);
    EXPECT_EQ(run(frame(std::string(16385, ' '), 16385), true), kRefused);
    EXPECT_EQ(run(frame(std::string(20, ' '), 0xFFFFFFFFu), true), kRefused);
    // The largest body is read whole.
    std::string largest = R"({"ping":true})";
    largest.resize(16384, ' ');
    EXPECT_EQ(run(frame(largest)), kOk);
    // Bytes after the body are left unread; a cut frame or no input at all still gets an answer.
    EXPECT_EQ(run(frame(R"({"ping":true})") + "garbage", true), kOk);
    EXPECT_EQ(run(frame(R"({"ping":true})", 40)), kRefused);
    EXPECT_EQ(run("\x0d\0"s, false), kRefused);
    EXPECT_EQ(run(""), kRefused);
}

TEST_F(BridgeProgram, StartsTheAppDetachedWithTheCheckedLink) {
    put_app("kestova_media");
    EXPECT_EQ(run(frame(R"({"url":"  https://example.org/watch?v=1&t=2  "})")), kOk);
    EXPECT_EQ(record_of("kestova_media"),
              "2\n[--link]\n[https://example.org/watch?v=1&t=2]\nown session\n/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(BridgeProgram, ArrayFormStartsTheAppToo) {
    put_app("kestova_media");
    EXPECT_EQ(run(frame(R"(["https://example.org/\"a b\"", false])")), kOk);
    EXPECT_EQ(record_of("kestova_media").substr(0, 38), "2\n[--link]\n[https://example.org/\"a b\"]");
}

TEST_F(BridgeProgram, RefusedLinksStartNothing) {
    put_app("kestova_media");
    const std::string links[] = {
        R"("https://example.org/\nsecond")",  R"("https://example.org/\n")", R"("\r\nhttps://example.org/")",
        R"("https://example.org/\u2028")", R"("https://exa\tmple.org/")",    R"("https://example.org/\u007f")",
        R"("ftp://example.org/")",         R"("https://me:pw@example.org/")", R"("   ")",
        R"("https://")",                   R"("https://example.org/\u0085")", R"("https://example.org/\u009b")",
        R"("https://example.org/\ufffd")", "\"https://example.org/\xff\"",
    };
    for (const auto& link : links) EXPECT_EQ(run(frame(R"({"url":)" + link + "}")), kRefused) << link;
    EXPECT_FALSE(fs::exists(dir_ / "kestova_media.record"));
}

TEST_F(BridgeProgram, StartsOnlyTheAppByItsExactName) {
    for (const auto* name : {"kestova-media", "kestova_media.bak", "KESTOVA_MEDIA", "kestova_media2"}) put_app(name);
    fs::create_directory(dir_ / "kestova_media");
    EXPECT_EQ(run(frame(R"({"url":"https://example.org/"})")), kRefused);
    for (const auto* name : {"kestova-media", "kestova_media.bak", "KESTOVA_MEDIA", "kestova_media2"})
        EXPECT_FALSE(fs::exists(dir_ / (std::string(name) + ".record"))) << name;
}

}  // namespace
