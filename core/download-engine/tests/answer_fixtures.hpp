// Extractor answers for the tests: the hand-written files under data/ and flat playlists.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kestova::download::fixtures {

inline std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(KV_DOWNLOAD_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A flat playlist answer of `n` entries as the extractor writes it; every tenth entry is the
// placeholder of a private video, the others have a duration and a small thumbnail.
inline std::string flat_playlist(int n, int playlist_count) {
    std::string out = R"({"_type":"playlist","title":"Hira","playlist_count":)" + std::to_string(playlist_count) +
                      R"(,"entries":[)";
    for (int i = 1; i <= n; ++i) {
        if (i > 1) out += ',';
        const std::string id = "v" + std::to_string(i);
        out += R"({"_type":"url","ie_key":"Youtube","id":")" + id + R"(","url":"https://www.example.test/watch?v=)" + id + '"';
        out += i % 10 == 0 ? R"(,"title":"[Private video]","duration":null,"channel":null})"
                           : R"(,"title":"Hira )" + std::to_string(i) + R"(","duration":)" + std::to_string(180 + i) +
                                 R"(,"view_count":12,"thumbnails":[{"url":"https://i.example.test/)" + id +
                                 R"(.jpg","width":336,"height":188}]})";
    }
    return out + "]}";
}

}  // namespace kestova::download::fixtures
