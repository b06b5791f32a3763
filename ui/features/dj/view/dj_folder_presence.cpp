/*
 * Looks folders up off the calling thread and keeps the answers in memory. check() starts a
 * detached thread per folder, which runs the probe and posts the result through the application
 * object's event loop to answer(). That updates the map online() reads and emits changed() when
 * the visible answer flips. The shared alive flag lets a late result find the object gone and do
 * nothing.
 */
#include "dj_folder_presence.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <filesystem>
#include <system_error>
#include <thread>

namespace kestova::dj {

bool DjFolderPresence::folderExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    const bool folder = std::filesystem::is_directory(std::filesystem::path(path), error);
    return !error && folder;
}

DjFolderPresence::DjFolderPresence(Probe probe, QObject* parent)
    : QObject(parent), probe_(probe ? std::move(probe) : Probe(folderExists)) {}

DjFolderPresence& DjFolderPresence::shared() {
    static auto* one = new DjFolderPresence;
    return *one;
}

DjFolderPresence::~DjFolderPresence() { *alive_ = false; }

bool DjFolderPresence::online(const std::string& path) const {
    auto it = known_.find(path);
    return it == known_.end() || it->second;
}

void DjFolderPresence::check(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // A folder named twice in one list also gets a single thread, because the second insert
        // fails.
        if (!inFlight_.insert(path).second) continue;
        // The thread holds copies only; `alive` is read back on this object's thread.
        std::thread([probe = probe_, path, alive = alive_, self = this] {
            bool exists = false;
            // An exception leaving a thread's function would end the process, so a throwing probe
            // counts as absent.
            try {
                exists = probe(path);
            } catch (...) {
                exists = false;
            }
            QObject* target = QCoreApplication::instance();
            if (!target) return;
            QMetaObject::invokeMethod(target, [alive, self, path, exists] {
                if (*alive) self->answer(path, exists);
            }, Qt::QueuedConnection);
        }).detach();
    }
}

void DjFolderPresence::answer(const std::string& path, bool exists) {
    inFlight_.erase(path);
    // Read before the map is written: a first answer of true changes nothing for online() and
    // stays silent, a first false emits.
    const bool before = online(path);
    known_[path] = exists;
    if (before != exists) emit changed();
}

}  // namespace kestova::dj
