/*
 * Supplies what the alarm rings with: tracks from the library, a computed chime as fallback, and
 * the set of functions through which the controller reaches player, store and router. Tracks come
 * from one library page, filtered and then picked as a daily mix or shuffled; a failure gives an
 * empty list, which the controller answers with the chime. The chime is written to the cache
 * folder when the file there is absent or differs. Functions that need the container hold it by
 * QPointer and look at it first, so a late call does nothing, except that asking for the store
 * throws.
 */
#include "kestova/alarm/alarm_music.hpp"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/smart_queue.hpp"
#include "kestova/playback/taste.hpp"
#include "kestova/router/router.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvAlarm)

namespace kestova::alarm {

std::vector<api::LibraryItem> alarm_playable(const std::vector<api::LibraryItem>& page) {
    std::vector<api::LibraryItem> out;
    for (const auto& item : page) {
        if (!item.video && !item.missing) out.push_back(item);
    }
    return out;
}

std::vector<api::LibraryItem> alarm_shuffled(std::vector<api::LibraryItem> tracks, playback::RandomBits& random) {
    // Fisher-Yates from the end: each place takes one of the entries not yet fixed, itself
    // included. With none or one track the loop does not run.
    for (size_t i = tracks.size(); i > 1; --i) std::swap(tracks[i - 1], tracks[random.below(i)]);
    // Cut after the shuffle, so tracks from the whole list can be among those kept.
    if (tracks.size() > size_t(kShuffledPlayed)) tracks.resize(kShuffledPlayed);
    return tracks;
}

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Builds a complete WAV file in memory: 2.4 s at 44100 Hz is 105840 frames, so 211680 bytes of
// samples and 211724 with the header. The same bytes must come out on each call, because
// alarm_sound_file compares them with the stored file; a random element would force a rewrite
// every time.
QByteArray alarm_chime_wav() {
    constexpr int rate = 44100;
    constexpr double seconds = 2.4;
    const int frames = int(rate * seconds);
    // A5, C#6, E6, each struck 0.35 s after the other, ringing out with a few partials.
    const double notes[] = {880.0, 1108.73, 1318.51};
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        for (int n = 0; n < 3; ++n) {
            // Time since this note was struck: 0 s, 0.35 s and 0.70 s are the starts, and before
            // its start a note adds nothing.
            const double u = t - 0.35 * n;
            if (u < 0) continue;
            // Rises from zero over 4 ms, as a sudden start would click.
            const double attack = std::min(1.0, u / 0.004);
            const double decay = std::exp(-u * 2.2);
            const double f = notes[n];
            // The partials at two and three times the pitch have a further decay of their own, so
            // the tone grows purer as it rings out.
            v += attack * decay *
                 (std::sin(2 * kPi * f * u) + 0.35 * std::sin(2 * kPi * 2 * f * u) * std::exp(-u * 3) +
                  0.15 * std::sin(2 * kPi * 3 * f * u) * std::exp(-u * 5));
        }
        // Brings the last 50 ms down to silence, so the cut at the end does not click: at 2.375 s
        // the factor is 0.5.
        const double fadeOut = std::min(1.0, (seconds - t) / 0.05);
        // Each note is bounded by 1 + 0.35 + 0.15 = 1.5, so three could reach 4.5 * 0.3 = 1.35;
        // the clamp keeps that inside the range of qint16.
        const qint16 sample = qint16(std::clamp(v * 0.3 * fadeOut, -1.0, 1.0) * 32767);
        qToLittleEndian(sample, pcm.data() + 2 * i);
    }
    QByteArray wav;
    // The header is little-endian in the format, whatever the byte order of the machine.
    auto u32 = [&](quint32 x) { char b[4]; qToLittleEndian(x, b); wav.append(b, 4); };
    auto u16 = [&](quint16 x) { char b[2]; qToLittleEndian(x, b); wav.append(b, 2); };
    wav.append("RIFF");
    // Counts what follows this field: 36 bytes of header plus the samples, here 211716.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // Length of the format block, the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    u32(16);
    u16(1);         // PCM
    u16(1);         // mono
    u32(rate);
    u32(rate * 2);  // bytes per second
    u16(2);         // bytes per frame
    u16(16);        // bits per sample
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

std::optional<QString> alarm_sound_file(const QString& folder) {
    const QByteArray wav = alarm_chime_wav();
    const QString path = QDir(folder).filePath(QStringLiteral("alarm-sound.wav"));
    QFile existing(path);
    // The whole content is compared, not just the presence of the file, so a cut-off or different
    // one is written anew.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wav) return path;
    // Closed before the replacement, since Windows does not let an open file be renamed over.
    existing.close();
    if (!QDir().mkpath(folder)) return std::nullopt;
    // QSaveFile writes beside the target and renames on commit, so a failed write leaves no half
    // file under this path.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(wav) != wav.size() || !out.commit()) {
        qCWarning(kvAlarm) << "alarm sound not written:" << path << out.errorString();
        return std::nullopt;
    }
    return path;
}

