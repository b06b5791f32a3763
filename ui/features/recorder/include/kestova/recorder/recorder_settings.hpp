// The screen recorder's stored values: the user's recording options (settings key "recorder") and
// the recently finished recordings (key "recordings", newest first, at most 20, one per path).
//
// Stored forms: "recorder" is {"source", "monitor", "window" (text or null), "region" (only when
// set: [left, top, width, height], rounded halves away from zero), "format", "fps", "quality",
// "systemAudio", "mic", "cursor", "countdown", "folder" (text or null)}; "recordings" is an array of
// {"path", "seconds", "size", "format"}. Reading never fails: the options fall back field by field
// (only the allowed values, only JSON booleans, a region of four numbers at least 16 wide and
// high), the list entry by entry (an element with a member of the wrong kind is skipped).
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "kestova/capture/screen_tools.hpp"
#include "kestova/capture/stored_setting.hpp"

namespace kestova::recorder {

using capture::ScreenRect;

struct RecorderSettings {
    QString source = QStringLiteral("screen");  // "screen", "window", "region"
    int monitor = 0;
    std::optional<QString> window;
    std::optional<ScreenRect> region;  // whole-screen pixels
    QString format = QStringLiteral("mp4");     // "mp4", "mkv", "webm", "gif"
    int fps = 30;                               // 24, 30, 60
    QString quality = QStringLiteral("high");   // "medium", "high", "original"
    bool systemAudio = true;
    bool mic = false;
    bool cursor = true;
    bool countdown = true;
    std::optional<QString> folder;

    static RecorderSettings fromJson(const QJsonValue& stored);
    QJsonObject toJson() const;
    bool operator==(const RecorderSettings&) const = default;
};

struct RecentRecording {
    QString path;
    double seconds = 0;
    int64_t size = 0;
    QString format;
    // The file name: the part after the last separator.
    QString name() const;
    bool operator==(const RecentRecording&) const = default;
};
using RecentList = std::vector<RecentRecording>;

RecentList recent_from_json(const QJsonValue& stored);
QJsonArray recent_to_json(const RecentList& list);
// `recording` first, then the others without its path, at most 20.
RecentList recent_with(const RecentList& list, const RecentRecording& recording);
inline constexpr size_t kRecentMax = 20;

struct RecorderSettingsTraits {
    using Value = RecorderSettings;
    static QString key() { return QStringLiteral("recorder"); }
    static RecorderSettings fromJson(const QJsonValue& v) { return RecorderSettings::fromJson(v); }
    static QJsonValue toJson(const RecorderSettings& s) { return s.toJson(); }
};
struct RecentRecordingsTraits {
    using Value = RecentList;
    static QString key() { return QStringLiteral("recordings"); }
    static RecentList fromJson(const QJsonValue& v) { return recent_from_json(v); }
    static QJsonValue toJson(const RecentList& l) { return recent_to_json(l); }
};

using RecorderSettingsController = capture::StoredSettingController<RecorderSettingsTraits>;

class RecentRecordingsController : public capture::StoredSettingController<RecentRecordingsTraits> {
public:
    // Both wait for the stored list first.
    QCoro::Task<void> add(RecentRecording recording);
    QCoro::Task<void> remove(QString path);
};

extern const state::NotifierProvider<RecorderSettingsController> recorderSettingsProvider;
extern const state::NotifierProvider<RecentRecordingsController> recentRecordingsProvider;

}  // namespace kestova::recorder
