// The runner's side of the channels to the UI module.
//
// "org.kestova.media/app" (served here): "terminate" answers success and then ends the process at
// once with exit code 0 (nothing else runs: no window is closed, the loop does not return); any
// other method answers "not implemented".
//
// "org.kestova.media/drop" (served by the UI): files dropped on the main window are sent as one
// "files" call with their local paths in the order given, at most 500; no answer is expected.
//
// "org.kestova.media/open_with" (served by the UI): the arguments of a later start, as "args" with
// a list of strings; no answer is expected.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

class QWindow;

namespace kestova::runner {

inline constexpr int kDropLimit = 500;

void install_app_channel();

// The local paths of dropped URLs (other URLs are skipped), at most kDropLimit.
QStringList dropped_paths(const QList<QUrl>& urls);

// Takes file drops on `window` and forwards them on the drop channel.
class DropChannel final : public QObject {
public:
    explicit DropChannel(QWindow* window);
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Brings a minimised window back as it was, raises it, then sends "args" on the open-with channel.
void forward_arguments(QWindow* window, const QStringList& arguments);

}  // namespace kestova::runner
