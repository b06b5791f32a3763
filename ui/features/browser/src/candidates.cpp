// The downloadable items of a browser snapshot.
#include "kestova/browser/candidates.hpp"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

#include <limits>

namespace kestova::browser {

// Strict parsing refuses a malformed address, which gives an empty string. So does a valid address
// without a host, such as "about:blank".
QString hostOf(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

namespace detail {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

QString decodeComponent(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // Both digits must lie inside the input: a "%4" at the very end leaves hi at -1, and lo
        // with it. For "%41", hi is 4 and lo is 1, which gives 4 * 16 + 1 = 65, the letter A.
        const int hi = i + 2 < in.size() ? hex_value(in[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(in[i + 2]) : -1;
        // One bad escape returns the whole text as it came, so a name like "100% real" is not half
        // decoded.
        if (lo < 0) return text;
        out.append(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call: "%C3" alone comes back undecoded.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(out);
    return utf8.hasError() ? text : decoded;
}

// The height is read from the first run of three or four digits before a "p" that no letter
// follows: "clip 1080P.mp4" gives 1080, "720px" gives 0.
int heightIn(const QString& label) {
    static const QRegularExpression pattern(QStringLiteral("([0-9]{3,4})p(?![a-z])"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(label);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

}  // namespace detail

std::vector<Candidate> candidatesOf(const api::BrowserSnapshot& snapshot) {
    std::vector<Candidate> list;
    // The page goes in ahead of its media, and without a title its host is the label.
    if (snapshot.streamSeen && !snapshot.url.empty()) {
        const QString url = QString::fromStdString(snapshot.url);
        const QString host = hostOf(url);
        const QString title = QString::fromStdString(snapshot.title);
        list.push_back(Candidate{url, QStringLiteral("page"), title.isEmpty() ? host : title, host, std::nullopt});
    }
    for (const auto& m : snapshot.media) {
        Candidate c;
        c.url = QString::fromStdString(m.url);
        c.kind = QString::fromStdString(m.kind);
        c.host = QString::fromStdString(m.host);
        c.label = m.name.empty() ? c.host : detail::decodeComponent(QString::fromStdString(m.name));
        if (m.sizeBytes) {
            // A size above the signed 64-bit maximum is cut to it, as the plain cast would turn it
            // negative. An unknown size stays unset.
            constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
            c.size = static_cast<int64_t>(std::min(*m.sizeBytes, kMax));
        }
        list.push_back(std::move(c));
    }
    return list;
}

// A page wins over everything, then the tallest video up to 1080, then the first video, then the
// first item of whatever kind. Videos labelled 720p, 2160p and 1080p give the 1080p one; a lone
// 2160p video is still taken, as the first video.
std::optional<Candidate> mainCandidate(const std::vector<Candidate>& candidates) {
    for (const auto& c : candidates)
        if (c.kind == QLatin1String("page")) return c;
    const Candidate* best = nullptr;
    const Candidate* firstVideo = nullptr;
    int bestHeight = 0;
    for (const auto& c : candidates) {
        if (c.kind != QLatin1String("video")) continue;
        if (!firstVideo) firstVideo = &c;
        const int h = detail::heightIn(c.label);
        // A label without a height reads as 0 and is passed over here. The strict comparison keeps
        // the earlier of two videos with equal height.
        if (h >= 1 && h <= 1080 && h > bestHeight) {
            best = &c;
            bestHeight = h;
        }
    }
    if (best) return *best;
    if (firstVideo) return *firstVideo;
    if (!candidates.empty()) return candidates.front();
    return std::nullopt;
}

}  // namespace kestova::browser
