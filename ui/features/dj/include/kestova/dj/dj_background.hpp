// The mixer's start in the background: DjBackgroundAnalysis lives while the desktop shell shows a
// layout other than its mini player (installDjBackgroundAnalysis makes it anew each time the shell
// leaves the mini player and drops it on entering it). Made while djBackgroundAnalysisProvider
// allows it, it waits 45 seconds, reads the preference "backgroundAnalysis" of "dj.prefs.v1" (of
// "dj.session.v1" when the preferences are no object, where earlier versions kept it) and, unless
// it is exactly false, creates the DJ controller, whose start loads the library and runs the
// analysis. A controller that exists already is left as it is; a failing read starts nothing for
// this appearance; dropping the object cancels its wait.
//
// Threads: UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

#include "kestova/state/container.hpp"

namespace kestova::dj {

class DjBackgroundAnalysis final : public QObject {
public:
    explicit DjBackgroundAnalysis(state::Container& container,
                                  std::chrono::milliseconds delay = std::chrono::seconds(45),
                                  QObject* parent = nullptr);
    ~DjBackgroundAnalysis() override;
    // The start after the wait (public for tests).
    QCoro::Task<void> start();

private:
    QPointer<state::Container> container_;
    QTimer timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps a DjBackgroundAnalysis, owned by `owner`, while the mini player is not shown.
void installDjBackgroundAnalysis(state::Container& container, QObject* owner,
                                 std::chrono::milliseconds delay = std::chrono::seconds(45));

}  // namespace kestova::dj
