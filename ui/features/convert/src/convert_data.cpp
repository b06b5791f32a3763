/*
 * Holds the fixed tables of a converter (accepted extensions, output formats, tools, presets,
 * device picks) and turns them and the job records into display text. Everything is keyed by short
 * lower-case ids such as "mp4", "cut" or "720", and unknown ids mostly fall back to a default
 * instead of failing. A choice's format leads to its preset list, and a choice, a preset and an
 * optional device form a pick, which is then rendered as a title and a subtitle. A new id
 * therefore has to be added to its table and to the label, note, spec and help lookups that test
 * for it. The functions keep no state beyond constant tables built once.
 */
#include "kestova/convert/convert_data.hpp"

#include <QtCore/QRegularExpression>

#include <cmath>

#include "kestova/downloads/download_labels.hpp"

namespace kestova::convert {

using l10n::L10n;

// The length is passed along, so the view needs no terminating zero. The characters are converted
// into a new string, which doesn't depend on the view's storage afterwards.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString category_name(ConvertCategory c) {
    switch (c) {
        case ConvertCategory::video: return QStringLiteral("video");
        case ConvertCategory::audio: return QStringLiteral("audio");
        case ConvertCategory::image: return QStringLiteral("image");
    }
    // Reached only when the value is none of the three enumerators, since each of those returns
    // inside the switch.
    return QStringLiteral("video");
}

// Reads back what category_name writes. Any other text, the empty string included, counts as
// video.
ConvertCategory category_of_name(const QString& name) {
    if (name == QLatin1String("audio")) return ConvertCategory::audio;
    if (name == QLatin1String("image")) return ConvertCategory::image;
    return ConvertCategory::video;
}

// Entries are lower-case and have no dot, so callers must bring an extension into that form before
// the lookup. The lists overlap: mp4, mkv, webm, mov and avi are in both video and audio, and gif
// is in both video and image. The lists are static, so the returned reference stays valid after
// the call.
const QStringList& convert_accepts(ConvertCategory c) {
    static const QStringList video = {"mp4", "mkv", "webm", "avi", "mov", "m4v", "wmv", "flv", "ts", "mts",
                                      "m2ts", "mpg", "mpeg", "3gp", "ogv", "gif"};
    static const QStringList audio = {"mp3", "m4a", "aac", "flac", "wav", "ogg", "oga", "opus", "wma",
                                      "aif", "aiff", "mka", "mp4", "mkv", "webm", "mov", "avi"};
    static const QStringList image = {"png", "jpg", "jpeg", "webp", "bmp", "gif", "tif", "tiff", "ico", "heic"};
    switch (c) {
        case ConvertCategory::audio: return audio;
        case ConvertCategory::image: return image;
        case ConvertCategory::video: break;
    }
    return video;
}

// Merges the lists in kCategories order and keeps the first occurrence of an extension, so "gif"
// or "mp4" appears once although two categories accept it.
QStringList all_accepted_extensions() {
    QStringList out;
    for (ConvertCategory c : kCategories)
        for (const QString& e : convert_accepts(c))
            if (!out.contains(e)) out << e;
    return out;
}

