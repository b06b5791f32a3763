#include "kestova/engine/mpv_engine.hpp"

#include <mpv/client.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>

#include "engine_log.hpp"
#include "mpv_player.hpp"
#include "mpv_texts.hpp"
#include "kestova/engine/video_view.hpp"

namespace kestova::engine {

MpvPlayer::~MpvPlayer() {
    mpv_handle* h = handle;
    if (!h) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [h] { mpv_terminate_destroy(h); }, Qt::QueuedConnection);
        return;
    }
    mpv_terminate_destroy(h);
}

namespace {

using namespace std::chrono;

constexpr microseconds kEarlyEndMargin = seconds(3);
const QString kEndedEarly = QStringLiteral("stream ended early");

// Ids of observed properties and of asynchronous reads (their answers go through the same handlers).
enum Observed : uint64_t {
    kPause = 1, kEofReached, kTimePos, kDuration, kPausedForCache, kCacheTime, kVolume, kSpeed,
    kTrackList, kAid, kSid, kWidth, kHeight, kDevices, kHwdec, kSelectedAudio, kSelectedSub, kChapters,
    kDevicesNotice
};
// Answers of loadfile commands: the kind in the top byte, the open's generation below.
constexpr uint64_t kOpenReply = 1ull << 56, kAppendReply = 2ull << 56, kReplyKind = 0xffull << 56;

microseconds from_seconds(double s) {
    if (!std::isfinite(s)) return microseconds(0);
    return microseconds(static_cast<int64_t>(std::llround(s * 1e6)));
}

// A node map built for one command; owns every text it points to.
class NodeMap {
public:
    void add(const char* key, const QByteArray& value) {
        keys_.push_back(store(key));
        mpv_node n{};
        n.format = MPV_FORMAT_STRING;
        n.u.string = store(value);
        values_.push_back(n);
    }
    void add(const char* key, NodeMap& child) {
        keys_.push_back(store(key));
        values_.push_back(*child.node());
    }
    bool empty() const { return keys_.empty(); }
    mpv_node* node() {
        list_.num = static_cast<int>(values_.size());
        list_.values = values_.data();
        list_.keys = keys_.data();
        node_.format = MPV_FORMAT_NODE_MAP;
        node_.u.list = &list_;
        return &node_;
    }

private:
    char* store(const QByteArray& text) { return texts_.emplace_back(text).data(); }
    std::deque<QByteArray> texts_;
    std::vector<char*> keys_;
    std::vector<mpv_node> values_;
    mpv_node_list list_{};
    mpv_node node_{};
};

// Answers outstanding at once: libmpv keeps 1000 places for answers and events together, and
// refuses a request when they are taken.
constexpr int kMaxOutstanding = 200;

bool is_reply(mpv_event_id id) {
    return id == MPV_EVENT_COMMAND_REPLY || id == MPV_EVENT_GET_PROPERTY_REPLY || id == MPV_EVENT_SET_PROPERTY_REPLY;
}

std::optional<QString> node_text(const mpv_node& n) {
    if (n.format == MPV_FORMAT_STRING && n.u.string) return QString::fromUtf8(n.u.string);
    return std::nullopt;
}

const mpv_node* map_get(const mpv_node& map, const char* key) {
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list) return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (qstrcmp(map.u.list->keys[i], key) == 0) return &map.u.list->values[i];
    return nullptr;
}

QString address_text(const QUrl& address) {
    return address.isLocalFile() ? address.toLocalFile() : QString::fromUtf8(address.toEncoded());
}

}  // namespace

// libmpv calls its wake-up callback on its own threads, with the player's locks held, at most
// once until the queue has been read empty. One drain is posted per wake-up; a wake-up that
// comes while a drain is posted or running posts nothing: the drain reads on until the queue is
// empty and no wake-up came meanwhile.
struct MpvEngine::Wake {
    enum State : int { idle, posted, draining, dirty };
    explicit Wake(MpvEngine* e) : engine(e) {}
    MpvEngine* engine;
    std::atomic<int> state{idle};
    static void callback(void* data) {
        auto* w = static_cast<Wake*>(data);
        int s = w->state.load();
        while (s == idle || s == draining) {
            if (w->state.compare_exchange_weak(s, s == idle ? posted : dirty)) {
                if (s == idle) QMetaObject::invokeMethod(w->engine, [w] { w->engine->drain(); }, Qt::QueuedConnection);
                return;
            }
        }
    }
    // No event of the player waits to be read (every one that came before is handled).
    bool quiet() const { return state.load() == idle; }
};

MpvEngine::MpvEngine() : MpvEngine(Config{}) {}

