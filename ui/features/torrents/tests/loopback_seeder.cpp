// A seeder on 127.0.0.1 for looking at the torrents screen by hand: makes a few torrents of random
// content under the folder given, seeds them (the last one slowly, so that it stays downloading for
// a while), writes each one's .torrent beside it and prints one magnet link a line. Runs until its
// standard input closes.
#include <iostream>
#include <string>

#include "loopback.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: loopback_seeder <folder>\n";
        return 2;
    }
    namespace t = kestova::torrent_engine::test;
    const std::filesystem::path root = argv[1];
    t::PlainSession seeder;
    struct Made {
        std::string name;
        std::vector<std::pair<std::string, std::uint64_t>> files;
        int upload;  // bytes per second, 0: unlimited
    };
    const std::vector<Made> plan = {
        {"Field Recordings 2019", {{"01 Dawn chorus.flac", 3000000}, {"02 River.flac", 2500000}, {"cover.jpg", 80000}}, 0},
        {"Lecture series - Week 3", {{"lecture.mkv", 4000000}, {"slides.pdf", 600000}}, 0},
        {"Open Film Project (2024) 1080p", {{"film.mkv", 60000000}, {"subtitles/en.srt", 40000}, {"subtitles/fr.srt", 42000}}, 150000},
    };
    std::uint64_t seed = 1;
    for (const Made& m : plan) {
        const auto made = t::make_torrent(root, m.name, m.files, 65536, true, seed++);
        lt::torrent_handle h = seeder.seed(made);
        if (m.upload) h.set_upload_limit(m.upload);
        std::ofstream(root / (m.name + ".torrent"), std::ios::binary) << made.bytes;
        std::cout << seeder.magnet(made) << std::endl;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
