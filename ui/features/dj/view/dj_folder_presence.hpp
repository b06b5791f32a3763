// Whether watched folders exist, answered from memory so that the browser never waits on the
// disk while it builds (a folder on an unplugged share can take seconds to answer, or hang).
//
// check() starts one look-up per folder on a thread of its own, unless that folder's previous
// look-up has not ended: a hanging folder holds one thread and delays only its own answer. Each
// answer comes back on the thread that owns the object (the UI thread); changed() tells when an
// answer differs from the one before. Until the first answer a folder counts as present, and a
// folder keeps its last answer while a new look-up runs. A look-up that fails with a file-system
// error counts as absent. Answers that arrive after the object is gone are dropped.
//
// The app's browsers share one object (shared(), never destroyed), so that leaving the screen and
// coming back neither starts a second look-up of a hanging folder nor forgets the last answers.
#pragma once

#include <QtCore/QObject>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestova::dj {

class DjFolderPresence : public QObject {
    Q_OBJECT
public:
    // Answers whether a folder exists at the path; runs off the UI thread and may block.
    using Probe = std::function<bool(const std::string& path)>;
    static bool folderExists(const std::string& path);

    explicit DjFolderPresence(Probe probe = folderExists, QObject* parent = nullptr);
    static DjFolderPresence& shared();
    ~DjFolderPresence() override;

    bool online(const std::string& path) const;
    // Whether a look-up of the folder is running.
    bool checking(const std::string& path) const { return inFlight_.count(path) > 0; }
    void check(const std::vector<std::string>& paths);

signals:
    void changed();

private:
    void answer(const std::string& path, bool exists);
    Probe probe_;
    std::map<std::string, bool> known_;
    std::set<std::string> inFlight_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::dj
