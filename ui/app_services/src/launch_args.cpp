/*
 * Picks the media file and web link out of the launch arguments and derives names and the data
 * folder from paths. parse() and handed_over() both go through walk(), so they agree on which
 * arguments may name a file; a change to the option rules belongs there. The remaining functions
 * work on their text or on environment variables and do not look at the disk.
 */
#include "kestova/app_services/launch_args.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <kestova/links/link_checks.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace kestova::app {

std::optional<QString> LaunchArgs::web_link(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The check works on UTF-8 bytes, and the text it hands back is what callers get, not the
    // argument as typed.
    auto checked = links::check_handed_link(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!checked) return std::nullopt;
    return QString::fromStdString(*checked);
}

namespace {
// Walks the arguments as parse() reads them: `link` for the argument after "--link", `file` for
// every argument that may name the file.
template <class Link, class File>
void walk(const QStringList& arguments, Link&& link, File&& file) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A "--link" at the end has no value and is dropped as an option below. For "--link", "x",
        // "song.mp3" link gets index 1 and file gets index 2.
        if (a == QLatin1String("--link") && i + 1 < arguments.size()) {
            link(i + 1);
            ++i;
        } else if (!a.startsWith(QLatin1String("--sub=")) && !a.startsWith(QLatin1Char('-')) && !a.isEmpty()) {
            file(i);
        }
    }
}
}  // namespace

LaunchArgs LaunchArgs::parse(const QStringList& arguments, const std::function<bool(const QString&)>& isFile,
                             bool absoluteOnly) {
    auto exists = isFile ? isFile : [](const QString& p) { return QFileInfo(p).isFile(); };
    LaunchArgs out;
    walk(
        arguments,
        [&](qsizetype i) {
            if (auto link = web_link(arguments[i])) out.link = std::move(*link);
        },
        [&](qsizetype i) {
            const QString& a = arguments[i];
            // The first existing file wins. A path that does not exist leaves the place free for a
            // later argument, and a relative one is refused here before the disk is asked.
            if (out.file || (absoluteOnly && !QDir::isAbsolutePath(a))) return;
            if (exists(a)) out.file = a;
        });
    return out;
}

QStringList LaunchArgs::handed_over(const QStringList& arguments, const QString& workingDir) {
    QStringList out = arguments;
    const QDir base(workingDir);
    walk(
        arguments, [](qsizetype) {},
        [&](qsizetype i) { out[i] = QDir::cleanPath(base.absoluteFilePath(arguments[i])); });
    return out;
}

bool looks_like_video(const QString& path) {
    static const std::array<const char*, 13> kVideo = {"mkv", "mp4", "m4v", "mov", "avi", "webm", "wmv",
                                                       "ts",  "m2ts", "mpg", "mpeg", "ogv", "3gp"};
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // No dot, or a dot that starts the text: ".mkv" is not a video.
    if (dot <= 0) return false;
    // Compared in lower case, so "A.MKV" matches. A dot in a folder name does no harm:
    // "clips.mp4/readme" gives "mp4/readme", which matches nothing.
    const QString ext = path.mid(dot + 1).toLower();
    for (const char* v : kVideo)
        if (ext == QLatin1String(v)) return true;
    return false;
}

QString file_title(const QString& path) {
    // Both separators count on every platform. Without one, cut is -1 and the name starts at 0.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is part of the name, so ".hidden" stays whole.
    if (dot > 0) name.truncate(dot);
    return name;
}

QString app_data_dir(const std::function<QString(const char*)>& env) {
    auto get = env ? env : [](const char* name) { return qEnvironmentVariable(name); };
    QString base = get("APPDATA");
    if (base.isEmpty()) {
        base = get("XDG_DATA_HOME");
        if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = get("HOME") + QStringLiteral("/.local/share");
    }
    // cleanPath removes the doubled slash when the base already ends in one.
    return QDir::cleanPath(base + QStringLiteral("/org.kestova.media"));
}

}  // namespace kestova::app