MpvEngine::MpvEngine(Config config, QObject* parent) : MediaEngine(parent), config_(std::move(config)) {
    mpv_handle* h = mpv_create();
    if (!h) {
        qCWarning(kvEngine, "libmpv could not create a player (is LC_NUMERIC \"C\"?)");
        return;
    }
    auto player = std::make_shared<MpvPlayer>(h);
    for (const auto& [name, value] : config_.options)
        if (mpv_set_option_string(h, name.constData(), value.constData()) < 0)
            qCWarning(kvEngine, "libmpv refused the option %s", name.constData());
    // The safe forms come last so that nothing above undoes them; a player that refuses one is
    // not used at all.
    static const std::pair<const char*, const char*> safe[] = {
        {"ytdl", "no"}, {"load-scripts", "no"}, {"config", "no"}, {"input-default-bindings", "no"}, {"osc", "no"}};
    for (const auto& [name, value] : safe) {
        if (mpv_set_option_string(h, name, value) < 0) {
            qCWarning(kvEngine, "libmpv refused the option %s=%s: no player", name, value);
            return;
        }
    }
    // The player's working form: it stays alive without a file, keeps a finished item paused at its
    // end, plays the sound of a video that has no view yet, prefetches the successor and joins it
    // without a gap; attached pictures are not video.
    static const std::pair<const char*, const char*> base[] = {
        {"idle", "yes"}, {"keep-open", "yes"}, {"stop-playback-on-init-failure", "no"}, {"prefetch-playlist", "yes"}, {"gapless-audio", "yes"},
        {"audio-display", "no"}, {"input-vo-keyboard", "no"}, {"load-stats-overlay", "no"},
        {"load-osd-console", "no"}, {"load-auto-profiles", "no"}, {"terminal", "no"},
        {"sub-font-size", "32"}, {"sub-color", "#FFFFFFFF"}, {"sub-back-color", "#AA000000"},
        {"sub-margin-y", "24"}, {"background", "#080808"}, {"audio-client-name", "Kestova Media"}};
    for (const auto& [name, value] : base) mpv_set_option_string(h, name, value);
    drawnByViews_ = std::none_of(config_.options.begin(), config_.options.end(), [](const auto& o) { return o.first == "vo"; });
    if (drawnByViews_) mpv_set_option_string(h, "vo", "libmpv");
    if (mpv_initialize(h) < 0) {
        qCWarning(kvEngine, "libmpv could not start a player");
        return;
    }
    static const struct {
        Observed id;
        const char* name;
        mpv_format format;
    } observed[] = {{kPause, "pause", MPV_FORMAT_FLAG},
                    {kEofReached, "eof-reached", MPV_FORMAT_FLAG},
                    {kDuration, "duration", MPV_FORMAT_DOUBLE},
                    {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
                    {kVolume, "volume", MPV_FORMAT_DOUBLE},
                    {kSpeed, "speed", MPV_FORMAT_DOUBLE},
                    {kTrackList, "track-list", MPV_FORMAT_NODE},
                    {kAid, "aid", MPV_FORMAT_STRING},
                    {kSid, "sid", MPV_FORMAT_STRING},
                    {kWidth, "width", MPV_FORMAT_INT64},
                    {kHeight, "height", MPV_FORMAT_INT64},
                    {kHwdec, "hwdec-current", MPV_FORMAT_STRING},
                    // Only a notice, without its value: reading the list makes the player ask every
                    // sound system anew, and the notice comes with every start and end of an item
                    // and, from PulseAudio, with every change of a sink (its volume, its state).
                    {kDevicesNotice, "audio-device-list", MPV_FORMAT_NONE}};
    for (const auto& o : observed) mpv_observe_property(h, o.id, o.name, o.format);
    // The failure of the video output to start is told only in its fatal messages (the item then
    // ends with a generic error).
    mpv_request_log_messages(h, "fatal");
    // Events that nothing here handles would only wake the UI thread.
    for (mpv_event_id id : {MPV_EVENT_IDLE, MPV_EVENT_TICK, MPV_EVENT_CLIENT_MESSAGE, MPV_EVENT_VIDEO_RECONFIG,
                            MPV_EVENT_AUDIO_RECONFIG, MPV_EVENT_SEEK})
        mpv_request_event(h, id, 0);
    // The reader: a second client of the same player without a wake-up callback and without
    // events. The player keeps the position and the buffered extent up to date in it as they
    // change, at no cost to this thread; they are taken from it when positions are published.
    if ((reader_ = mpv_create_client(h, "kestova_reader"))) {
        for (int id = MPV_EVENT_SHUTDOWN; id <= MPV_EVENT_HOOK; ++id)
            if (id != MPV_EVENT_PROPERTY_CHANGE) mpv_request_event(reader_, static_cast<mpv_event_id>(id), 0);
        mpv_observe_property(reader_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(reader_, kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    }
    player_ = std::move(player);
    player_->listen(this, [this](bool ready) { onOutput(ready); });
    deviceTimer_.setSingleShot(true);
    deviceTimer_.callOnTimeout(this, [this] { readDevices(); });
    // Coarse: it may come up to 5 % early or late, and on the same beat as the UI thread's other
    // timers of this pace (the shown position's own steps), so that one wake-up serves them all.
    positionTimer_.setTimerType(Qt::CoarseTimer);
    positionTimer_.callOnTimeout(this, [this] { onPositionTimer(); });
    // Events queued before the callback was set wake nobody: drain once now.
    wake_ = std::make_unique<Wake>(this);
    mpv_set_wakeup_callback(h, &Wake::callback, wake_.get());
    Wake::callback(wake_.get());
}

MpvEngine::~MpvEngine() { dispose(); }

void MpvEngine::dispose() {
    if (disposed_) return;
    disposed_ = true;
    positionTimer_.stop();
    deviceTimer_.stop();
    hub_.close();
    // Before the player is let go of: its destruction waits for every client of it to be gone.
    if (reader_) mpv_destroy(std::exchange(reader_, nullptr));
    if (player_) {
        mpv_set_wakeup_callback(player_->handle, nullptr, nullptr);
        player_->listen(nullptr, {});
        held_.clear();
        const char* stop[] = {"stop", nullptr};
        mpv_command_async(player_->handle, 0, stop);  // its answer is never read
        player_.reset();  // a view still drawing keeps the handle until its render context is gone
    }
    resumeListWaiters();  // with the list as it is
}

state::Stream<PlaybackSnapshot> MpvEngine::snapshots() { return hub_.stream(); }

EngineCapabilities MpvEngine::playerCapabilities() {
    static const EngineCapabilities caps = [] {
        EngineCapabilities c;
        c.flags.fill(true);
        c.flags[EngineCapabilities::crossfade] = false;
        c.flags[EngineCapabilities::skipSilence] = false;
        return c;
    }();
    return caps;
}

void MpvEngine::publish(PlaybackSnapshot s) {
    current_ = std::move(s);
    publishCurrent();
}

void MpvEngine::publishCurrent() {
    lastPublishedPosition_ = current_.position;
    if (!disposed_) hub_.publish(current_);
}

PlaybackSnapshot MpvEngine::fresh(PlaybackStatus status, std::optional<MediaSource> source) const {
    PlaybackSnapshot s;
    s.status = status;
    s.source = std::move(source);
    s.volume = current_.volume;
    s.speed = current_.speed;
    s.repeat = current_.repeat;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Requests
//
// Every request from the UI thread is asynchronous: libmpv may wait on the video renderer for
// some of them, and the renderer may wait on the UI thread. Each answer takes a place in the
// player's event queue until it is drained, so while the UI thread is busy (a backlog of media
// keys, say) requests are held here instead of being refused by the player.

int MpvEngine::submit(Request request) {
    if (!player_) return MPV_ERROR_UNINITIALIZED;
    if (held_.empty() && outstanding_ < kMaxOutstanding) {
        const int r = request.send(player_->handle);
        if (r >= 0) {
            ++outstanding_;
            return 0;
        }
        if (r != MPV_ERROR_EVENT_QUEUE_FULL) return r;
    }
    hold(std::move(request));
    return 0;
}

void MpvEngine::hold(Request request) {
    auto withdraw = [this](auto superseded) {
        held_.erase(std::remove_if(held_.begin(), held_.end(), superseded), held_.end());
    };
    switch (request.lane) {
    case Lane::write:  // the newest value of a property is the one that counts
        withdraw([&](const Request& h) { return h.lane == Lane::write && h.key == request.key; });
        break;
    case Lane::read:  // the waiting read answers for this one as well
        if (std::any_of(held_.begin(), held_.end(), [&](const Request& h) { return h.lane == Lane::read && h.key == request.key; }))
            return;
        break;
    case Lane::seek:
        withdraw([](const Request& h) { return h.lane == Lane::seek; });
        break;
    case Lane::replace:  // what was asked of the item that this replaces no longer matters
        withdraw([](const Request& h) { return h.lane == Lane::seek || h.lane == Lane::item || h.lane == Lane::replace; });
        break;
    case Lane::item:
        break;
    }
    held_.push_back(std::move(request));
}

void MpvEngine::flush() {
    while (player_ && !held_.empty() && outstanding_ < kMaxOutstanding) {
        const int r = held_.front().send(player_->handle);
        if (r == MPV_ERROR_EVENT_QUEUE_FULL) return;  // again after the next drain
        Request sent = std::move(held_.front());
        held_.pop_front();
        if (r >= 0) {
            ++outstanding_;
        } else if (sent.reply) {
            onCommandReply(sent.reply, r, nullptr);  // a loadfile refused: as if the player had answered so
        } else {
            qCWarning(kvEngine, "the player refused a request: %s", mpv_error_string(r));
        }
    }
}

void MpvEngine::setProperty(const char* name, const QString& value) {
    QByteArray key(name), text = value.toUtf8();
    submit({Lane::write, key, [key, text](mpv_handle* h) {
                const char* data = text.constData();
                return mpv_set_property_async(h, 0, key.constData(), MPV_FORMAT_STRING, &data);
            }});
}

void MpvEngine::setNumber(const char* name, double value) {
    QByteArray key(name);
    submit({Lane::write, key, [key, value](mpv_handle* h) mutable {
                return mpv_set_property_async(h, 0, key.constData(), MPV_FORMAT_DOUBLE, &value);
            }});
}

void MpvEngine::ask(uint64_t id, const char* name, int format) {
    QByteArray property(name);
    submit({Lane::read, QByteArray::number(static_cast<qulonglong>(id)), [id, property, format](mpv_handle* h) {
                return mpv_get_property_async(h, id, property.constData(), static_cast<mpv_format>(format));
            }});
}

void MpvEngine::command(Lane lane, std::vector<QByteArray> words) {
    submit({lane, {}, [words = std::move(words)](mpv_handle* h) {
                std::vector<const char*> args;
                for (const QByteArray& w : words) args.push_back(w.constData());
                args.push_back(nullptr);
                return mpv_command_async(h, 0, args.data());
            }});
}

// ---------------------------------------------------------------------------------------------
// Events

void MpvEngine::drain() {
    wake_->state = Wake::draining;
    for (;;) {
        while (player_) {
            const mpv_event* event = mpv_wait_event(player_->handle, 0);
            if (!event || event->event_id == MPV_EVENT_NONE) break;
            if (is_reply(event->event_id) && outstanding_ > 0) --outstanding_;
            try {
                handleEvent(*event);
            } catch (...) {
                qCWarning(kvEngine, "a player event failed: %s", qPrintable(state::error_text(std::current_exception())));
            }
        }
        // A wake-up during the drain posted nothing: read on until none came.
        int expected = Wake::draining;
        if (wake_->state.compare_exchange_strong(expected, Wake::idle)) break;
        wake_->state = Wake::draining;
    }
    flush();
}

void MpvEngine::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        // Only fatal messages are asked for; the video output's own say that it could not start.
        const auto* m = static_cast<const mpv_event_log_message*>(event.data);
        if (m && m->prefix && qstrncmp(m->prefix, "vo", 2) == 0) pictureFailed_ = true;
        return;
    }
    case MPV_EVENT_START_FILE:
        readings_ = {};
        pictureFailed_ = false;
        onStartFile(static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
        return;
    case MPV_EVENT_COMMAND_REPLY:
        onCommandReply(event.reply_userdata, event.error,
                       event.data ? &static_cast<const mpv_event_command*>(event.data)->result : nullptr);
        return;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        if (event.error < 0) {
            if (event.reply_userdata == kDevices) onDevicesAnswered();  // none listed
            // The player has no "current-tracks/sub" while subtitles are off (no audio track
            // likewise): the read fails, and that means no track is selected.
            if (event.reply_userdata == kSelectedAudio || event.reply_userdata == kSelectedSub) {
                PlaybackSnapshot s = current_;
                (event.reply_userdata == kSelectedAudio ? s.selectedAudio : s.selectedSubtitle).reset();
                if (s.selectedAudio != current_.selectedAudio || s.selectedSubtitle != current_.selectedSubtitle)
                    publish(std::move(s));
            }
            return;
        }
        break;
    case MPV_EVENT_FILE_LOADED:
        readings_ = {};
        // Only the item playing counts: an item that open() replaced may still report its load.
        if (halted_ || !currentEntry_ || startedEntry_ != *currentEntry_) return;
        loaded_ = true;
        resync();
        recomputePlaying();
        return;
    case MPV_EVENT_PLAYBACK_RESTART:  // playback (re)started after a load or a seek
        if (halted_) return;
        // The reader's values from before do not count; the position from here on is published
        // at once.
        discardReadings();
        lastPositionEmit_ = {};
        askPosition();
        return;
    case MPV_EVENT_END_FILE: {
        readings_ = {};
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!currentEntry_ || end->playlist_entry_id != *currentEntry_) return;  // a replaced item's end
        if (end->reason == MPV_END_FILE_REASON_ERROR && (pictureFailed_ || end->error == MPV_ERROR_VO_INIT_FAILED) &&
            !halted_ && !pictureRetried_) {
            reopenWithoutPicture();
            return;
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR && end->error == MPV_ERROR_NOTHING_TO_PLAY && !halted_ &&
            drawnByViews_ && !outputReady_ && videoEnabled_) {
            // A video without sound while no view holds the picture's output: there is nothing to
            // play until a view shows it, which is no fault of the file. It opens again then.
            qCInfo(kvEngine, "an item without sound waits for a view to show its picture");
            loaded_ = false;
            playingFlag_ = false;
            awaitingView_ = true;
            return;
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            loaded_ = false;
            playingFlag_ = false;
            qCInfo(kvEngine, "the player could not play an item: %s", mpv_error_string(end->error));
            onError(mpv_texts::failure_text(end->error, current_.source ? mpv_texts::file_state(current_.source->address())
                                                                        : mpv_texts::FileState::notLocal));
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
            onEndOfFile();
        }
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        break;
    default:
        return;
    }
    if (!event.data) return;
    const auto* prop = static_cast<const mpv_event_property*>(event.data);
    const bool none = prop->format == MPV_FORMAT_NONE || !prop->data;
    auto flag = [&] { return !none && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data) != 0; };
    auto real = [&]() -> std::optional<double> {
        if (none || prop->format != MPV_FORMAT_DOUBLE) return std::nullopt;
        return *static_cast<double*>(prop->data);
    };
    switch (event.reply_userdata) {
    case kPause:
        paused_ = flag();
        if (!paused_) pauseRequested_ = false;
        if (paused_ && eofReached_ && !pauseRequested_) onCompleted();
        recomputePlaying();
        break;
    case kEofReached:
        eofReached_ = flag();
        if (eofReached_ && paused_ && !pauseRequested_ && loaded_) onCompleted();
        break;
    case kTimePos:
        if (auto v = real(); v && !halted_) onPosition(from_seconds(*v));
        break;
    case kDuration:
        if (auto v = real(); v && !halted_) onDuration(from_seconds(*v));
        break;
    case kPausedForCache: {
        PlaybackSnapshot s = current_;
        s.buffering = flag();
        if (s.buffering != current_.buffering) publish(std::move(s));
        break;
    }
    case kCacheTime:
        if (auto v = real()) current_.buffered = from_seconds(*v);
        break;
    case kVolume:
        if (auto v = real()) {
            PlaybackSnapshot s = current_;
            s.volume = std::clamp(*v / 100.0, 0.0, 1.0);
            publish(std::move(s));
        }
        break;
    case kSpeed:
        if (auto v = real()) {
            PlaybackSnapshot s = current_;
            s.speed = *v;
            publish(std::move(s));
        }
        break;
    case kTrackList:
        // Until the item that open() asked for is loaded, a list is the replaced item's (its
        // change may still be on the way); the load asks for the new item's list (resync).
        if (!loaded_) break;
        if (!none && prop->format == MPV_FORMAT_NODE) onTrackList(*static_cast<mpv_node*>(prop->data));
        break;
    case kAid:
    case kSid:
        QMetaObject::invokeMethod(this, [this] { refreshSelection(); }, Qt::QueuedConnection);
        break;
    case kDevices:
        devices_.clear();
        if (!none && prop->format == MPV_FORMAT_NODE) onDevices(*static_cast<mpv_node*>(prop->data));
        selectDevice();
        onDevicesAnswered();
        break;
    case kDevicesNotice:
        devicesNoticed();
        break;
    case kHwdec:
        hwdec_ = (!none && prop->format == MPV_FORMAT_STRING) ? QString::fromUtf8(*static_cast<char**>(prop->data)).trimmed() : QString();
        break;
    case kSelectedAudio:
    case kSelectedSub: {
        std::optional<QString> id;
        if (!none && prop->format == MPV_FORMAT_STRING) id = QString::fromUtf8(*static_cast<char**>(prop->data));
        if (id && id->isEmpty()) id.reset();
        PlaybackSnapshot s = current_;
        (event.reply_userdata == kSelectedAudio ? s.selectedAudio : s.selectedSubtitle) = id;
        if (s.selectedAudio != current_.selectedAudio || s.selectedSubtitle != current_.selectedSubtitle) publish(std::move(s));
        break;
    }
    case kChapters:
        if (!none && prop->format == MPV_FORMAT_NODE) onChapters(*static_cast<mpv_node*>(prop->data));
        break;
    case kWidth:
    case kHeight: {
        const long long v = (!none && prop->format == MPV_FORMAT_INT64) ? *static_cast<int64_t*>(prop->data) : 0;
        (event.reply_userdata == kWidth ? width_ : height_) = v;
        refreshVideoSize();
        break;
    }
    default:
        break;
    }
}

void MpvEngine::resync() {
    // A property whose value did not change between two items (equal durations or track lists
    // across a gapless seam) reports nothing: ask for what describes the item now that it is loaded.
    ask(kDuration, "duration", MPV_FORMAT_DOUBLE);
    ask(kTrackList, "track-list", MPV_FORMAT_NODE);
    ask(kWidth, "width", MPV_FORMAT_INT64);
    ask(kHeight, "height", MPV_FORMAT_INT64);
}

void MpvEngine::recomputePlaying() {
    const bool playing = loaded_ && !paused_;
    // A load that was paused before it ended changes no flag, yet it is no longer loading.
    const bool settles = loaded_ && current_.status == PlaybackStatus::loading;
    if (playing == playingFlag_ && !settles) return;
    playingFlag_ = playing;
    // While playing, the position is read when the interval is over; once it stops, where it
    // stopped is asked for.
    if (playing) {
        if (!positionTimer_.isActive()) positionTimer_.start(duration_cast<milliseconds>(positionPace()));
    } else {
        askPosition();
    }
    onPlayingFlag(playing);
}

void MpvEngine::askPosition() {
    if (disposed_) return;
    ask(kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    ask(kCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
}

void MpvEngine::readReader(bool all) {
    // At most one value per property waits, the newest, and the reader hands them out in turn. A
    // read of an empty reader sleeps on a lock until an expired deadline (libmpv 0.35): unless
    // everything is wanted, the reading stops at the position, which changes whenever playback
    // moves on; a waiting extent comes out first the next time.
    for (int i = 0; i < 4; ++i) {
        const mpv_event* e = mpv_wait_event(reader_, 0);
        if (!e || e->event_id == MPV_EVENT_NONE) return;
        const auto* prop = static_cast<const mpv_event_property*>(e->data);
        const bool position = e->reply_userdata == kTimePos;
        if (e->event_id == MPV_EVENT_PROPERTY_CHANGE && prop && prop->format == MPV_FORMAT_DOUBLE && prop->data)
            (position ? readings_.position : readings_.buffered) = from_seconds(*static_cast<const double*>(prop->data));
        if (position && !all) return;
    }
}

void MpvEngine::discardReadings() {
    if (reader_) readReader(true);
    readings_ = {};
}

void MpvEngine::onPositionTimer() {
    if (disposed_ || halted_) return;
    if (playingFlag_) {
        if (reader_) {
            readReader(false);
            // The player queues an event (and wakes this thread for it) before it takes the
            // reader's next values, so they are known to be no older than every event handled
            // here only while none waits: a value read while one waits may belong to what that
            // event changes (the next item, say). It is kept until the events are handled, and
            // dropped if they start, load or end an item or restart playback.
            if (wake_->quiet()) {
                if (readings_.buffered) current_.buffered = *readings_.buffered;
                const auto p = readings_.position;
                readings_ = {};
                if (p && !(*p > microseconds(0) && recover())) current_.position = std::max(*p, microseconds(0));
            }
        } else {
            askPosition();  // answered through onPosition()
        }
    }
    publishPosition(true);
}

void MpvEngine::onStartFile(int64_t entryId) {
    startedEntry_ = entryId;
    if (halted_) return;
    if (!currentEntry_) {
        // The item that open() handed over, once the player has named its entry. Items that open()
        // replaced may still start before it; they are not ours any more.
        if (openedEntry_ == entryId) currentEntry_ = entryId;
        return;
    }
    if (!pendingNext_ || entryId == *currentEntry_) return;
    // The player moved on to the prepared successor by itself: that is the successor's first
    // snapshot, and the finished item leaves the playlist.
    currentEntry_ = entryId;
    successorQueued_ = false;
    MediaSource next = *std::exchange(pendingNext_, std::nullopt);
    width_ = height_ = 0;
    startAt_.reset();
    pictureRetried_ = false;
    awaitingView_ = false;
    // The player keeps its pause state across the seam: a pause that came just before it (or a
    // move while paused) starts the successor paused, and nothing else would report that.
    publish(fresh(paused_ ? PlaybackStatus::paused : PlaybackStatus::playing, std::move(next)));
    command(Lane::item, {"playlist-remove", "0"});
}

void MpvEngine::onCommandReply(uint64_t reply, int error, const mpv_node* result) {
    const uint64_t kind = reply & kReplyKind;
    if (kind != kOpenReply && kind != kAppendReply) return;
    if ((reply & ~kReplyKind) != generation_) return;  // an answer for an earlier open
    if (error >= 0) {
        // The player answers loadfile with the new entry's id before it starts the item.
        const mpv_node* id = result ? map_get(*result, "playlist_entry_id") : nullptr;
        if (kind == kOpenReply && id && id->format == MPV_FORMAT_INT64) openedEntry_ = id->u.int64;
        return;
    }
    if (kind == kAppendReply) {
        qCWarning(kvEngine, "the next item cannot be prepared: %s", mpv_error_string(error));
        pendingNext_.reset();
        successorQueued_ = false;
        return;
    }
    qCInfo(kvEngine, "the player refused an item: %s", mpv_error_string(error));
    PlaybackSnapshot s = current_;
    s.status = PlaybackStatus::error;
    s.error = PlaybackError{mpv_texts::failure_text(error, s.source ? mpv_texts::file_state(s.source->address())
                                                                   : mpv_texts::FileState::notLocal)};
    publish(std::move(s));
}

void MpvEngine::onDevices(const mpv_node& list) {
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list) return;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& d = list.u.list->values[i];
        const mpv_node* name = map_get(d, "name");
        const mpv_node* description = map_get(d, "description");
        AudioOutput o;
        o.id = name ? node_text(*name).value_or(QString()) : QString();
        if (o.id.isEmpty()) continue;
        if (o.id != QLatin1String("auto")) {
            o.name = description ? node_text(*description).value_or(QString()) : QString();
            if (o.name.isEmpty()) o.name = o.id;
        }
        devices_.push_back(std::move(o));
    }
}

void MpvEngine::onPlayingFlag(bool playing) {
    const PlaybackStatus st = current_.status;
    if (!playing && (st == PlaybackStatus::idle || st == PlaybackStatus::error)) return;
    PlaybackSnapshot s = current_;
    if (playing) s.status = PlaybackStatus::playing;
    else if (st != PlaybackStatus::ended) s.status = PlaybackStatus::paused;
    publish(std::move(s));
}

bool MpvEngine::endedEarly() const {
    if (!current_.source || !mpv_texts::is_remote(current_.source->address())) return false;
    return current_.duration > microseconds(0) && current_.position + kEarlyEndMargin < current_.duration;
}

void MpvEngine::haltEarlyEnd() {
    // The stream was cut off: the player saw a normal end of file. Publish it as an error so that
    // the reopen path runs, and keep a prepared successor from starting behind it.
    halted_ = true;
    loaded_ = playingFlag_ = false;
    pendingNext_.reset();
    successorQueued_ = false;
    command(Lane::replace, {"stop"});
    PlaybackSnapshot s = current_;
    s.status = PlaybackStatus::error;
    s.error = PlaybackError{kEndedEarly};
    publish(std::move(s));
}

void MpvEngine::onEndOfFile() {
    if (!halted_ && endedEarly()) haltEarlyEnd();
}

void MpvEngine::onCompleted() {
    if (halted_) return;
    if (endedEarly()) {
        haltEarlyEnd();
        return;
    }
    if (current_.repeat != RepeatSetting::off || pendingNext_) return;
    PlaybackSnapshot s = current_;
    s.status = PlaybackStatus::ended;
    publish(std::move(s));
}

bool MpvEngine::recover() {
    if (current_.status != PlaybackStatus::error || !current_.error) return false;
    PlaybackSnapshot s = current_;
    s.status = playingFlag_ ? PlaybackStatus::playing : PlaybackStatus::paused;
    s.error = PlaybackError{current_.error->message};
    publish(std::move(s));
    return true;
}

void MpvEngine::onPosition(microseconds p) {
    if (p > microseconds(0) && recover()) return;
    // Across a gapless seam the player counts the successor from the sound it still holds of the
    // finished item: below 0 until that has played. The successor is at its start meanwhile.
    current_.position = std::max(p, microseconds(0));
    const auto pace = positionPace();
    const auto since = steady_clock::now() - lastPositionEmit_;
    if (since >= pace) {
        publishPosition(false);
        return;
    }
    // Held until the interval is over, so that the views never wait twice the interval.
    if (!positionTimer_.isActive())
        positionTimer_.start(duration_cast<milliseconds>(pace - since) + milliseconds(1));
}

void MpvEngine::publishPosition(bool onBeat) {
    if (disposed_ || halted_) {
        positionTimer_.stop();
        return;
    }
    if (current_.position != lastPublishedPosition_) {
        lastPositionEmit_ = steady_clock::now();
        publishCurrent();
    }
    if (!playingFlag_) {
        positionTimer_.stop();
        return;
    }
    // The next reading one interval after this one: the repeating timer goes on as it is when
    // this was its own beat at the pace, and starts again from here otherwise.
    const int pace = static_cast<int>(duration_cast<milliseconds>(positionPace()).count());
    if (!onBeat || !positionTimer_.isActive() || positionTimer_.interval() != pace) positionTimer_.start(pace);
}

void MpvEngine::setPositionsShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // Shown again: the position as it is now, at once, and the player's pace from there on.
    if (shown && playingFlag_ && !disposed_ && !halted_) {
        lastPositionEmit_ = {};
        onPositionTimer();
        return;
    }
    if (playingFlag_ && positionTimer_.isActive()) positionTimer_.start(duration_cast<milliseconds>(positionPace()));
}

