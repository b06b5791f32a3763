// A core that starts one download and runs until it is killed, for the test that kills it midway:
//
//   kv_downloads_child <data folder> <url>
//
// It starts the indexer and the downloads service on the data folder, starts the download,
// prints "ready <task id>" once the download has reported resumable progress and its partial
// file holds bytes, and waits.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/downloads_core.hpp"

int main(int argc, char** argv) {
    using namespace kestova::testing;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <url>\n", argv[0]);
        return 2;
    }
    DownloadsCore core(argv[1]);
    core.start();
    kestova::api::StartRequest request;
    request.url = argv[2];
    request.title = "Interrupted";
    request.engine = "http";
    request.extension = "mp4";
    const auto task = core.value<kestova::api::fn::getStartDownload>(request);
    auto progress = core.next_event([&](const kestova::api::GetEvent& e) {
        return e.kind == kestova::api::GetEventKind::progress && e.taskId == task.id && e.supportsResume &&
               e.downloaded > 0;
    });
    if (!progress) return 1;
    // The bytes reach the partial file after they are reported: wait for the file's writes.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, core.downloads().c_str(), IN_MODIFY | IN_CLOSE_WRITE);
    auto written = [&] {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(core.downloads(), ec))
            if (e.path().extension() == ".part" && e.file_size(ec) > 0) return true;
        return false;
    };
    char buffer[4096];
    while (!written())
        if (::read(watch, buffer, sizeof buffer) <= 0) return 1;
    std::printf("ready %s\n", task.id.c_str());
    std::fflush(stdout);
    for (;;) ::pause();
}