QCoro::Task<std::vector<playback::QueueEntry>> alarm_music(state::Container& container, AlarmSource source) {
    QPointer<state::Container> alive(&container);
    std::vector<playback::QueueEntry> entries;
    try {
        std::shared_ptr<ui::LibraryApi> library = container.read(library::libraryApiProvider);
        ui::TracksQuery query;
        query.favoritesOnly = source == AlarmSource::favorites;
        query.limit = source == AlarmSource::favorites ? kFavoritesAsked : kTracksAsked;
        api::LibraryPage page = co_await library->tracks(query);
        std::vector<api::LibraryItem> kept = alarm_playable(page.items);
        // Favorites with nothing playable fall back to all tracks. This goes one level deep at
        // most, because the second call has another source.
        if (source == AlarmSource::favorites && kept.empty()) co_return co_await alarm_music(container, AlarmSource::all);
        playback::SeededRandom random = playback::SeededRandom::fromDevice();
        std::vector<api::LibraryItem> picked;
        if (source == AlarmSource::mix) {
            if (!alive) co_return entries;
            // The taste is read further down and must have been loaded by then, or the mix would
            // be picked without it.
            co_await container.notifier(playback::tasteProvider).loaded();
            if (!alive) co_return entries;
            std::vector<int64_t> ids;
            // Without a playback memory the list of ids stays empty and the mix is still picked.
            if (std::shared_ptr<playback::PlaybackMemory> memory = container.read(playback::playbackMemoryProvider)) {
                const std::vector<playback::PlayEntry> history = co_await memory->history();
                for (const auto& h : history) ids.push_back(h.id);
            }
            if (!alive) co_return entries;
            const QDateTime now = QDateTime::currentDateTime();
            const playback::Taste taste = container.read(playback::tasteProvider);
            picked = playback::dailyMixPicks(kept, now, playback::dayPart(now), random, ids, taste);
        } else {
            picked = alarm_shuffled(std::move(kept), random);
        }
        for (const auto& item : picked) entries.push_back(library::queueEntryOf(item));
    } catch (const std::exception& e) {
        qCWarning(kvAlarm) << "no alarm music:" << e.what();
        // A throw halfway through the conversion would otherwise leave a partial list.
        entries.clear();
    }
    co_return entries;
}

AlarmServices real_alarm_services(state::Container& container) {
    QPointer<state::Container> c(&container);
    AlarmServices s;
    s.now = [] { return QDateTime::currentDateTime(); };
    s.music = [c](AlarmSource source) -> QCoro::Task<std::vector<playback::QueueEntry>> {
        if (!c) co_return std::vector<playback::QueueEntry>{};
        co_return co_await alarm_music(*c, source);
    };
    s.play = [c](std::vector<playback::QueueEntry> entries) -> QCoro::Task<void> {
        if (!c) co_return;
        co_await c->notifier(playback::queueProvider).playAll(std::move(entries), 0, true, true);
    };
    s.engine = [c]() -> std::shared_ptr<playback::MediaEngine> {
        return c ? c->read(playback::mediaEngineProvider) : nullptr;
    };
    s.store = [c]() -> std::shared_ptr<playback::SettingsStore> {
        // Throws instead of returning null because the controller uses the result at once; its
        // calls sit in try blocks that log the error.
        if (!c) throw state::StateError("alarm: the app is closing");
        return c->read(playback::settingsStoreProvider);
    };
    s.watchPlayback = [c](std::function<void(const playback::PlaybackSnapshot&)> f) -> std::shared_ptr<void> {
        std::shared_ptr<playback::MediaEngine> engine = c ? c->read(playback::mediaEngineProvider) : nullptr;
        if (!engine) return nullptr;
        // Every snapshot the engine publishes, in order: the end of an entry is one of them.
        using Snapshots = state::Stream<playback::PlaybackSnapshot>;
        // The deleter cancels the stream before deleting it, and shared_ptr keeps that deleter
        // even as shared_ptr<void>. Dropping the handle is thus all the controller needs to do to
        // end the watch.
        std::shared_ptr<Snapshots> stream(new Snapshots(engine->snapshots()), [](Snapshots* s) {
            s->cancel();
            delete s;
        });
        stream->listen(std::move(f));
        return stream;
    };
    s.pause = [c]() -> QCoro::Task<void> {
        if (!c) co_return;
        co_await c->notifier(playback::queueProvider).pause();
    };
    // False once the container is gone, so recover turns to the built-in sound instead of next.
    s.hasNext = [c] { return c && c->read(playback::queueProvider).hasNext(); };
    s.next = [c]() -> QCoro::Task<void> {
        if (!c) co_return;
        co_await c->notifier(playback::queueProvider).next();
    };
    s.sound = []() -> std::optional<playback::QueueEntry> {
        const std::optional<QString> path =
            alarm_sound_file(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        if (!path) return std::nullopt;
        const l10n::L10n& t = l10n::L10nQml::instance()->current();
        const std::string_view title = t.alarmTitle();  // "Music alarm"
        playback::QueueEntry e;
        // The length is passed along because a string_view need not end in a zero byte.
        e.title = QString::fromUtf8(title.data(), qsizetype(title.size()));
        e.source = playback::MediaSource::file(*path, e.title);
        return e;
    };
    s.clockEvents = [] { return std::make_shared<SystemClockEvents>(); };
    s.openRoute = [c](QString location) {
        if (!c) return;
        // A screen that fails to open is only logged, so the exception does not reach the state
        // watcher that called this.
        try {
            if (auto router = c->read(router::routerProvider)) router->push(location);
        } catch (const std::exception& e) {
            qCWarning(kvAlarm) << "ringing screen not opened:" << e.what();
        }
    };
    return s;
}

}  // namespace kestova::alarm