void MpvEngine::onDuration(microseconds d) {
    const bool newlyKnown = d >= microseconds(1) && current_.duration == microseconds(0);
    current_.duration = d;
    if (newlyKnown) QMetaObject::invokeMethod(this, [this] { refreshChapters(); }, Qt::QueuedConnection);
    if (d > microseconds(0) && recover()) return;
    publishCurrent();
}

void MpvEngine::onTrackList(const mpv_node& list) {
    PlaybackSnapshot s = current_;
    s.audioTracks.clear();
    s.subtitleTracks.clear();
    if (list.format == MPV_FORMAT_NODE_ARRAY && list.u.list) {
        for (int i = 0; i < list.u.list->num; ++i) {
            const mpv_node& t = list.u.list->values[i];
            const mpv_node* type = map_get(t, "type");
            const mpv_node* id = map_get(t, "id");
            if (!type || !id) continue;
            TrackInfo info;
            if (id->format == MPV_FORMAT_INT64) info.id = QString::number(id->u.int64);
            else if (auto text = node_text(*id)) info.id = *text;
            if (info.id.isEmpty() || info.id == QLatin1String("auto") || info.id == QLatin1String("no")) continue;
            if (const mpv_node* n = map_get(t, "title")) info.title = node_text(*n);
            if (const mpv_node* n = map_get(t, "lang")) info.language = node_text(*n);
            if (const mpv_node* n = map_get(t, "codec")) info.codec = node_text(*n);
            const auto kind = node_text(*type);
            if (kind == QLatin1String("audio")) s.audioTracks.push_back(std::move(info));
            else if (kind == QLatin1String("sub")) s.subtitleTracks.push_back(std::move(info));
        }
    }
    publish(std::move(s));
    QMetaObject::invokeMethod(this, [this] { refreshSelection(); }, Qt::QueuedConnection);
}

