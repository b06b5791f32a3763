#include "kestova/views/file_dialogs.hpp"

#include <QtCore/QDir>
#include <QtQml/QJSEngine>
#include <qcoro/qcorosignal.h>

#include <vector>

namespace kestova::views {

namespace {
QString kind_name(DialogRequest::Kind kind) {
    switch (kind) {
        case DialogRequest::Kind::folder: return QStringLiteral("folder");
        case DialogRequest::Kind::openFiles: return QStringLiteral("openFiles");
        case DialogRequest::Kind::saveFile: return QStringLiteral("saveFile");
        case DialogRequest::Kind::openFile: break;
    }
    return QStringLiteral("openFile");
}
}  // namespace

FileDialogBroker::FileDialogBroker(QObject* parent) : QObject(parent) {}

FileDialogBroker& FileDialogBroker::instance() {
    static auto* broker = new FileDialogBroker();  // lives as long as the process
    return *broker;
}

FileDialogBroker* FileDialogBroker::create(QQmlEngine*, QJSEngine*) {
    FileDialogBroker* broker = &instance();
    QJSEngine::setObjectOwnership(broker, QJSEngine::CppOwnership);
    return broker;
}

void FileDialogBroker::attachHost() { ++hosts_; }

void FileDialogBroker::detachHost() {
    if (hosts_ > 0) --hosts_;
    if (hosts_ > 0) return;
    // Nobody is left to answer: what was asked ends as cancelled.
    std::vector<int> waiting;
    for (const auto& [id, paths] : open_)
        if (!paths) waiting.push_back(id);
    for (const int id : waiting) answer(id, {});
}

void FileDialogBroker::answer(int id, const QList<QUrl>& picked) {
    const auto it = open_.find(id);
    if (it == open_.end() || it->second) return;  // unknown or already answered
    QStringList paths;
    for (const QUrl& url : picked)
        if (url.isLocalFile()) paths << QDir::cleanPath(url.toLocalFile());
    it->second = paths;
    emit answered(id);
}

QCoro::Task<std::optional<QStringList>> FileDialogBroker::ask(DialogRequest request) {
    if (!hosted()) co_return std::nullopt;
    const int id = next_id_++;
    open_.emplace(id, std::nullopt);
    const QUrl folder = request.folder.isEmpty() ? QUrl::fromLocalFile(QDir::homePath()) : request.folder;
    emit requested(id, kind_name(request.kind), request.title, request.nameFilters, request.suggestedName, folder);
    // A host may answer while the request is being emitted; otherwise wait for this id's answer.
    while (!open_.at(id)) co_await qCoro(this, &FileDialogBroker::answered);
    QStringList paths = std::move(*open_.at(id));
    open_.erase(id);
    co_return paths;
}

}  // namespace kestova::views
