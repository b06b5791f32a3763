// MpvEngine: the media engine that drives one libmpv player.
//
// It turns the player's events into snapshots and keeps a two-entry player playlist for gapless
// succession: the item playing (entry 0) and the prepared successor (entry 1). The player keeps a
// finished item loaded and paused at its end, so that play() after `ended` restarts it at 0.
//
// Safe forms: every player is created with ytdl, scripts, config files, default key bindings and
// the on-screen controller off; only file, http and https addresses are opened, anything else
// becomes an error snapshot; per-file options and HTTP headers go to loadfile as a node map, and
// a header whose name is not an HTTP token or whose name or value holds CR, LF or NUL is refused
// (an error snapshot, the header never logged). An http(s) item that ends more than 3 s before its
// known duration is published as an error ("stream ended early") instead of `ended`, so that the
// caller can reopen it; a successor that was prepared behind it is not started.
//
// Requests: every request to the player is asynchronous, and its answer holds a place in the
// player's event queue until drained. At most 200 are outstanding; beyond that (a busy UI thread
// working off a backlog of media keys) requests wait here in order, coalesced: the newest write of
// a property and the newest seek stand for the earlier ones, and open() and stop() withdraw what
// was still waiting for the item they replace. No request is lost to a full queue, so the engine's
// view of the player (paused or not, what is loaded) stays the player's own.
//
// Events: libmpv's wakeup callback only posts, once until the posted drain has read the queue
// empty; events are drained on the UI thread, and events that nothing here handles are not
// requested. The start, load and end of an item count only for the player's entry that open() was
// answered with (or the successor it moves on to): an item that open() replaced may still report
// them. No exception leaves an event handler.
//
// Positions: the position and the buffered extent are not observed on the player's handle (the
// player reports the position dozens of times a second, each report a wake-up of the UI thread).
// A second client of the player, the reader, observes both without a wakeup callback: the player
// keeps their newest values in it as they change, and the engine takes them from it while playing,
// once per positionInterval (about 4 times a second) while the position is shown, once per
// restingInterval while it is not (setPositionsShown()), without a request to the player. They are
// asked for once when playback starts, restarts after a seek, or stops. A position is published
// about once per interval (the first after a start, a seek or the position being shown again at
// once), the buffered extent never by itself. The reading runs on a repeating coarse timer (up to
// 5 % early or late), so that the UI thread's other timers of the same pace wake it once for all.
//
// Output: the sound server shows the player's stream as "Kestova Media". The device that
// applyPreferences() names is chosen once the player lists it, and while it is not on the list the
// player uses "auto". Each read of the list makes the player ask every sound system anew (some
// 10 ms of CPU for the first): it is read once something uses it (audioOutputs(), which waits
// for the first answer, or preferences that name a device other than "auto"), and from then on
// when the player says it may have changed (devices come and go, but also a sink's volume or
// state changes), at most once per deviceListInterval.
//
// Picture: a player whose picture the views draw (no "vo" in the config) selects a video track
// only while a view holds its render context, which the view tells it on making and on freeing
// it; meanwhile a video plays as sound. Should an item still begin just as its view goes away,
// the failure of its picture output is not the file's: the item opens again where it was, as
// sound, with its successor behind it (once per item; a second such failure is an error).
//
// When the player cannot be created (libmpv refused the safe options), every operation does
// nothing, open() publishes an error snapshot and setEqualizer() answers false.
//
// Threads: the UI thread. The video view reaches the player through player().
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kestova/engine/media_engine.hpp"

struct mpv_event;
struct mpv_handle;
struct mpv_node;

namespace kestova::engine {

struct MpvPlayer;

class MpvEngine final : public MediaEngine {
public:
    struct Config {
        microseconds positionInterval = std::chrono::milliseconds(250);
        // The interval while nothing shows the position. It stays well below the 3 s by which an
        // http(s) item must end before its duration to count as cut off.
        microseconds restingInterval = std::chrono::seconds(1);
        // The shortest time between two reads of the output device list.
        std::chrono::milliseconds deviceListInterval{2000};
        // Player options set before the safe ones, e.g. {"ao", "null"}, {"vo", "null"} for tests or
        // {"ao", "pcm"}, {"ao-pcm-file", path} to capture the output.
        std::vector<std::pair<QByteArray, QByteArray>> options;
    };
    MpvEngine();
    explicit MpvEngine(Config config, QObject* parent = nullptr);
    ~MpvEngine() override;

