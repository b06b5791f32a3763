#include "kestova/torrents/services.hpp"

#include "kestova/library/tags_api.hpp"

namespace kestova::torrents {

QCoro::Task<void> services_started(state::Container&) { co_return; }

CardFormat card_format() {
    CardFormat f;
    f.size = [](uint64_t bytes) { return std::to_string(bytes) + " B"; };
    f.eta = [](int64_t secs) { return std::to_string(secs) + " s"; };
    return f;
}

void open_folder(const QString& folder) { (void)library::revealInFileManager(folder); }

}  // namespace kestova::torrents
