// Launch arguments and the names derived from file paths; the data folder.
//
// LaunchArgs::parse walks the arguments once: "--link" followed by another argument takes that
// argument, trimmed, as the web link when web_link() accepts it (a later accepted link replaces an
// earlier one; a rejected one leaves it) and skips both; an argument starting with "--sub=" is skipped;
// any other argument not starting with "-" becomes the file when no file was found yet and a file
// of that path exists. Everything else is dropped without a message. Pure apart from the file
// existence test, which tests may replace.
//
// A later start hands its arguments to the running window, whose working folder is its own:
// handed_over() gives them with every argument that parse() could take as a file made absolute
// against the later start's folder, and the window parses them with `absoluteOnly`, which takes
// no relative path as the file (it would name a file of another folder).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace kestova::app {

struct LaunchArgs {
    std::optional<QString> file;
    std::optional<QString> link;

    bool hasMedia() const noexcept { return file.has_value() || link.has_value(); }

    static LaunchArgs parse(const QStringList& arguments,
                            const std::function<bool(const QString&)>& isFile = {}, bool absoluteOnly = false);
    // The arguments as given, the candidates for the file made absolute against `workingDir`
    // (cleaned; an empty argument stays empty); options, "--sub=" and the argument after
    // "--link" are left as they are.
    static QStringList handed_over(const QStringList& arguments, const QString& workingDir);
    // The link trimmed of white space when it passes the core's check of handed-over links (the
    // one the browser-extension host applies too): http or https with a host, no user
    // information, at most 2048 UTF-8 bytes, no control characters or line separators anywhere.
    static std::optional<QString> web_link(const QString& text);
};

// Whether the text after the last dot of the path (not its first character) is a video extension.
bool looks_like_video(const QString& path);
// The file name without folder and without its last extension ("C:\\a\\b.c.mp3" -> "b.c").
QString file_title(const QString& path);

// The data folder: $APPDATA when set and not empty, else $XDG_DATA_HOME when set and absolute, else
// ~/.local/share; joined with "org.kestova.media". `env` reads a variable (tests pass their own).
QString app_data_dir(const std::function<QString(const char*)>& env = {});

}  // namespace kestova::app