    state::Stream<PlaybackSnapshot> snapshots() override;
    PlaybackSnapshot current() const override { return current_; }
    EngineCapabilities capabilities() const override { return playerCapabilities(); }
    // What every library player engine has, with or without a player.
    static EngineCapabilities playerCapabilities();

    QCoro::Task<void> open(MediaSource source, bool autoplay = true,
                           std::optional<microseconds> startAt = std::nullopt) override;
    QCoro::Task<void> prepareNext(std::optional<MediaSource> source, microseconds crossfade = {}) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(microseconds position) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setSpeed(double speed) override;
    QCoro::Task<void> setRepeatMode(RepeatSetting mode) override;
    QCoro::Task<void> selectAudioTrack(QString id) override;
    QCoro::Task<void> selectSubtitleTrack(std::optional<QString> id) override;
    QCoro::Task<void> loadExternalSubtitle(QUrl address) override;
    QCoro::Task<void> setSubtitleScale(double scale) override;
    QCoro::Task<void> setSubtitleDelay(microseconds delay) override;
    QCoro::Task<void> setAudioDelay(microseconds delay) override;
    QCoro::Task<void> setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) override;
    QCoro::Task<void> frameStep() override;
    QCoro::Task<void> setVideoEnabled(bool on) override;
    QCoro::Task<std::optional<QString>> hardwareDecoder() override;
    QCoro::Task<std::vector<AudioOutput>> audioOutputs() override;
    QCoro::Task<bool> setEqualizer(std::optional<std::vector<double>> gains) override;
    QCoro::Task<void> setSpeechAids(bool skipSilence, bool voiceBoost) override;
    QCoro::Task<void> applyPreferences(EnginePreferences prefs) override;
    QQuickItem* buildVideoView(std::optional<double> aspectRatio, VideoFit fit) override;
    MpvEngine* videoEngine() override { return this; }
    void setPositionsShown(bool shown) override;
    bool positionsShown() const { return shown_; }
    void dispose() override;

    // The player handle for the video renderer; none after dispose() or when it could not be made.
    std::shared_ptr<MpvPlayer> player() const { return player_; }
    // The view that holds the player's output is going (UI thread): no picture is selected from
    // now on, until a view tells of an output again.
    void outputLeaving() { onOutput(false); }
    // Writes a libmpv property as text (asynchronously; nothing without a player).
    void setProperty(const char* name, const QString& value);

private:
    struct Wake;
    // How a held request relates to newer ones: a newer write of the same property or a newer seek
    // replaces it, a read already held answers for a newer one, and a replacement of the item (open,
    // stop) withdraws the seeks, item commands and replacements held before it.
    enum class Lane { write, read, seek, item, replace };
    struct Request {
        Lane lane;
        QByteArray key;                       // the property written, the id of a read
        std::function<int(mpv_handle*)> send; // makes the asynchronous call; answers its result
        uint64_t reply = 0;                   // the answer's id of a loadfile
    };
    // Sends a request, or holds it while too many answers are outstanding or others are held.
    // Answers the player's refusal of a request sent at once; 0 when sent or held.
    int submit(Request request);
    void hold(Request request);
    void flush();  // sends what is held while there is room
    void command(Lane lane, std::vector<QByteArray> words);
    void drain();
    void handleEvent(const mpv_event& event);
    void onPlayingFlag(bool playing);
    void onCompleted();
    void onPosition(microseconds p);
    void askPosition();
    void onPositionTimer();
    // Publishes a position that moved; onBeat: called on a beat of the running timer.
    void publishPosition(bool onBeat);
    microseconds positionPace() const { return shown_ ? config_.positionInterval : config_.restingInterval; }
    void readReader(bool all);
    void discardReadings();
    void onDuration(microseconds d);
    void onTrackList(const mpv_node& list);
    void onError(const QString& message);
    void onStartFile(int64_t entryId);
    void onCommandReply(uint64_t reply, int error, const mpv_node* result);
    void onDevices(const mpv_node& list);
    void selectDevice();
    struct DevicesListed;
    void wantDevices();
    void readDevices();
    void onDevicesAnswered();
    void resumeListWaiters();
    void devicesNoticed();
    void onChapters(const mpv_node& list);
    void setNumber(const char* name, double value);
    void ask(uint64_t id, const char* name, int format);
    void onEndOfFile();
    bool recover();
    void refreshSelection();
    void refreshChapters();
    void refreshVideoSize();
    void applyFilters();
    bool endedEarly() const;
    void haltEarlyEnd();
    void recomputePlaying();
    void selectVideo();
    void onOutput(bool ready);
    void reopenWithoutPicture();
    void reopenWhereItWas();
    void resync();
    bool appendItem(const MediaSource& source, bool replace, std::optional<microseconds> startAt,
                    QString* refused);

