// Small text edits shared by the lyrics readers.
#pragma once

#include <string>
#include <string_view>

namespace kestova::app::downloads {

// Every occurrence of `from` in `s` replaced by `to`, left to right, without rescanning.
inline void replace_all(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t i = 0;
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, i)) {
        out.append(s, i, at - i);
        out += to;
        i = at + from.size();
    }
    out.append(s, i, std::string::npos);
    s = std::move(out);
}

}  // namespace kestova::app::downloads
