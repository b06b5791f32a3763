// Resuming a home item where it was left, and the title it is shown with.
#include <QtCore/QPointer>

#include "kestova/focus/focus_data.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/router/router.hpp"

namespace kestova::home {

namespace {
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void push_if_shown(QPointer<state::Container> c, const std::function<bool()>& shown, const QString& location) {
    if (c && shown && shown()) c->read(router::routerProvider)->push(location);
}
}  // namespace

QString resumeTitle(const l10n::L10n& texts, const ResumeItem& item) {
    if (item.cinema && item.cinema->kind == api::CinemaKind::episode && item.cinema->season && item.cinema->episode) {
        const QString series = QString::fromStdString(item.cinema->series.value_or(item.item.title));
        return series + QStringLiteral(" · ") + qs(texts.homeResumeSeason()) + QString::number(*item.cinema->season) +
               qs(texts.homeResumeEpisode()) + QString::number(*item.cinema->episode);
    }
    return QString::fromStdString(item.item.title);
}

QCoro::Task<void> resumeItem(state::Container& container, const l10n::L10n& texts, ResumeItem item,
                             std::function<bool()> shown) {
    QPointer<state::Container> c(&container);
    const QString unknownArtist = qs(texts.artistUnknown());
    auto& queue = container.notifier(playback::queueProvider);

    if (item.focus && !item.cinema) {
        // The part plays with its programme, in listening order, from its saved position.
        co_await focus::playFocusItem(container, *item.focus);
        push_if_shown(c, shown, QStringLiteral("/listen/focus/player"));
        co_return;
    }
    // A cinema entry plays alone until the cinema player queues series; its position resumes.
    const api::LibraryItem& playing = item.cinema ? item.cinema->item : item.item;
    std::vector<playback::QueueEntry> entries{library::queueEntryOf(playing, unknownArtist)};
    co_await queue.playAll(std::move(entries), 0, false, false);
    if (item.item.video) push_if_shown(c, shown, QStringLiteral("/listen/cinema/watch"));
}

}  // namespace kestova::home
