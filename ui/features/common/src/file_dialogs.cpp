#include "kestova/views/file_dialogs.hpp"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQml/QJSEngine>
#include <qcoro/qcorosignal.h>

#include <vector>

#include "kestova/design/design_qml.hpp"
#include "kestova/design/tokens.hpp"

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
// Qt Quick's palette object takes its colours role by role (its C++ type is not public).
void paint(QObject* palette, const QPalette& from) {
    static const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"window", QPalette::Window},           {"windowText", QPalette::WindowText},
        {"base", QPalette::Base},               {"alternateBase", QPalette::AlternateBase},
        {"text", QPalette::Text},               {"brightText", QPalette::BrightText},
        {"button", QPalette::Button},           {"buttonText", QPalette::ButtonText},
        {"toolTipBase", QPalette::ToolTipBase}, {"toolTipText", QPalette::ToolTipText},
        {"placeholderText", QPalette::PlaceholderText},
        {"highlight", QPalette::Highlight},     {"highlightedText", QPalette::HighlightedText},
        {"link", QPalette::Link},               {"mid", QPalette::Mid},
        {"midlight", QPalette::Midlight},       {"dark", QPalette::Dark},
        {"light", QPalette::Light},             {"shadow", QPalette::Shadow}};
    for (const auto& [name, role] : roles) palette->setProperty(name, from.color(QPalette::Active, role));
    // Each group on its own: an inactive window (the dialog's, while typing elsewhere) too.
    static const std::pair<const char*, QPalette::ColorGroup> groups[] = {
        {"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}};
    for (const auto& [group_name, group] : groups) {
        QObject* colours = palette->property(group_name).value<QObject*>();
        if (!colours) continue;
        for (const auto& [name, role] : roles) colours->setProperty(name, from.color(group, role));
    }
}

// Qt's dialog hands a palette set on its pop-up down to only some of its parts (the filter box, the
// path field and the scroll bar keep the app's), and draws its path bar on a fixed white: each part
// gets the colours itself.
void paint_parts(QQuickItem* popup_item, const QPalette& from) {
    std::vector<QQuickItem*> todo{popup_item};
    while (!todo.empty()) {
        QQuickItem* item = todo.back();
        todo.pop_back();
        if (QObject* p = item->property("palette").value<QObject*>()) paint(p, from);
        if (item->inherits("QQuickFolderBreadcrumbBar"))
            if (auto* bar = item->property("background").value<QQuickItem*>()) bar->setProperty("color", from.color(QPalette::Base));
        for (QQuickItem* child : item->childItems()) todo.push_back(child);
    }
}

bool over_tools_workspace(QObject* host) {
    auto* item = qobject_cast<QQuickItem*>(host);
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window || !window->contentItem()) return false;
    auto* tools = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("toolsWorkspace"));
    return tools && tools->isVisible();
}

}  // namespace

void FileDialogBroker::dress(QObject* dialog, QObject* host) const {
    if (!dialog) return;
    QPalette palette = over_tools_workspace(host) ? design::to_palette(design::build_kv_theme(design::kToolsDark))
                                                  : QGuiApplication::palette();
    // The drawn pop-up is the dialog's child or, by Qt's version, the window's.
    QList<QObject*> found = dialog->findChildren<QObject*>();
    if (auto* item = qobject_cast<QQuickItem*>(host); item && item->window()) found += item->window()->findChildren<QObject*>();
    // The app's own chooser is a pop-up itself.
    if (dialog->inherits("QQuickPopup")) found.prepend(dialog);
    for (QObject* o : found) {
        if (o != dialog && !o->inherits("QQuickFileDialogImpl") && !o->inherits("QQuickFolderDialogImpl")) continue;
        if (QObject* p = o->property("palette").value<QObject*>()) paint(p, palette);
        // The pop-up's own item holds the background, header, list and footer.
        if (auto* background = o->property("background").value<QQuickItem*>(); background && background->parentItem())
            paint_parts(background->parentItem(), palette);
    }
}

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
    if (!paths.isEmpty()) {
        const auto kind = kinds_.find(id);
        const bool folder = kind != kinds_.end() && kind->second == DialogRequest::Kind::folder;
        lastFolder_ = folder ? paths.front() : QFileInfo(paths.front()).absolutePath();
    }
    it->second = paths;
    emit answered(id);
}

QCoro::Task<std::optional<QStringList>> FileDialogBroker::ask(DialogRequest request) {
    if (!hosted()) co_return std::nullopt;
    const int id = next_id_++;
    open_.emplace(id, std::nullopt);
    kinds_.emplace(id, request.kind);
    const QUrl folder = request.folder.isEmpty() ? startFolder() : request.folder;
    emit requested(id, kind_name(request.kind), request.title, request.nameFilters, request.suggestedName, folder);
    // A host may answer while the request is being emitted; otherwise wait for this id's answer.
    while (!open_.at(id)) co_await qCoro(this, &FileDialogBroker::answered);
    QStringList paths = std::move(*open_.at(id));
    open_.erase(id);
    kinds_.erase(id);
    co_return paths;
}

void FileDialogBroker::noteFolder(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) lastFolder_ = QDir::cleanPath(folder);
}

QUrl FileDialogBroker::startFolder() const {
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return QUrl::fromLocalFile(lastFolder_);
    return QUrl::fromLocalFile(QDir::homePath());
}

}  // namespace kestova::views
