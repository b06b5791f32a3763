// Obtaining online tracks into the library: the download request of an obtain, its start through
// the downloads controller, and the automatic obtain of online tracks heard to the end.
//
// OnlineObtainListener follows the player's snapshots while it lives (the app's run): once a
// snapshot counts as heard (heard_to_end) and the "autoObtain" preference is on, the queue entry
// playing that source is obtained in the automatic format, unless it is already in the library
// or being downloaded. Each video is tried at most once per run, whatever the outcome; failures
// are only logged. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <qcoro/qcorotask.h>

#include <optional>
#include <set>

#include "kestova/api/records.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

api::StartRequest obtain_request(const QString& title, const std::optional<QString>& cover, const QString& link,
                                 const api::OnlineOffer& offer);
// Hands the request to the downloads controller: true when the download was queued.
QCoro::Task<bool> startObtain(OnlineDownloads downloads, api::StartRequest request);

// Ended, or at least 30 s long and played to 90 % (in whole milliseconds).
bool heard_to_end(const playback::PlaybackSnapshot& snapshot);
// The offer of an automatic obtain: the one named by autoFormat, else the first.
std::optional<api::OnlineOffer> auto_offer(const std::vector<api::OnlineOffer>& offers, const OnlineSettings& settings);

class OnlineObtainListener : public QObject {
    Q_OBJECT
public:
    // `toastContext` finds the window whose toasts show "Added for offline".
    OnlineObtainListener(state::Container& container, QObject* toastContext, QObject* parent = nullptr);
    const std::set<QString>& handled() const { return handled_; }

private:
    void check(const playback::PlaybackSnapshot& s);
    QCoro::Task<void> obtain(playback::QueueEntry entry);
    QPointer<state::Container> container_;
    QPointer<QObject> toastContext_;
    state::Subscription snapshots_, settings_;
    std::set<QString> handled_;
};

}  // namespace kestova::online
