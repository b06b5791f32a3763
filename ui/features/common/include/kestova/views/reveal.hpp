// Showing a file or a folder in the file manager, for every screen that lists files on disk.
//
// revealInFileManager: only for an absolute path. With `select`, asks
// org.freedesktop.FileManager1.ShowItems over the session bus with the file's URI; without it,
// ShowFolders with the folder itself, and for a file path the folder holding it: a file is never
// handed to the opener. The bus call never blocks: when the file manager refuses, is not there or
// has not answered within kRevealAnswerMs, "xdg-open" opens the folder (the parent folder with
// `select`). An argument vector, never a shell. revealInFileManager returns at once and answers
// whether the ask went out (the bus call sent, or "xdg-open" started without a bus); a later
// failure is only logged. revealInFileManagerAsync answers, once known, whether the file manager
// showed the file or "xdg-open" started.
//
// revealProvider is the operation the screens run (revealInFileManager; tests replace it);
// revealOrSay runs it and tells the person when no file manager could be started.
//
// UI thread only.
#pragma once

#include <QtCore/QString>
#include <qcoro/qcorotask.h>

#include <functional>

#include "kestova/state/container.hpp"

class QObject;

namespace kestova::views {

// How long the file manager may take to answer before the folder is opened instead.
inline constexpr int kRevealAnswerMs = 3000;

bool revealInFileManager(const QString& path, bool select = true);
QCoro::Task<bool> revealInFileManagerAsync(QString path, bool select = true);

// Shows `path` in the file manager. select: the file selected in its folder; otherwise the folder
// `path` itself is opened (a file's own folder when `path` is a file). Fails when nothing could
// be started.
using Reveal = std::function<QCoro::Task<void>(QString path, bool select)>;
extern const state::Provider<Reveal> revealProvider;
// Runs revealProvider's operation; when no file manager could be started, the toast "No file
// manager could show this folder." on `view`'s window (while the view lives). Never fails.
QCoro::Task<void> revealOrSay(state::Container& container, QObject* view, QString path, bool select);
// The same, the notice handed to `say` (a screen that shows its own notices); answers whether a
// file manager was started.
QCoro::Task<bool> revealOrSay(state::Container& container, QString path, bool select,
                              std::function<void(const QString& notice)> say);

}  // namespace kestova::views
