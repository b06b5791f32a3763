// The kill tests' child: recovers one recording folder and kills itself with SIGKILL when the
// finishing reaches the named point. Arguments: the folder, FFmpeg, the stem, the point.
#include <csignal>
#include <string>

#include "kestova/recorder/recording.hpp"

namespace {
std::string kill_point;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    kill_point = argv[4];
    kestova::recorder::set_finish_point_hook([](const char* point) {
        if (kill_point == point) std::raise(SIGKILL);
    });
    const auto recovered = kestova::recorder::recover_folder(argv[1], argv[2], argv[3], false, nullptr);
    return recovered && recovered->outcome == "saved" ? 0 : 3;
}