void MpvEngine::onError(const QString& message) {
    PlaybackSnapshot s = current_;
    if (s.status == PlaybackStatus::loading || s.duration == microseconds(0)) s.status = PlaybackStatus::error;
    s.error = PlaybackError{message};
    publish(std::move(s));
}

void MpvEngine::refreshSelection() {
    if (disposed_) return;
    ask(kSelectedAudio, "current-tracks/audio/id", MPV_FORMAT_STRING);
    ask(kSelectedSub, "current-tracks/sub/id", MPV_FORMAT_STRING);
}

void MpvEngine::refreshVideoSize() {
    std::optional<VideoSize> size;
    if (width_ >= 1 && height_ >= 1) size = VideoSize{static_cast<double>(width_), static_cast<double>(height_)};
    if (size == current_.videoSize) return;
    PlaybackSnapshot s = current_;
    s.videoSize = size;
    publish(std::move(s));
}

void MpvEngine::refreshChapters() {
    if (disposed_) return;
    chapterSource_ = current_.source;
    ask(kChapters, "chapter-list", MPV_FORMAT_NODE);
}

void MpvEngine::onChapters(const mpv_node& list) {
    if (current_.source != chapterSource_) return;  // a late answer for an item that is gone
    std::vector<ChapterInfo> chapters;
    const int count = (list.format == MPV_FORMAT_NODE_ARRAY && list.u.list) ? std::min(list.u.list->num, 500) : 0;
    for (int n = 0; n < count; ++n) {
        const mpv_node& entry = list.u.list->values[n];
        const mpv_node* time = map_get(entry, "time");
        if (!time || time->format != MPV_FORMAT_DOUBLE || !std::isfinite(time->u.double_)) continue;
        ChapterInfo c;
        c.start = duration_cast<microseconds>(milliseconds(std::llround(time->u.double_ * 1000.0)));
        if (const mpv_node* title = map_get(entry, "title")) {
            const QString text = node_text(*title).value_or(QString()).trimmed();
            if (!text.isEmpty()) c.title = text;
        }
        chapters.push_back(std::move(c));
    }
    PlaybackSnapshot s = current_;
    s.chapters = std::move(chapters);
    publish(std::move(s));
}