// Without a dot the whole path comes back in lower case, so "README" gives "readme". Callers that
// must tell a missing extension from a real one have to look for the dot themselves, as
// convert_kind_of and accepts_path do.
QString extension_of(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

// The first category in kCategories order that accepts the extension wins, so for the shared ones,
// such as gif, that order decides the answer.
std::optional<ConvertCategory> convert_kind_of(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Without this exit a file named just "mp4" would be taken for a video, because mid(0) is the
    // entire name.
    if (dot < 0) return std::nullopt;
    const QString ext = path.mid(dot + 1).toLower();
    for (ConvertCategory c : kCategories)
        if (convert_accepts(c).contains(ext)) return c;
    return std::nullopt;
}

// Tests one given category, so it can hold for several: "a.mp4" is accepted as video and as audio,
// while convert_kind_of names just one of them.
bool accepts_path(ConvertCategory c, const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && convert_accepts(c).contains(path.mid(dot + 1).toLower());
}

// Output formats come first, then tools, which carry isTool = true. A tool id isn't unique across
// categories ("cut" and "join" are in both video and audio), so the category must travel with it.
const std::vector<ConvertChoice>& convert_choices(ConvertCategory c) {
    auto make = [](ConvertCategory cat, QStringList formats, QStringList tools) {
        std::vector<ConvertChoice> out;
        for (const QString& f : formats) out.push_back({cat, f, false});
        for (const QString& f : tools) out.push_back({cat, f, true});
        return out;
    };
    static const auto video = make(ConvertCategory::video, {"mp4", "mkv", "webm", "avi", "mov", "3gp", "gif"},
                                   {"join", "cut", "crop", "compress", "frames", "record"});
    static const auto audio =
        make(ConvertCategory::audio, {"mp3", "m4a", "flac", "wav", "ogg", "opus"}, {"extract", "cut", "join"});
    static const auto image = make(ConvertCategory::image, {"png", "jpg", "webp", "ico", "bmp"}, {"resize"});
    switch (c) {
        case ConvertCategory::audio: return audio;
        case ConvertCategory::image: return image;
        case ConvertCategory::video: break;
    }
    return video;
}

// Each entry gives an id, a quality word, a height and a bit rate in kbit/s, with 0 where a number
// isn't set. The result is never empty, because the last line supplies a lone "source" entry for
// png, ico, bmp, tool ids and anything unknown; preset_of relies on this when it calls front().
std::vector<ConvertPreset> convert_presets(const QString& f) {
    static const QStringList videos = {"mp4", "mkv", "webm", "avi", "mov"};
    static const QStringList lossy = {"mp3", "m4a", "ogg", "opus"};
    if (videos.contains(f))
        return {{"source", "source", 0, 0}, {"1080", "high", 1080, 0}, {"720", "high", 720, 0}, {"480", "medium", 480, 0}};
    // "p480" differs from the "480" of other formats: its height is 0, not 480, and preset_name
    // and preset_note give it their own wording.
    if (f == QLatin1String("3gp"))
        return {{"p480", "medium", 0, 0}, {"360", "medium", 360, 0}, {"240", "medium", 240, 0}, {"144", "medium", 144, 0}};
    if (f == QLatin1String("gif")) return {{"source", "source", 0, 0}, {"720", "source", 720, 0}, {"480", "source", 480, 0}};
    if (f == QLatin1String("flac") || f == QLatin1String("wav")) return {{"lossless", "source", 0, 192}};
    if (lossy.contains(f))
        return {{"320", "source", 0, 320}, {"256", "source", 0, 256}, {"192", "source", 0, 192}, {"128", "source", 0, 128}};
    if (f == QLatin1String("jpg") || f == QLatin1String("webp"))
        return {{"source", "source", 0, 0}, {"high", "high", 0, 0}, {"medium", "medium", 0, 0}};
    return {{"source", "source", 0, 0}};
}

// An unknown id yields the format's first preset: "source" for mp4, "320" for mp3. The result is a
// copy, since the list it comes from is local.
ConvertPreset preset_of(const QString& format, const QString& id) {
    const auto presets = convert_presets(format);
    for (const ConvertPreset& p : presets)
        if (p.id == id) return p;
    return presets.front();
}

// Each id named here exists in its format's list, so preset_of finds it without its fallback. The
// empty device marks a plain format pick, which pick_title and pick_sub word differently from a
// device pick.
ConvertPick convert_default(ConvertCategory c) {
    switch (c) {
        case ConvertCategory::audio: return {{c, "mp3", false}, preset_of("mp3", "320"), std::nullopt};
        case ConvertCategory::image: return {{c, "png", false}, preset_of("png", "source"), std::nullopt};
        case ConvertCategory::video: break;
    }
    return {{c, "mp4", false}, preset_of("mp4", "source"), std::nullopt};
}

// The presets are written out, not looked up with preset_of. Those for "phone", "tv" and "old"
// equal entries of convert_presets, so a change to those entries has to be repeated here to keep
// the two in step.
const std::vector<ConvertPick>& convert_devices() {
    static const std::vector<ConvertPick> devices = {
        {{ConvertCategory::video, "mp4", false}, {"720", "high", 720, 0}, QStringLiteral("phone")},
        {{ConvertCategory::video, "mp4", false}, {"1080", "high", 1080, 0}, QStringLiteral("tv")},
        // Its own preset: the mp4 list's "480" is of medium quality.
        {{ConvertCategory::video, "mp4", false}, {"480", "small", 480, 0}, QStringLiteral("share")},
        {{ConvertCategory::video, "3gp", false}, {"240", "medium", 240, 0}, QStringLiteral("old")},
    };
    return devices;
}

// Tools are skipped, so "cut" ends in the mp4 fallback just as an unknown format does. No output
// format is listed under two categories, which leaves at most one match.
ConvertChoice choice_of_format(const QString& format) {
    for (ConvertCategory c : kCategories)
        for (const ConvertChoice& ch : convert_choices(c))
            if (!ch.isTool && ch.format == format) return ch;
    return {ConvertCategory::video, "mp4", false};
}

int tool_icon(const QString& id) {
    if (id == QLatin1String("join")) return 0xED3E;
    if (id == QLatin1String("cut")) return 0xEAE0;
    if (id == QLatin1String("crop")) return 0xE1D4;
    if (id == QLatin1String("compress")) return 0xE958;
    if (id == QLatin1String("frames")) return 0xE836;
    if (id == QLatin1String("record")) return 0xE3EE;
    if (id == QLatin1String("extract")) return 0xE802;
    // Among the tools in convert_choices, "resize" is the one without a branch above, so it gets
    // this value, as does an unknown id.
    return 0xE0A6;
}

int category_icon(ConvertCategory c) {
    switch (c) {
        case ConvertCategory::audio: return 0xE33C;
        case ConvertCategory::image: return 0xE2CA;
        case ConvertCategory::video: break;
    }
    return 0xE792;
}

QString category_label(const L10n& t, ConvertCategory c) {
    switch (c) {
        case ConvertCategory::audio: return text(t.cvAudio());
        case ConvertCategory::image: return text(t.cvImage());
        case ConvertCategory::video: break;
    }
    return text(t.cvVideo());
}

QString device_name(const L10n& t, const QString& d) {
    if (d == QLatin1String("phone")) return text(t.cvPhone());
    if (d == QLatin1String("tv")) return text(t.cvTv());
    if (d == QLatin1String("share")) return text(t.cvShare());
    // Serves the "old" device and any id not tested above.
    return text(t.cvOld());
}

namespace {
QString kbps_text(uint32_t kbps) { return QString::number(kbps) + QStringLiteral(" kbit/s"); }
// Ids that pick_title shows with a "p" appended. An explicit list is needed because bit-rate ids
// such as "320" are digits too, and "320p" would be wrong for an mp3.
const QStringList kHeights = {"1080", "720", "480", "360", "240", "144"};
}  // namespace

// The id alone selects the name, except for "480", which loses its "SD" prefix when the format is
// gif. An id without a branch is shown as it stands.
QString preset_name(const L10n& t, const QString& format, const ConvertPreset& p) {
    const QString& id = p.id;
    if (id == QLatin1String("source")) return text(t.cvSameAsSource());
    if (id == QLatin1String("1080")) return QStringLiteral("HD 1080p");
    if (id == QLatin1String("720")) return QStringLiteral("HD 720p");
    if (id == QLatin1String("480")) return format == QLatin1String("gif") ? QStringLiteral("480p") : QStringLiteral("SD 480p");
    if (id == QLatin1String("p480")) return QStringLiteral("480p");
    if (id == QLatin1String("360") || id == QLatin1String("240") || id == QLatin1String("144")) return id + QLatin1Char('p');
    if (id == QLatin1String("320")) return text(t.cvHighQuality());
    if (id == QLatin1String("256")) return text(t.cvVeryGood());
    if (id == QLatin1String("192")) return text(t.cvStandard());
    if (id == QLatin1String("128")) return text(t.cvLight());
    if (id == QLatin1String("lossless")) return text(t.cvLossless());
    if (id == QLatin1String("high")) return text(t.cvHighQuality());
    if (id == QLatin1String("medium")) return text(t.cvMediumQuality());
    return id;
}

QString preset_note(const L10n& t, const ConvertPreset& p) {
    const QString& id = p.id;
    if (id == QLatin1String("source")) return text(t.cvKept());
    if (id == QLatin1String("1080") || id == QLatin1String("320")) return text(t.cvRecommended());
    if (id == QLatin1String("720") || id == QLatin1String("192")) return text(t.cvGoodBalance());
    if (id == QLatin1String("480") || id == QLatin1String("128") || id == QLatin1String("medium")) return text(t.cvSmallFile());
    if (id == QLatin1String("p480") || id == QLatin1String("360") || id == QLatin1String("240") || id == QLatin1String("144"))
        return text(t.cvSmallPhones());
    if (id == QLatin1String("lossless")) return text(t.cvFullOriginal());
    // The "high" id of jpg and webp ends here, so pick_sub gives an empty subtitle for it: its
    // spec is the dash and its note is empty.
    return {};
}

QString preset_spec(const ConvertPreset& p) {
    const QString& id = p.id;
    // pick_sub compares against this same character to learn that there is no measurable spec, so
    // both places must change together.
    static const QString dash = QStringLiteral("—");
    if (id == QLatin1String("source") || id == QLatin1String("lossless") || id == QLatin1String("high") ||
        id == QLatin1String("medium"))
        return dash;
    if (id == QLatin1String("1080")) return QStringLiteral("1920 × 1080");
    if (id == QLatin1String("720")) return QStringLiteral("1280 × 720");
    if (id == QLatin1String("480") || id == QLatin1String("p480")) return QStringLiteral("854 × 480");
    if (id == QLatin1String("360")) return QStringLiteral("640 × 360");
    if (id == QLatin1String("240")) return QStringLiteral("426 × 240");
    if (id == QLatin1String("144")) return QStringLiteral("256 × 144");
    // Left for the bit-rate ids: "320" gives "320 kbit/s". The wav and flac preset also has a bit
    // rate, but its "lossless" id has already returned the dash.
    return kbps_text(p.kbps);
}

// A device name replaces everything else. Otherwise the upper-case format comes first: mp4 with
// "1080" gives "MP4 · 1080p", wav with "lossless" gives just "WAV", and mp3 with "320" gets the
// preset's translated name after the separator.
QString pick_title(const L10n& t, const ConvertPick& pick) {
    if (pick.device) return device_name(t, *pick.device);
    const QString f = pick.choice.format.toUpper();
    const QString& id = pick.preset.id;
    const QString sep = QStringLiteral(" · ");
    if (id == QLatin1String("source")) return f + sep + text(t.cvSource());
    if (kHeights.contains(id)) return f + sep + id + QLatin1Char('p');
    if (id == QLatin1String("p480")) return f + sep + QStringLiteral("480p");
    if (id == QLatin1String("lossless")) return f;
    return f + sep + preset_name(t, pick.choice.format, pick.preset);
}

// The title of a device pick doesn't show the format, so it is added here: "phone" gives "MP4 ·
// 1280 × 720". For other picks the spec stands alone, as in "192 kbit/s", and the note steps in
// when the spec is only a dash.
QString pick_sub(const L10n& t, const ConvertPick& pick) {
    const QString spec = preset_spec(pick.preset);
    if (pick.device) return pick.choice.format.toUpper() + QStringLiteral(" · ") + spec;
    return spec == QStringLiteral("—") ? preset_note(t, pick.preset) : spec;
}

// Tools are recognised by id, without a look at isTool; this works as long as no output format
// shares a tool's id. The rest are shown as an arrow and the format, such as "→ MP4".
QString choice_label(const L10n& t, const ConvertChoice& c) {
    const QString& f = c.format;
    if (f == QLatin1String("join")) return text(t.cvToolJoin());
    if (f == QLatin1String("cut")) return text(t.cvToolCut());
    if (f == QLatin1String("crop")) return text(t.cvToolCrop());
    if (f == QLatin1String("compress")) return text(t.cvToolCompress());
    if (f == QLatin1String("frames")) return text(t.cvToolFrames());
    if (f == QLatin1String("record")) return text(t.cvToolRecord());
    if (f == QLatin1String("extract")) return text(t.cvToolExtract());
    if (f == QLatin1String("resize")) return text(t.cvToolResize());
    return QStringLiteral("→ ") + f.toUpper();
}

QString choice_help(const L10n& t, const ConvertChoice& c) {
    const QString& f = c.format;
    // Pairs an id with a pointer to an L10n member function. The table can be static because it
    // holds no text: the call through t happens at lookup, so the wording follows the language of
    // the object passed in.
    struct Row { const char* format; std::string_view (L10n::*text)() const; };
    static const Row rows[] = {
        {"mp4", &L10n::cvHelpMp4}, {"mkv", &L10n::cvHelpMkv}, {"webm", &L10n::cvHelpWebm},
        {"avi", &L10n::cvHelpAvi}, {"3gp", &L10n::cvHelp3gp}, {"mov", &L10n::cvHelpMov},
        {"gif", &L10n::cvHelpGif}, {"mp3", &L10n::cvHelpMp3}, {"m4a", &L10n::cvHelpM4a},
        {"flac", &L10n::cvHelpFlac}, {"wav", &L10n::cvHelpWav}, {"ogg", &L10n::cvHelpOgg},
        {"opus", &L10n::cvHelpOpus}, {"png", &L10n::cvHelpPng}, {"jpg", &L10n::cvHelpJpg},
        {"webp", &L10n::cvHelpWebp}, {"ico", &L10n::cvHelpIco}, {"bmp", &L10n::cvHelpBmp},
        {"cut", &L10n::cvHelpCut}, {"crop", &L10n::cvHelpCrop}, {"compress", &L10n::cvHelpCompress},
        {"frames", &L10n::cvHelpFrames}, {"record", &L10n::cvHelpRecord}, {"extract", &L10n::cvHelpExtract},
    };
    // The one id whose help depends on the category, which is why it is handled before the table.
    if (f == QLatin1String("join"))
        return text(c.category == ConvertCategory::video ? t.cvHelpJoinVideo() : t.cvHelpJoinAudio());
    for (const Row& r : rows)
        if (f == QLatin1String(r.format)) return text((t.*r.text)());
    // "resize" has no row and gets its help here, as does any id missing from the table.
    return text(t.cvHelpResize());
}

QString format_display(const QString& format) {
    return format == QLatin1String("webm") ? QStringLiteral("WebM") : format.toUpper();
}

QString state_text(const L10n& t, const QString& s) {
    if (s == QLatin1String("converting")) return text(t.cvConverting());
    if (s == QLatin1String("done")) return text(t.cvDone());
    if (s == QLatin1String("stopped")) return text(t.cvStopped());
    if (s == QLatin1String("failed")) return text(t.cvFailed());
    // Any state not named above, the empty one included, reads as waiting.
    return text(t.cvWaiting());
}

// A job's action is either a tool id or an output format. Tools are mapped to the extension they
// produce, and a format falls through to the last line unchanged. "join" depends on the category:
// mp4 for video, mp3 for audio.
QString out_format(const api::ConvertJob& job) {
    const QString target = QString::fromStdString(job.action);
    const ConvertCategory cat = category_of_name(QString::fromStdString(job.category));
    if (target == QLatin1String("frames")) return QStringLiteral("jpg");
    if ((target == QLatin1String("join") || target == QLatin1String("compress")) && cat == ConvertCategory::video)
        return QStringLiteral("mp4");
    if ((target == QLatin1String("join") || target == QLatin1String("extract")) && cat == ConvertCategory::audio)
        return QStringLiteral("mp3");
    // These tools keep the type of the first input, so cutting "Song.FLAC" gives "flac". With no
    // inputs there is nothing to derive it from and the result is empty.
    if (target == QLatin1String("cut") || target == QLatin1String("crop") || target == QLatin1String("resize"))
        return job.inputs.empty() ? QString() : extension_of(QString::fromStdString(job.inputs.front()));
    return target;
}

// Describes the first input only. A width or bit rate of 0 counts as unknown and is left out:
// "clip.mkv" at 1920 by 1080 with no bit rate gives "MKV · 1920 × 1080".
QString meta_of(const api::ConvertJob& job) {
    QStringList parts;
    parts << (job.inputs.empty() ? QString() : extension_of(QString::fromStdString(job.inputs.front())).toUpper());
    if (job.source.width > 0) parts << QStringLiteral("%1 × %2").arg(job.source.width).arg(job.source.height);
    if (job.source.kbps > 0) parts << QString::number(job.source.kbps) + QStringLiteral(" kbit/s");
    return parts.join(QStringLiteral(" · "));
}

// The suffix counts the inputs beyond the first, so a job named "a" with three inputs shows "a +
// 2".
QString display_name(const api::ConvertJob& job) {
    const QString name = QString::fromStdString(job.name);
    if (job.inputs.size() < 2) return name;
    return name + QStringLiteral(" + ") + QString::number(job.inputs.size() - 1);
}

// A join is measured by the total over its inputs when that is known; a total of 0 falls back to
// the plain duration.
double job_duration(const api::ConvertJob& job) {
    if (job.action == "join" && job.source.totalDuration > 0) return job.source.totalDuration;
    return job.source.duration;
}

QString short_duration(double seconds) {
    // Rounding to milliseconds before the floor keeps tiny floating-point errors from costing a
    // second: 59.99999 becomes 60 and shows "01:00", while 59.999 still shows "00:59". Negative
    // values and NaN fail the comparison and count as 0.
    const int64_t whole = seconds > 0 ? static_cast<int64_t>(std::floor(std::round(seconds * 1000) / 1000)) : 0;
    const int64_t h = whole / 3600, m = (whole % 3600) / 60, s = whole % 60;
    if (h == 0) return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    // The hour appears only when it isn't zero, and without padding: 3661 seconds give "1:01:01".
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// Unlike short_duration, hours are always shown and padded, so 75 seconds give "00:01:15" and the
// text keeps its width up to 99 hours.
QString clock_text(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Splits at both slash kinds and shows the last two folders: "C:\Users\me\Videos" gives "me ›
// Videos". Empty parts from leading, doubled or trailing slashes aren't counted, and a path of
// fewer than three parts is returned untouched.
QString folder_text(const QString& dir) {
    const QStringList parts = dir.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (parts.size() < 3) return dir;
    return parts[parts.size() - 2] + QStringLiteral(" › ") + parts.back();
}

QString bytes_text(const L10n& t, int64_t count) {
    // Malagasy formats as French ("Mo").
    return downloads::formatBytes(count, QString::fromStdString(l10n::intl_locale(t.localeName())));
}

// With no files the count and size are dropped together, and with the clock off as well the result
// is empty. The outer separator has wider spacing than the one between count and size, which keeps
// the two groups apart.
QString summary_text(const L10n& t, int files, int64_t totalBytes, bool showClock, int64_t elapsedSecs) {
    QStringList parts;
    if (files > 0) {
        // Malagasy uses the {count} text even for a single file; other languages have a separate
        // wording for one.
        const QString count = files == 1 && t.language() != l10n::Language::mg
                                  ? text(t.cvOneFile())
                                  : text(t.cvFiles()).replace(QStringLiteral("{count}"), QString::number(files));
        parts << count + QStringLiteral(" · ") + bytes_text(t, totalBytes);
    }
    if (showClock) parts << text(t.cvElapsed()) + QLatin1Char(' ') + clock_text(elapsedSecs);
    return parts.join(QStringLiteral("  ·  "));
}

// Accepts seconds, minutes:seconds or hours:minutes:seconds and returns milliseconds. Empty text,
// more than three parts or a bad part gives nullopt, so a valid 0 stays distinct from a failure.
std::optional<int64_t> parse_cut_time(const QString& input) {
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QStringList parts = trimmed.split(QLatin1Char(':'));
    if (parts.size() >= 4) return std::nullopt;
    double value = 0;
    for (QString part : parts) {
        part.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (!ok || v < 0 || !std::isfinite(v)) return std::nullopt;
        // Each further part shifts the earlier ones up by a factor of 60: "1:02:03.5" runs through
        // 1, 62 and 3723.5 and ends as 3723500 ms. Parts aren't limited to 59, so "1:90" is 150
        // seconds.
        value = value * 60 + v;
    }
    return static_cast<int64_t>(std::round(value * 1000));
}

}  // namespace kestova::convert
