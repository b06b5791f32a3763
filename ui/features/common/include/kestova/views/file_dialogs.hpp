// The app's own folder and file dialogs, for desktops without a file-chooser portal (or whose
// portal refuses): Qt Quick's dialogs, drawn by FileDialogHost.qml in the main window.
//
// FileDialogBroker is one process-wide object. A request (`ask`) is handed to the host in the
// window through `requested`; the host answers with `answer` (the picked URLs, empty when
// cancelled). Without a host (tests, the database-problem window, before the root view exists)
// `ask` answers none at once, so a caller can tell "nobody can draw a dialog" from "cancelled".
// Within a run the dialogs open where the last pick was made, unless the caller names a folder.
// A host that goes away cancels what it was showing.
//
// UI thread only.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kestova::views {

struct DialogRequest {
    enum class Kind { folder, openFile, openFiles, saveFile };
    Kind kind = Kind::openFile;
    QString title;
    QStringList nameFilters;  // "Label (*.mp3 *.flac)"
    QString suggestedName;    // saveFile: the file name proposed
    QUrl folder;              // where the dialog opens; when empty the folder last used, else home
};

class FileDialogBroker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static FileDialogBroker& instance();
    static FileDialogBroker* create(QQmlEngine*, QJSEngine*);

    // The local paths picked (empty when cancelled), or none when no host is there to ask.
    QCoro::Task<std::optional<QStringList>> ask(DialogRequest request);
    bool hosted() const noexcept { return hosts_ > 0; }

    // The host's side.
    Q_INVOKABLE void attachHost();
    Q_INVOKABLE void detachHost();
    Q_INVOKABLE void answer(int id, const QList<QUrl>& picked);
    // Gives the open dialog `dialog` (its drawn pop-up) the colours of what it opens over: the
    // tools' dark set over the tools workspace of `host`'s window, otherwise the app's theme.
    Q_INVOKABLE void dress(QObject* dialog, QObject* host) const;
    // The host's chooser was left in `folder` (also when cancelled): the next opening starts there.
    Q_INVOKABLE void noteFolder(const QString& folder);
    Q_INVOKABLE QString localPath(const QUrl& url) const { return url.toLocalFile(); }
    Q_INVOKABLE QUrl fileUrl(const QString& path) const { return QUrl::fromLocalFile(path); }
    // Where a request without a folder opens: the folder of the last pick when it is still
    // there (a folder picked, or the folder of the files picked), else the home folder.
    QUrl startFolder() const;

signals:
    // kind: "folder", "openFile", "openFiles" or "saveFile"; folder is a file URL.
    void requested(int id, const QString& kind, const QString& title, const QStringList& nameFilters,
                   const QString& suggestedName, const QUrl& folder);
    void answered(int id);

private:
    explicit FileDialogBroker(QObject* parent = nullptr);
    int hosts_ = 0;
    int next_id_ = 1;
    std::map<int, std::optional<QStringList>> open_;  // asked requests and, once there, their answers
    std::map<int, DialogRequest::Kind> kinds_;        // the kind of each asked request
    QString lastFolder_;
};

}  // namespace kestova::views