// ---------------------------------------------------------------------------------------------
// Operations

bool MpvEngine::appendItem(const MediaSource& source, bool replace, std::optional<microseconds> startAt,
                           QString* refused) {
    const QUrl& address = source.address();
    if (!mpv_texts::scheme_allowed(address)) {
        *refused = QStringLiteral("unsupported address: only file, http and https can be opened");
        return false;
    }
    // The command and its options live together until the request is sent.
    struct Load {
        NodeMap options, cmd;
    };
    auto load = std::make_shared<Load>();
    if (startAt) load->options.add("start", mpv_texts::seconds3(std::max(*startAt, microseconds(0))).toUtf8());
    if (!source.headers.empty()) {
        const auto fields = mpv_texts::header_fields(source.headers);
        if (!fields) {
            *refused = QStringLiteral("refused HTTP header");
            return false;
        }
        load->options.add("http-header-fields", fields->toUtf8());
    }
    load->cmd.add("name", "loadfile");
    load->cmd.add("url", address_text(address).toUtf8());
    load->cmd.add("flags", replace ? "replace" : "append");
    if (!load->options.empty()) load->cmd.add("options", load->options);
    const uint64_t reply = (replace ? kOpenReply : kAppendReply) | generation_;
    const int r = submit({replace ? Lane::replace : Lane::item, {},
                          [load, reply](mpv_handle* h) { return mpv_command_node_async(h, reply, load->cmd.node()); }, reply});
    if (r < 0) {
        *refused = QString::fromUtf8(mpv_error_string(r));
        return false;
    }
    return true;
}

