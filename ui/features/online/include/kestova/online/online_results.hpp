// What every list of online results shares, whichever screen shows it (the online search screen,
// the library search's online section):
//
// - OnlineSearchWatch watches one online search (onlineSearchProvider) and the library copies of
//   the results it gave (onlineLocalProvider): `value` the search's state, `list` its results or,
//   while it loads again or after it failed, the latest ones (until forget()), `copies` those
//   results' library copies once known. `changed` runs after each news.
// - OnlineTiles makes the map a view draws for one result: videoId, title, artist (the channel,
//   or "Unknown artist"), duration, thumbnail address, cover (the library copy's picture, else the
//   downloaded thumbnail), seed, current (the queue's current entry is this result or its library
//   copy), offline (a library copy exists) and progress (-2: no download, -1: a download of
//   unknown progress, else its fraction). A thumbnail not downloaded yet is watched, and
//   `arrived` runs once per event-loop turn when one comes in, so that the owner rebuilds.
// - onlineProblemMap: {kind, icon, title, hint, actions: [{label, action, primary, icon}]} of a
//   kind of failure in the current language, as OnlineProblemLine and OnlineProblemView take it.
// - playResultClip / obtainResult: the clip button and "Get" of one result, from its tile map.
//
// UI thread only; the actions catch and log their failures.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/playback/neighbours.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

class OnlineSearchWatch {
public:
    explicit OnlineSearchWatch(std::function<void()> changed) : changed_(std::move(changed)) {}
    // Watches `key` on `container` (none: nothing); the latest results stay.
    void watch(state::Container* container, std::optional<SearchKey> key);
    void forget() { last_.reset(); }
    const std::optional<state::AsyncValue<std::vector<api::OnlineTrack>>>& value() const { return value_; }
    const std::vector<api::OnlineTrack>* list() const {
        return value_ && value_->value() ? value_->value() : (last_ ? &*last_ : nullptr);
    }
    const std::optional<std::map<QString, api::LibraryItem>>& copies() const { return copies_; }

private:
    std::function<void()> changed_;
    QPointer<state::Container> container_;
    state::Subscription search_, local_;
    std::optional<state::AsyncValue<std::vector<api::OnlineTrack>>> value_;
    std::optional<std::vector<api::OnlineTrack>> last_;
    std::optional<std::map<QString, api::LibraryItem>> copies_;
    QString localKey_;
};

class OnlineTiles {
public:
    // `owner` bounds the rebuild posted after a thumbnail arrived.
    OnlineTiles(QObject* owner, std::function<void()> arrived);
    void setContainer(state::Container* container) { container_ = container; }
    QVariantMap tile(const api::OnlineTrack& track, const std::map<QString, api::LibraryItem>& copies) const;
    // Runs `arrived` once on the next event-loop turn, however often it is asked in this one.
    void post() const;

private:
    QString thumbnailOf(const QString& address) const;

    QObject* owner_;
    std::function<void()> arrived_;
    QPointer<state::Container> container_;
    mutable std::map<QString, state::Subscription> watches_;
    mutable std::map<QString, QString> paths_;
    mutable bool posted_ = false;
};

QVariantMap onlineProblemMap(playback::OnlineFailureKind kind);

// The clip of the result whose tile map is `tile` (its duration from `track`).
void playResultClip(state::Container& container, const QVariantMap& tile, const api::OnlineTrack& track);
// "Get" of the result; `context` finds the window's format question and toasts.
void obtainResult(QObject* context, state::Container* container, const QVariantMap& tile, const api::OnlineTrack& track);

}  // namespace kestova::online
