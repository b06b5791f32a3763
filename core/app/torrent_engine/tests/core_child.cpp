// A core in a process of its own, for the tests of a core that is killed or exits. The tests start
// it by exec: by then their own process has threads (earlier tests started the indexer), which a
// fork would not copy, and a forked core would wait for ever on one of them.
//
//   kv_torrent_core_child restart <root>   previews the two magnets read from fd 3, one a line,
//                                          writes "listed" to fd 4, starts them once it reads
//                                          "start", then waits to be killed
//   kv_torrent_core_child shutdown <root>  after the engine's shutdown no session starts
//   kv_torrent_core_child exit <root>      enables the session and exits with it running
//
// Each mode starts the indexer on <root>/kestova.db with <root>/data, the engine tuned for
// loopback. Exit status 0 when the mode did what it says; another number names the failed step.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_fixture.hpp"

namespace kestova::torrent_engine::test {
namespace {

constexpr int kFromParent = 3;
constexpr int kToParent = 4;

std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
}

void start_core(const fs::path& root) {
    if (!library::start_indexer((root / "kestova.db").string(), root / "data", std::nullopt)) ::_exit(3);
    tune_for_loopback();
}

// Starting apart from the listing is what a person does (they read the preview first); started at
// once, the seed may still hold the listing's connection and refuse the new one as a duplicate,
// which the engine only retries after its minute of back-off.
[[noreturn]] void restart(const fs::path& root) {
    const std::string first = read_line(kFromParent);
    const std::string second = read_line(kFromParent);
    start_core(root);
    set_download_folder_source([root]() -> Result<fs::path> { return root / "downloads"; });
    if (!torrents_enable((root / "data").string())) ::_exit(4);
    std::vector<std::string> hashes;
    for (const std::string& magnet : {first, second}) {
        auto preview = torrents_preview(magnet, std::nullopt);
        if (!preview) ::_exit(5);
        hashes.push_back(preview->hash);
    }
    if (::write(kToParent, "listed\n", 7) != 7) ::_exit(6);
    if (read_line(kFromParent) != "start") ::_exit(7);
    for (const std::string& hash : hashes) {
        if (!torrents_start(hash, {0}, false)) ::_exit(8);
    }
    for (;;) ::pause();
}

[[noreturn]] void after_shutdown(const fs::path& root) {
    start_core(root);
    if (!shutdown_torrent_engine()) ::_exit(4);
    auto enabled = torrents_enable((root / "data").string());
    if (enabled || enabled.error().message() != "torrent_disabled") ::_exit(5);
    ::_exit(require_session() ? 6 : 0);
}

[[noreturn]] void exit_running(const fs::path& root) {
    start_core(root);
    if (!torrents_enable((root / "data").string())) ::_exit(4);
    std::exit(0);
}

}  // namespace
}  // namespace kestova::torrent_engine::test

int main(int argc, char** argv) {
    namespace t = kestova::torrent_engine::test;
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    const t::fs::path root = argv[2];
    if (mode == "restart") t::restart(root);
    if (mode == "shutdown") t::after_shutdown(root);
    if (mode == "exit") t::exit_running(root);
    return 2;
}
