#pragma once
// The converter's vocabulary: the three input categories, the outputs and tools of each, the
// presets of every output format, the built-in defaults and device presets, the category of an
// input path, and the texts that name presets, outputs, tools and jobs.
//
// Everything here is constant data or a pure function of it (Qt Core only). Texts take the
// language's `L10n` object.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::convert {

enum class ConvertCategory { video, audio, image };
inline constexpr ConvertCategory kCategories[] = {ConvertCategory::video, ConvertCategory::audio,
                                                  ConvertCategory::image};
QString category_name(ConvertCategory c);                  // "video", "audio", "image"
ConvertCategory category_of_name(const QString& name);     // video when none matches

struct ConvertChoice {
    ConvertCategory category = ConvertCategory::video;
    QString format;  // an output extension or a tool id
    bool isTool = false;
    bool joins() const { return format == QLatin1String("join"); }
    bool operator==(const ConvertChoice& o) const { return category == o.category && format == o.format; }
};

struct ConvertPreset {
    QString id;
    QString quality;
    uint32_t height = 0;
    uint32_t kbps = 0;
};

struct ConvertPick {
    ConvertChoice choice;
    ConvertPreset preset;
    std::optional<QString> device;
    bool operator==(const ConvertPick& o) const {
        return choice == o.choice && preset.id == o.preset.id && device == o.device;
    }
};

const QStringList& convert_accepts(ConvertCategory c);
// Every accepted extension once, in the order video, audio, image.
QStringList all_accepted_extensions();
std::optional<ConvertCategory> convert_kind_of(const QString& path);
// The lower-cased text after the last "." (the whole text when there is none).
QString extension_of(const QString& path);
bool accepts_path(ConvertCategory c, const QString& path);

const std::vector<ConvertChoice>& convert_choices(ConvertCategory c);
std::vector<ConvertPreset> convert_presets(const QString& format);
ConvertPreset preset_of(const QString& format, const QString& id);
ConvertPick convert_default(ConvertCategory c);
const std::vector<ConvertPick>& convert_devices();
// The first output format (not a tool) of video, audio, image with this format; mp4 otherwise.
ConvertChoice choice_of_format(const QString& format);

int tool_icon(const QString& id);  // a code point of the icon font
int category_icon(ConvertCategory c);

QString category_label(const l10n::L10n& t, ConvertCategory c);
QString device_name(const l10n::L10n& t, const QString& device);
QString preset_name(const l10n::L10n& t, const QString& format, const ConvertPreset& p);
QString preset_note(const l10n::L10n& t, const ConvertPreset& p);
QString preset_spec(const ConvertPreset& p);
QString pick_title(const l10n::L10n& t, const ConvertPick& pick);
QString pick_sub(const l10n::L10n& t, const ConvertPick& pick);
QString choice_label(const l10n::L10n& t, const ConvertChoice& c);
QString choice_help(const l10n::L10n& t, const ConvertChoice& c);
// "WebM" for webm, else the format upper-cased.
QString format_display(const QString& format);

// Job rules of the table and the side panel.
QString state_text(const l10n::L10n& t, const QString& state);
QString out_format(const api::ConvertJob& job);
QString meta_of(const api::ConvertJob& job);
QString display_name(const api::ConvertJob& job);
QString short_duration(double seconds);  // 01:05, 1:02:05
// Seconds of what the job makes from its source: a join lasts as long as all its files together.
double job_duration(const api::ConvertJob& job);
QString clock_text(int64_t seconds);     // 00:02:05
// The footer's folder text: the path, or its last two segments joined by " › ".
QString folder_text(const QString& dir);
QString bytes_text(const l10n::L10n& t, int64_t count);
// The footer's summary; `elapsedSecs` < 0 leaves the clock part out.
QString summary_text(const l10n::L10n& t, int files, int64_t totalBytes, bool showClock, int64_t elapsedSecs);
// The cut field's time in milliseconds: "90", "1:30", "0:01:30" give 90000; none when invalid.
std::optional<int64_t> parse_cut_time(const QString& text);

QString text(std::string_view s);

}  // namespace kestova::convert