QCoro::Task<void> MpvEngine::open(MediaSource source, bool autoplay, std::optional<microseconds> startAt) {
    publish(fresh(PlaybackStatus::loading, source));
    ++generation_;
    pendingNext_.reset();
    successorQueued_ = false;
    currentEntry_.reset();
    openedEntry_.reset();
    halted_ = false;
    loaded_ = playingFlag_ = false;
    width_ = height_ = 0;
    lastPositionEmit_ = {};
    readings_ = {};
    startAt_ = startAt;
    pictureRetried_ = false;
    awaitingView_ = false;
    QString refused;
    if (!player_) {
        refused = QStringLiteral("the media player is not available");
    } else {
        setProperty("pause", autoplay ? QStringLiteral("no") : QStringLiteral("yes"));
        selectVideo();
        paused_ = pauseRequested_ = !autoplay;
        eofReached_ = false;
        if (appendItem(source, true, startAt, &refused)) refused.clear();
    }
    if (!refused.isEmpty()) {
        if (player_) command(Lane::replace, {"stop"});
        PlaybackSnapshot s = current_;
        s.status = PlaybackStatus::error;
        s.error = PlaybackError{refused};
        publish(std::move(s));
        co_return;
    }
    if (!autoplay && current_.status == PlaybackStatus::loading) {
        PlaybackSnapshot s = current_;
        s.status = PlaybackStatus::paused;
        publish(std::move(s));
    }
    co_return;
}

