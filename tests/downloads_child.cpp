// A core that starts one download and runs until it is killed, for the test that kills it midway:
//
//   kv_downloads_child <data folder> <url>
//
// It starts the indexer and the downloads service on the data folder, starts the download,
// prints "ready <task id>" once the download has reported resumable progress, and waits.
#include <unistd.h>

#include <cstdio>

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
    std::printf("ready %s\n", task.id.c_str());
    std::fflush(stdout);
    for (;;) ::pause();
}
