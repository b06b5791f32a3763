/*
 * Connects torrents to the downloads feature: waits for its notifier to start, borrows its wording
 * for sizes and times, and reveals folders through its provider.
 */
#include "kestova/torrents/services.hpp"

#include <QtCore/QLoggingCategory>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"

namespace kestova::torrents {

QCoro::Task<void> services_started(state::Container& container) {
    co_await container.notifier(downloads::downloadsProvider).started();
}

CardFormat card_format() {
    CardFormat f;
    f.size = [lang = downloads::lang().toStdString()](uint64_t bytes) {
        return downloads::bytesText(ui::saturate_i64(bytes), lang);
    };
    f.eta = [](int64_t secs) { return downloads::etaText(secs); };
    return f;
}

void open_folder(state::Container& container, const QString& folder) {
    downloads::Reveal reveal = container.read(downloads::revealProvider);
    // The values are passed as parameters because a coroutine keeps those in its own frame, while
    // captures would die with this temporary lambda at the first suspension.
    [](downloads::Reveal reveal, QString folder) -> QCoro::Task<void> {
        try {
            co_await reveal(folder, false);
        } catch (const std::exception& e) {
            qDebug() << "torrent folder not shown:" << e.what();
        }
    }(std::move(reveal), folder);
}

}  // namespace kestova::torrents