QCoro::Task<void> MpvEngine::prepareNext(std::optional<MediaSource> source, microseconds) {
    const bool same = source.has_value() == pendingNext_.has_value() && (!source || source->uri == pendingNext_->uri);
    if (same || !player_) co_return;
    // The playlist holds the item playing at 0 and the successor, when there is one, at 1.
    if (successorQueued_) command(Lane::item, {"playlist-remove", "1"});
    successorQueued_ = false;
    pendingNext_ = source;
    if (!source) co_return;
    QString refused;
    if (!appendItem(*source, false, std::nullopt, &refused)) {
        qCWarning(kvEngine, "the next item cannot be prepared: %s", qPrintable(refused));
        pendingNext_.reset();
        co_return;
    }
    successorQueued_ = true;
}

QCoro::Task<void> MpvEngine::play() {
    if (!player_) co_return;
    if (current_.status == PlaybackStatus::ended) co_await seek(microseconds(0));
    pauseRequested_ = false;
    setProperty("pause", QStringLiteral("no"));
}

QCoro::Task<void> MpvEngine::pause() {
    pauseRequested_ = true;
    setProperty("pause", QStringLiteral("yes"));
    co_return;
}

QCoro::Task<void> MpvEngine::stop() {
    if (player_) command(Lane::replace, {"stop"});  // also empties the playlist
    ++generation_;
    pendingNext_.reset();
    successorQueued_ = false;
    currentEntry_.reset();
    openedEntry_.reset();
    halted_ = false;
    loaded_ = playingFlag_ = false;
    width_ = height_ = 0;
    readings_ = {};
    publish(fresh(PlaybackStatus::idle, std::nullopt));
    co_return;
}

QCoro::Task<void> MpvEngine::seek(microseconds position) {
    position = std::max(position, microseconds(0));
    if (current_.duration > microseconds(0)) position = std::min(position, current_.duration);
    lastPositionEmit_ = {};
    if (player_) command(Lane::seek, {"seek", mpv_texts::seconds3(position).toUtf8(), "absolute"});
    co_return;
}

QCoro::Task<void> MpvEngine::setVolume(double volume) {
    setNumber("volume", clamped_volume(volume) * 100.0);
    co_return;
}

QCoro::Task<void> MpvEngine::setSpeed(double speed) {
    setNumber("speed", clamped_speed(speed));
    co_return;
}

QCoro::Task<void> MpvEngine::setRepeatMode(RepeatSetting mode) {
    setProperty("loop-playlist", mode == RepeatSetting::all ? QStringLiteral("inf") : QStringLiteral("no"));
    setProperty("loop-file", mode == RepeatSetting::one ? QStringLiteral("inf") : QStringLiteral("no"));
    PlaybackSnapshot s = current_;
    s.repeat = mode;
    publish(std::move(s));
    co_return;
}

QCoro::Task<void> MpvEngine::selectAudioTrack(QString id) {
    const auto& tracks = current_.audioTracks;
    if (std::find(tracks.begin(), tracks.end(), TrackInfo{id, {}, {}, {}}) != tracks.end()) setProperty("aid", id);
    co_return;
}

QCoro::Task<void> MpvEngine::selectSubtitleTrack(std::optional<QString> id) {
    if (!id) {
        setProperty("sid", QStringLiteral("no"));
        co_return;
    }
    const auto& tracks = current_.subtitleTracks;
    if (std::find(tracks.begin(), tracks.end(), TrackInfo{*id, {}, {}, {}}) != tracks.end()) setProperty("sid", *id);
    co_return;
}

QCoro::Task<void> MpvEngine::loadExternalSubtitle(QUrl address) {
    if (!player_) co_return;
    if (!mpv_texts::scheme_allowed(address)) {
        qCWarning(kvEngine, "a subtitle address of another scheme than file, http or https is not loaded");
        co_return;
    }
    command(Lane::item, {"sub-add", address_text(address).toUtf8(), "select"});
    publishCurrent();
}

QCoro::Task<void> MpvEngine::setSubtitleScale(double scale) {
    setProperty("sub-scale", QString::number(std::clamp(std::isfinite(scale) ? scale : 1.0, 0.5, 3.0), 'f', 2));
    co_return;
}

QCoro::Task<void> MpvEngine::setSubtitleDelay(microseconds delay) {
    setProperty("sub-delay", mpv_texts::seconds3(delay));
    co_return;
}

QCoro::Task<void> MpvEngine::setAudioDelay(microseconds delay) {
    setProperty("audio-delay", mpv_texts::seconds3(delay));
    co_return;
}

QCoro::Task<void> MpvEngine::setAbLoop(std::optional<microseconds> a, std::optional<microseconds> b) {
    setProperty("ab-loop-a", a ? mpv_texts::seconds3(*a) : QStringLiteral("no"));
    setProperty("ab-loop-b", b ? mpv_texts::seconds3(*b) : QStringLiteral("no"));
    co_return;
}

QCoro::Task<void> MpvEngine::frameStep() {
    if (player_) command(Lane::item, {"frame-step"});
    co_return;
}

QCoro::Task<void> MpvEngine::setVideoEnabled(bool on) {
    videoEnabled_ = on;
    selectVideo();
    co_return;
}

void MpvEngine::selectVideo() {
    // The views' output exists only while a view holds the player's render context; a video
    // started without it would fail as a whole (libmpv gives up on an item whose video output
    // cannot start before its sound has), so meanwhile an item plays as sound and its picture is
    // selected when a view has an output again.
    const bool drawable = !drawnByViews_ || outputReady_;
    setProperty("vid", videoEnabled_ && drawable ? QStringLiteral("auto") : QStringLiteral("no"));
}

void MpvEngine::onOutput(bool ready) {
    if (!player_ || disposed_ || ready == outputReady_) return;
    outputReady_ = ready;
    if (ready && std::exchange(awaitingView_, false) && current_.source && !halted_) {
        reopenWhereItWas();
        return;
    }
    selectVideo();
}

