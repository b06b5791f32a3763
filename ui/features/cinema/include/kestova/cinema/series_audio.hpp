// The series audio memory: the language of the audio track last chosen while watching an episode
// of a series, selected again when another episode of that series opens.
//
// A video belongs to a series when its queue entry carries the series name as its album text
// (videoEntry sets it for episodes). The language is stored in the playback-state store under
// "kv:series-audio:" followed by the series name as the entry holds it.
//
// seriesAudioProvider installs the listener on the engine's snapshots (the root view keeps it for
// the life of the app): at the first snapshot of a newly opened source that lists two or more
// audio tracks, it selects the first track of the stored language unless it is already selected.
// Each source is handled once, so the user's own choice is left alone afterwards. Store failures
// and engine failures are logged and never reach the event loop.
//
// screenControlProvider and pipModeProvider are the watch screen's device hooks: this desktop
// build has no screen control and never enters picture-in-picture.
//
// UI thread only.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "kestova/playback/playback_core.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/state/container.hpp"

namespace kestova::cinema {

std::optional<QString> seriesOf(const playback::QueueEntry* entry);
QString seriesAudioKey(const QString& series);
// Stores the track's language for the entry's series; nothing for no series or no language.
QCoro::Task<void> rememberSeriesAudio(std::shared_ptr<playback::PlaybackStore> store, playback::QueueEntry entry,
                                      engine::TrackInfo track);

// The listener; its value means nothing.
extern const state::Provider<bool> seriesAudioProvider;

class ScreenControl {
public:
    virtual ~ScreenControl() = default;
};
extern const state::Provider<std::shared_ptr<ScreenControl>> screenControlProvider;

class PipMode : public state::Notifier<bool> {
public:
    bool build(state::Ref ref) override;
};
extern const state::NotifierProvider<PipMode> pipModeProvider;

}  // namespace kestova::cinema
