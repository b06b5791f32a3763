// make_music_library <data folder>: writes the 100,000-track music library of the benchmarks as
// the app's database in <data folder>/org.kestova.media, so that the app started with
// APPDATA=<data folder> opens as a returning user's library would (e.g. to time a cold start).
#include <cstdio>
#include <filesystem>

#include "kestova/storage/app_database.hpp"
#include "support/generated_library.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "org.kestova.media";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / kestova::storage::kDatabaseFileName;
    if (std::filesystem::exists(file)) {
        std::fprintf(stderr, "%s exists already\n", file.c_str());
        return 1;
    }
    kestova::bench::open_music_library(file);
    std::printf("%s\n", file.c_str());
    return 0;
}
