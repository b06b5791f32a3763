// Twenty hard kills (SIGKILL) of a process that downloads from the loopback server, each at
// another moment. After every kill the table and the folder are checked as the next start finds
// them: every task in one of the nine states, no final file that is not complete, every partial
// file belonging to an unfinished task, and no unfinished task that counts bytes whose partial
// file is gone. A last start then finishes everything, byte for byte.
//
// Not part of the test run: build/bench/download_crash_soak
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "http_server.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/task_store.hpp"

extern char** environ;
namespace fs = std::filesystem;
using namespace kestova;
using namespace kestova::testing;

namespace {

constexpr uint64_t kSize = 12ull << 20;
constexpr int kRounds = 20;

pid_t spawn_child(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(KV_DOWNLOAD_CHILD)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, KV_DOWNLOAD_CHILD, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

uint64_t partial_bytes(const fs::path& folder) {
    uint64_t sum = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".part") sum += fs::file_size(it->path(), ec);
    return sum;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The faults found in the table and the folder as a kill left them.
std::vector<std::string> check(const fs::path& db, const fs::path& folder, const std::string& body, bool all_done) {
    std::vector<std::string> faults;
    auto c = storage::open_database(db.string());
    if (!c) return {"the database does not open"};
    auto rows = storage::list_tasks_where(*c, storage::TaskCondition::unfinished());
    std::set<std::string> parts_in_use;
    if (!rows) return {"the task list does not read: " + rows.error().text()};
    if (all_done && !rows->empty()) faults.push_back(std::to_string(rows->size()) + " tasks unfinished at the end");
    for (const auto& t : *rows) {
        if (t.part_path) parts_in_use.insert(fs::path(*t.part_path).filename().string());
        if (fs::exists(folder / t.file_name)) faults.push_back(t.id + ": a final file exists for an unfinished task");
        if (t.downloaded_bytes > 0 && t.supports_resume && t.part_path && !fs::exists(*t.part_path))
            faults.push_back(t.id + ": counts " + std::to_string(t.downloaded_bytes) + " bytes but its partial file is gone");
    }
    for (auto& e : fs::directory_iterator(folder)) {
        const auto name = e.path().filename().string();
        const auto ext = e.path().extension().string();
        if (ext == ".part" || name.ends_with(".part.id")) {
            const auto part = ext == ".part" ? name : name.substr(0, name.size() - 3);
            if (!parts_in_use.count(part)) faults.push_back(name + ": a partial file no unfinished task owns");
        } else if (fs::file_size(e.path()) != body.size() || read_file(e.path()) != body) {
            faults.push_back(name + ": a final file that is not the complete source");
        }
    }
    return faults;
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("kv-crash-soak-" + std::to_string(::getpid()));
    const fs::path folder = dir / "downloads";
    fs::create_directories(folder);
    Resource resource;
    resource.body = pattern_bytes(0, kSize);
    resource.etag = "\"soak\"";
    HttpTestServer server([&](const SeenRequest& r) {
        auto reply = serve_resource(resource, r);
        reply.trickle_bytes = 64 * 1024;
        reply.trickle_delay = std::chrono::milliseconds(2);
        return reply;
    });
    std::vector<std::string> args = {(dir / "kestova.db").string(), folder.string()};
    int faults = 0, kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k)
            args.push_back("r" + std::to_string(round) + "t" + std::to_string(k) + "=" + server.base() + "/m/" +
                           std::to_string(round) + "-" + std::to_string(k) + ".bin");
        const uint64_t before = partial_bytes(folder);
        const pid_t child = spawn_child(args);
        // Kill at a different depth each round: after 0.5 to 10 MiB more of partial data on disk.
        const uint64_t at = (uint64_t(round % 20) + 1) * (512u << 10);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                break;
            }
            if (partial_bytes(folder) >= before + at) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!exited) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ++kills;
        }
        const auto found = check(dir / "kestova.db", folder, resource.body, false);
        std::printf("round %2d: %s after %llu KiB more partial data, %zu faults\n", round + 1, exited ? "ended" : "killed",
                    static_cast<unsigned long long>(at >> 10), found.size());
        for (const auto& f : found) std::printf("    %s\n", f.c_str());
        faults += int(found.size());
    }
    const pid_t last = spawn_child(args);
    int status = 0;
    waitpid(last, &status, 0);
    const auto found = check(dir / "kestova.db", folder, resource.body, true);
    for (const auto& f : found) std::printf("    %s\n", f.c_str());
    faults += int(found.size());
    std::printf("%d kills, %zu tasks, last run exit %d, %d faults in all\n", kills, args.size() - 2,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, faults);
    fs::remove_all(dir);
    return faults == 0 ? 0 : 1;
}
