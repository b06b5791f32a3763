/*
 * Turns launch arguments into at most one file and one web link, and derives a video guess, a
 * title and the data folder from paths and the environment. The file check and the environment
 * lookup can be passed in; an empty function falls back to the real ones.
 */
#include "kestova/app/launch_args.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include <algorithm>
#include <array>

namespace kestova::app {

bool LaunchArgs::web_link(const QString& text) {
    if (text.size() > kLongestLaunchLink) return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    if (url.host().isEmpty()) return false;
    return url.userInfo().isEmpty();
}

LaunchArgs LaunchArgs::parse(const QStringList& arguments, const std::function<bool(const QString&)>& isFile) {
    auto exists = isFile ? isFile : [](const QString& p) { return QFileInfo(p).isFile(); };
    LaunchArgs out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--link") && i + 1 < arguments.size()) {
            if (web_link(arguments[i + 1])) out.link = arguments[i + 1];
            // The value is skipped even when refused, so it is never tested as a file. A later
            // accepted link replaces an earlier one, while the first file found stays.
            ++i;
        } else if (a.startsWith(QLatin1String("--sub="))) {
            continue;
        } else if (!a.startsWith(QLatin1Char('-')) && !out.file && !a.isEmpty() && exists(a)) {
            out.file = a;
        }
    }
    return out;
}

bool looks_like_video(const QString& path) {
    static const std::array<const char*, 13> kVideo = {"mkv", "mp4", "m4v", "mov", "avi", "webm", "wmv",
                                                       "ts",  "m2ts", "mpg", "mpeg", "ogv", "3gp"};
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A path without a dot, or with its only dot in front such as ".mp4", has no extension here.
    if (dot <= 0) return false;
    const QString ext = path.mid(dot + 1).toLower();
    for (const char* v : kVideo)
        if (ext == QLatin1String(v)) return true;
    return false;
}

QString file_title(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "show.s01.mkv" becomes "show.s01", while ".mkv" stays whole.
    if (dot > 0) name.truncate(dot);
    return name;
}

QString app_data_dir(const std::function<QString(const char*)>& env) {
    auto get = env ? env : [](const char* name) { return qEnvironmentVariable(name); };
    QString base = get("APPDATA");
    if (base.isEmpty()) {
        base = get("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored like an empty one, as it would depend on the working
        // directory.
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = get("HOME") + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base + QStringLiteral("/org.kestova.media"));
}

}  // namespace kestova::app
