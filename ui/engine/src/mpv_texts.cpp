/*
 * Builds the strings handed to libmpv for seek times, audio filters, subtitle languages and HTTP
 * headers, and turns player errors and file states into readable sentences. An optional result of
 * none means there is nothing to set or the input was refused. The chain from equalizer_chain is
 * bare filter text, and audio_filters wraps it. No state is shared except one constant lookup
 * table, but file_state asks the file system on each call, so its answer can change between calls.
 */
#include "mpv_texts.hpp"

#include <algorithm>
#include <array>

#include <QtCore/QFileInfo>
#include <mpv/client.h>

#include "kestova/engine/media_engine.hpp"

namespace kestova::engine::mpv_texts {

// QString::number ignores the user's locale, so the decimal separator is a point; 1234567 µs
// becomes "1.235".
QString seconds3(std::chrono::microseconds d) {
    return QString::number(static_cast<double>(d.count()) / 1e6, 'f', 3);
}

namespace {
constexpr std::array<int, 6> kBandHz{60, 230, 910, 3600, 7000, 14000};
// Filters are comma-joined without the lavfi wrapper, so that audio_filters can append them to an
// equalizer chain inside one graph.
constexpr const char* kVoiceBoost = "equalizer=f=120:t=o:w=2:g=-6,equalizer=f=3000:t=o:w=1.2:g=5";
}  // namespace

std::optional<QString> equalizer_chain(const std::optional<std::vector<double>>& gains) {
    if (!gains || gains->size() != kBandHz.size()) return std::nullopt;
    // The test is for exact zero: a lone gain of 0.04 still yields a full chain, although it is
    // written as "0.0".
    if (std::all_of(gains->begin(), gains->end(), [](double g) { return g == 0.0; })) return std::nullopt;
    QStringList bands;
    for (size_t i = 0; i < kBandHz.size(); ++i) {
        // The outermost bands are wider, 2 octaves against 1.3. A gain of 15 at 60 Hz is clamped
        // and gives "equalizer=f=60:t=o:w=2:g=12.0".
        const bool edge = i == 0 || i == kBandHz.size() - 1;
        bands << QStringLiteral("equalizer=f=%1:t=o:w=%2:g=%3")
                     .arg(kBandHz[i])
                     .arg(edge ? QStringLiteral("2") : QStringLiteral("1.3"))
                     .arg(QString::number(std::clamp((*gains)[i], -12.0, 12.0), 'f', 1));
    }
    return bands.join(QLatin1Char(','));
}

QString audio_filters(const std::optional<QString>& equalizerChain, bool voiceBoost) {
    QStringList parts;
    if (equalizerChain) parts << *equalizerChain;
    if (voiceBoost) parts << QString::fromLatin1(kVoiceBoost);
    if (parts.isEmpty()) return {};
    // The brackets keep the commas between filters inside the one lavfi entry; mpv would otherwise
    // split its own filter list at them.
    return QStringLiteral("lavfi=[") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString subtitle_languages(const std::optional<QString>& code) {
    if (!code) return {};
    static const std::map<QString, QString> table{
        {QStringLiteral("fr"), QStringLiteral("fr,fre,fra")}, {QStringLiteral("en"), QStringLiteral("en,eng")},
        {QStringLiteral("mg"), QStringLiteral("mg,mlg")},     {QStringLiteral("es"), QStringLiteral("es,spa")},
        {QStringLiteral("de"), QStringLiteral("de,ger,deu")}, {QStringLiteral("it"), QStringLiteral("it,ita")},
        {QStringLiteral("pt"), QStringLiteral("pt,por")}};
    const auto it = table.find(*code);
    // A code outside the table passes through unchanged, and the lookup is case-sensitive: "ja"
    // gives "ja".
    return it == table.end() ? *code : it->second;
}

bool is_remote(const QUrl& address) {
    const QString s = address.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

bool scheme_allowed(const QUrl& address) {
    if (!address.isValid()) return false;
    if (address.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return !address.toLocalFile().isEmpty() && address.host().isEmpty();
    return is_remote(address) && !address.host().isEmpty();
}

std::optional<QString> header_fields(const std::map<QString, QString>& headers) {
    QStringList entries;
    for (const auto& [name, value] : headers) {
        // One refused header voids the whole result. An empty map is not a refusal and gives the
        // empty text.
        if (!header_acceptable(name, value) || value.endsWith(QLatin1Char('\\'))) return std::nullopt;
        QString v = value;
        v.replace(QLatin1Char(','), QLatin1String("\\,"));
        entries << name + QLatin1String(": ") + v;
    }
    return entries.join(QLatin1Char(','));
}

QString failure_text(int playerError, FileState file) {
    if (file == FileState::missing) return QStringLiteral("no such file: the file is not there any more");
    if (file == FileState::unreadable) return QStringLiteral("permission denied: the file cannot be read");
    // Reached for notLocal and present alike, where only the player's code can tell what went
    // wrong.
    switch (playerError) {
    case MPV_ERROR_UNKNOWN_FORMAT: return QStringLiteral("unrecognized file format");
    case MPV_ERROR_NOTHING_TO_PLAY: return QStringLiteral("no sound and no picture could be decoded: unsupported codec");
    case MPV_ERROR_UNSUPPORTED: return QStringLiteral("not supported by the player");
    case MPV_ERROR_LOADING_FAILED: return QStringLiteral("the file could not be opened");
    case MPV_ERROR_AO_INIT_FAILED: return QStringLiteral("the sound output could not be opened");
    case MPV_ERROR_VO_INIT_FAILED: return QStringLiteral("the picture output could not be opened");
    default: return QStringLiteral("the player stopped with an unexpected failure");
    }
}

FileState file_state(const QUrl& address) {
    if (!address.isLocalFile()) return FileState::notLocal;
    const QFileInfo info(address.toLocalFile());
    // Tested before readability, because a missing file is not readable either and would be
    // reported as a permission problem.
    if (!info.exists()) return FileState::missing;
    return info.isReadable() ? FileState::present : FileState::unreadable;
}

}  // namespace kestova::engine::mpv_texts