void MpvEngine::reopenWithoutPicture() {
    // The picture's output could not start (its view went away just before the item began): not
    // a fault of the file. The item opens again where it was, as sound until a view shows it,
    // with the successor behind it; what the player began after it is not ours.
    qCInfo(kvEngine, "the picture output could not start: the item plays on without it");
    pictureRetried_ = true;
    outputReady_ = false;
    reopenWhereItWas();
}

void MpvEngine::reopenWhereItWas() {
    // The item opens again where it was, with the picture if a view holds the output, and the
    // successor behind it; what the player began after it is not ours.
    pictureFailed_ = false;
    const MediaSource source = *current_.source;
    const std::optional<microseconds> at = current_.position > microseconds(0) ? std::optional(current_.position) : startAt_;
    ++generation_;
    currentEntry_.reset();
    openedEntry_.reset();
    loaded_ = playingFlag_ = false;
    eofReached_ = false;
    width_ = height_ = 0;
    readings_ = {};
    successorQueued_ = false;
    selectVideo();
    QString refused;
    if (!appendItem(source, true, at, &refused)) {
        onError(refused);
        return;
    }
    if (pendingNext_) successorQueued_ = appendItem(*pendingNext_, false, std::nullopt, &refused);
    if (!successorQueued_) pendingNext_.reset();
}

QCoro::Task<std::optional<QString>> MpvEngine::hardwareDecoder() {
    if (hwdec_.isEmpty() || hwdec_ == QLatin1String("no")) co_return std::nullopt;
    std::optional<QString> name = hwdec_;
    co_return name;
}

// Ready once the player has answered a read of its device list (or there is no player).
struct MpvEngine::DevicesListed {
    MpvEngine* engine;
    bool await_ready() const noexcept { return engine->devicesListed_ || !engine->player_; }
    void await_suspend(std::coroutine_handle<> waiter) { engine->listWaiters_.push_back(waiter); }
    void await_resume() const noexcept {}
};

QCoro::Task<std::vector<AudioOutput>> MpvEngine::audioOutputs() {
    wantDevices();
    DevicesListed listed{this};  // named: g++ 12 destroys an aggregate temporary beside a co_await twice
    co_await listed;
    // A copy first: g++ 12 moves from a member named in co_return.
    std::vector<AudioOutput> outputs = devices_;
    co_return outputs;
}

void MpvEngine::applyFilters() {
    if (!player_) return;
    setProperty("replaygain", normalize_ ? QStringLiteral("track") : QStringLiteral("no"));
    setProperty("af", mpv_texts::audio_filters(equalizerChain_, voiceBoost_));
}

QCoro::Task<bool> MpvEngine::setEqualizer(std::optional<std::vector<double>> gains) {
    if (!player_) co_return false;
    equalizerChain_ = mpv_texts::equalizer_chain(gains);
    applyFilters();
    co_return equalizerChain_ || !gains || gains->size() == 6;
}

QCoro::Task<void> MpvEngine::setSpeechAids(bool skipSilence, bool voiceBoost) {
    if (skipSilence == skipSilence_ && voiceBoost == voiceBoost_) co_return;
    skipSilence_ = skipSilence;
    voiceBoost_ = voiceBoost;
    applyFilters();
}

QCoro::Task<void> MpvEngine::applyPreferences(EnginePreferences prefs) {
    if (!player_) co_return;
    setProperty("slang", mpv_texts::subtitle_languages(prefs.subtitleLanguage));
    setProperty("subs-fallback", prefs.subtitleLanguage ? QStringLiteral("default") : QStringLiteral("no"));
    setProperty("sub-auto", prefs.sidecarSubtitles ? QStringLiteral("fuzzy") : QStringLiteral("no"));
    setProperty("audio-exclusive", prefs.exclusiveAudio ? QStringLiteral("yes") : QStringLiteral("no"));
    wantedDevice_ = prefs.audioOutput;
    if (wantedDevice_ && *wantedDevice_ != QLatin1String("auto")) wantDevices();
    selectDevice();
    setProperty("hwdec", prefs.hardwareDecoding ? QStringLiteral("auto-safe") : QStringLiteral("no"));
    if (prefs.normalize != normalize_) {
        normalize_ = prefs.normalize;
        applyFilters();
    }
}

void MpvEngine::wantDevices() {
    if (devicesWanted_ || disposed_ || !player_) return;
    devicesWanted_ = true;
    readDevices();
}

void MpvEngine::readDevices() {
    if (disposed_) return;
    lastDeviceRead_ = steady_clock::now();
    ask(kDevices, "audio-device-list", MPV_FORMAT_NODE);
}

void MpvEngine::onDevicesAnswered() {
    devicesListed_ = true;
    // Not inside the drain: on a later turn of the loop.
    if (!listWaiters_.empty()) QMetaObject::invokeMethod(this, [this] { resumeListWaiters(); }, Qt::QueuedConnection);
}

void MpvEngine::resumeListWaiters() {
    for (std::coroutine_handle<> waiter : std::exchange(listWaiters_, {})) waiter.resume();
}

void MpvEngine::devicesNoticed() {
    // A list that nothing uses is not kept up to date. At most one read per interval; the last
    // notice of a burst is always followed by a read.
    if (!devicesWanted_ || deviceTimer_.isActive()) return;
    const auto since = steady_clock::now() - lastDeviceRead_;
    if (since >= config_.deviceListInterval) {
        readDevices();
        return;
    }
    deviceTimer_.start(duration_cast<milliseconds>(config_.deviceListInterval - since) + milliseconds(1));
}

void MpvEngine::selectDevice() {
    // The device list arrives some time after the player started, and changes when devices come
    // and go: the wanted device is chosen once it is listed, "auto" while it is not.
    if (!player_ || !wantedDevice_) return;
    const bool listed = std::any_of(devices_.begin(), devices_.end(), [&](const AudioOutput& o) { return o.id == *wantedDevice_; });
    const QString device = listed ? *wantedDevice_ : QStringLiteral("auto");
    if (device == device_) return;  // a new write would reopen the output for nothing
    device_ = device;
    setProperty("audio-device", device);
}

QQuickItem* MpvEngine::buildVideoView(std::optional<double> aspectRatio, VideoFit fit) {
    auto* view = new VideoView();
    view->setAspectRatio(aspectRatio.value_or(0.0));
    view->setFit(fit == VideoFit::cover ? VideoView::Cover : VideoView::Contain);
    view->setEngine(this);
    return view;
}

}  // namespace kestova::engine