    void publish(PlaybackSnapshot s);
    void publishCurrent();
    PlaybackSnapshot fresh(PlaybackStatus status, std::optional<MediaSource> source) const;

    Config config_;
    std::shared_ptr<MpvPlayer> player_;
    std::unique_ptr<Wake> wake_;
    std::deque<Request> held_;
    int outstanding_ = 0;  // requests sent whose answers were not drained yet
    SnapshotHub hub_;
    PlaybackSnapshot current_ = idle_snapshot();
    microseconds lastPublishedPosition_{0};  // the position of the last published snapshot
    // The readings while playing, one per interval after the last published position, and the
    // publication of a position held back by the interval.
    QTimer positionTimer_;
    std::chrono::steady_clock::time_point lastPositionEmit_{};
    bool shown_ = true;                      // something shows the position
    mpv_handle* reader_ = nullptr;           // the reader (destroyed before the player is let go of)
    struct Readings {
        std::optional<microseconds> position, buffered;
    } readings_;                             // taken from the reader, not used yet
    std::optional<QString> equalizerChain_;
    bool normalize_ = false;
    bool skipSilence_ = false, voiceBoost_ = false;
    std::optional<MediaSource> pendingNext_;
    bool successorQueued_ = false;           // pendingNext_ sits at index 1 of the player's playlist
    std::optional<int64_t> currentEntry_;    // playlist entry id of the item playing
    std::optional<int64_t> openedEntry_;     // the entry id of open()'s item, from the player's answer
    int64_t startedEntry_ = -1;              // the entry of the last start-file event
    uint64_t generation_ = 0;                // counts open() and stop(), to drop late answers
    std::optional<MediaSource> chapterSource_;
    std::vector<AudioOutput> devices_;       // as the player lists them
    bool devicesWanted_ = false;             // something uses the list: it is read and kept up to date
    bool devicesListed_ = false;             // the player answered a read of it
    std::vector<std::coroutine_handle<>> listWaiters_;  // audioOutputs() waiting for the first answer
    QTimer deviceTimer_;                     // a read of the device list after a notice
    std::chrono::steady_clock::time_point lastDeviceRead_{};
    std::optional<QString> wantedDevice_;    // the preferences' device; none until they are applied
    QString device_ = QStringLiteral("auto");  // the player's "audio-device" as last written
    QString hwdec_;                          // "hwdec-current"
    // The player's own state as last reported.
    // The player's "eof-reached" turns true when the demuxer has read the whole item, before the
    // last of it is heard; the item is complete when the player then pauses at its end by itself.
    bool paused_ = true;       // the "pause" property
    bool pauseRequested_ = false;
    bool eofReached_ = false;
    bool loaded_ = false;      // a file of ours is loaded (set on file-loaded, kept across gapless)
    bool playingFlag_ = false; // loaded_ && !paused_, as last handed to onPlayingFlag
    bool halted_ = false;      // an early end stopped the player; its late events are ignored
    long long width_ = 0, height_ = 0;
    bool videoEnabled_ = true;
    bool drawnByViews_ = false;  // the video output is the views' (no "vo" given in the config)
    bool outputReady_ = false;   // a view holds the player's render context (as last told)
    bool pictureRetried_ = false;  // the item was opened again after its picture output failed
    bool awaitingView_ = false;    // an item with nothing but a picture waits for a view to show it
    bool pictureFailed_ = false;   // the video output said it could not start since the last item began
    std::optional<microseconds> startAt_;  // where open() started the item playing
    bool disposed_ = false;
};

}  // namespace kestova::engine
