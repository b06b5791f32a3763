/*
 * Supplies two providers: the torrent calls that need the downloads services running or the data
 * folder, and a picker for torrent files. The calls forward to the core library, with list and
 * enable first waiting for services_started.
 */
#include "kestova/torrents/torrents_data.hpp"

#include <QtCore/QStringList>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/torrents/services.hpp"
#include "kestova/views/open_media.hpp"

namespace kestova::torrents {

namespace {

class CorvaTorrentsApi final : public TorrentsApi {
public:
    // The container is borrowed, not owned, so it has to outlive this object.
    explicit CorvaTorrentsApi(state::Container& c) : container_(&c) {}

    QCoro::Task<api::TorrentSnapshot> list() override {
        // Without an initialized core a listing is simply empty, so polling goes on without
        // errors; enable throws instead, because a user's request must not seem to succeed.
        if (!ui::CorvaLib::instance().initialized()) co_return api::TorrentSnapshot{};
        co_await services_started(*container_);
        co_return co_await ui::CorvaLib::instance().api().torrentsList();
    }

    QCoro::Task<void> enable() override {
        if (!ui::CorvaLib::instance().initialized()) throw ui::StateError("unsupported_platform");
        // The services have to be up before the session is enabled with the data folder.
        co_await services_started(*container_);
        const std::string folder = container_->read(library::dataDirProvider).toStdString();
        co_await ui::CorvaLib::instance().api().torrentsEnable(folder);
    }

    QCoro::Task<void> limits(int64_t download, int64_t upload) override {
        const auto down = static_cast<uint64_t>(download), up = static_cast<uint64_t>(upload);
        co_await ui::CorvaLib::instance().api().torrentsLimits(down, up);
    }

private:
    state::Container* container_;
};

}  // namespace

const state::Provider<std::shared_ptr<TorrentsApi>> torrentsApiProvider =
    state::Provider<std::shared_ptr<TorrentsApi>>([](state::Ref ref) -> std::shared_ptr<TorrentsApi> {
        return std::make_shared<CorvaTorrentsApi>(ref.container());
    }).named("torrentsApi");

const state::Provider<TorrentFilePicker> torrentFilePickerProvider = state::Provider<TorrentFilePicker>([](state::Ref) {
    return TorrentFilePicker([](QString label) -> QCoro::Task<std::optional<QString>> {
        const QStringList extensions{QStringLiteral("torrent")};
        const QStringList picked = co_await views::pick_media_files(label, extensions);
        // An empty list means nothing was chosen and becomes nullopt. If several files come back,
        // the first one is used.
        if (picked.isEmpty()) co_return std::nullopt;
        co_return picked.first();
    });
}).named("torrentFilePicker");

}  // namespace kestova::torrents
