// The wording, icon and actions of each kind of online failure, shared by the online screens, the
// library search's online section, the playback bar and the player's online error view; and the
// failure of the queue's current online entry.
//
// onlineFailureProvider: the failure that OnlinePlaybackNotifier holds while its entry is the
// queue's current entry (that very entry), else none. UI thread only.
#pragma once

#include <QtCore/QString>

#include <optional>
#include <vector>

#include "kestova/l10n/l10n.hpp"
#include "kestova/playback/neighbours.hpp"

namespace kestova::playback {

struct ProblemText {
    QString hint;
    QString icon;  // the icon's name: "tools", "network", "slow" (also blocked) or "failed"
    QString title;
};
ProblemText onlineProblemText(const l10n::L10n& texts, OnlineFailureKind kind);

struct ProblemAction {
    QString label;
    QString action;  // "tools" (go to "/get"), "retry", "tracks" (go to "/listen/music/tracks")
    bool primary = false;
    QString icon;    // none, "tools" or "music"
};
std::vector<ProblemAction> onlineProblemActions(const l10n::L10n& texts, OnlineFailureKind kind);

struct OnlineFailureInfo {
    OnlineFailureKind kind = OnlineFailureKind::other;
    QString detail;
    // "<kind>: <detail>", as the core writes it ("<kind>" alone without a detail).
    QString text() const;
    bool operator==(const OnlineFailureInfo&) const = default;
};
extern const state::Provider<std::optional<OnlineFailureInfo>> onlineFailureProvider;

}  // namespace kestova::playback
