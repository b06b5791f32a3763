// Audio routes: the output the sound currently goes to, as the equalizer remembers settings per
// output.
//
// On the desktop the route is always the output device chosen in the playback preferences
// (EnginePreferences::audioOutput, "auto" for the system default): audioRouteProvider delivers
// one route of kind `output` each time the preferences have loaded or changed. A platform source
// of speaker, wired and bluetooth routes (audioRouteSourceProvider) does not exist here: it gives
// none.
//
// audioOutputsProvider lists the current engine's output devices (empty without an engine).
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/engine/media_engine.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

enum class AudioRouteKind { speaker, wired, bluetooth, output };

struct AudioRoute {
    AudioRouteKind kind = AudioRouteKind::output;
    QString name;  // the device name of bluetooth and output routes

    // The route's key in the stored per-output settings: "speaker", "wired", or "bluetooth:" /
    // "output:" followed by the name trimmed and in lower case.
    QString key() const;
    bool operator==(const AudioRoute&) const = default;
};
size_t qHash(const AudioRoute& route, size_t seed = 0) noexcept;

// A platform's own source of routes; none exists on this platform.
class AudioRouteSource {
public:
    virtual ~AudioRouteSource() = default;
};

extern const state::Provider<std::shared_ptr<AudioRouteSource>> audioRouteSourceProvider;
// The current route; none until the playback preferences have loaded.
extern const state::StreamProvider<std::optional<AudioRoute>> audioRouteProvider;
extern const state::FutureProvider<std::vector<engine::AudioOutput>> audioOutputsProvider;

}  // namespace kestova::playback
