// Opening media: the one way in which screens start playing what they list, and the adding of
// picked files to the library.
//
// open_files_into_library adds the first 500 picked files one after another, refreshes the
// library, then opens the first added item in its player. A failed add ends the loop: the files
// added before it stay in the library, the library is refreshed all the same (so the screens show
// them), and the operation fails with that error; a player opens only when every add succeeded.
//
// open_media plays one library item as a one-entry queue (the artist text "Unknown artist" in
// the current language for an item without one) and, for a video, pushes the watch screen while
// the view that asked is still shown. A video of the cinema's catalogue plays as the cinema
// plays it (an episode with the rest of its series) through the cinema's hook. A focus item (audiobook, podcast, course) plays with its
// programme in the focus player through the focus feature's hook, when that feature runs.
//
// MediaOpener is the QML face of both: it runs the operations, reports the outcome through
// signals and logs every failure; no exception reaches the event loop.
//
// UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

namespace kestova::views {

inline constexpr int kMaxPickedFiles = 500;
// The extensions the file pick offers.
QStringList media_file_extensions();
// The system's open-files dialog through the desktop portal (org.freedesktop.portal.FileChooser),
// several files, one type group. Answers the picked paths; none when cancelled or when no portal
// answers.
QCoro::Task<QStringList> pick_media_files(QString groupLabel, QStringList extensions);
// One request to the desktop portal's file chooser (OpenFile with `options`, titled `title`): the
// local paths picked, empty when cancelled, refused or without a session bus.
QCoro::Task<QStringList> portal_open_file(QString title, QVariantMap options);
// The same request for a location to save at (SaveFile; "current_name" suggests the file name).
QCoro::Task<QStringList> portal_save_file(QString title, QVariantMap options);
// The options of one type group ("filters" and "current_filter"), to add to a request.
QVariantMap portal_type_group(QString label, QStringList extensions);

// What opening files needs from the library.
struct LibraryAccess {
    // Adds one file (the library makes the path absolute, reads its size and titles it); answers
    // the new library id.
    std::function<QCoro::Task<int64_t>(QString path, bool video)> addFile;
    // Every library-derived provider loads again.
    std::function<void()> refreshLibrary;
    std::function<QCoro::Task<std::optional<api::LibraryItem>>(int64_t id)> item;
};

// The opened database's library in `container`.
LibraryAccess core_library(state::Container& container);

// Library-derived providers watch this one; refreshing the library invalidates it.
extern const state::Provider<int> libraryRevisionProvider;

// The queue entry of a library item; `unknownArtist` stands in for a missing artist.
playback::QueueEntry queue_entry_of(const api::LibraryItem& item, const QString& unknownArtist);

// Answers the number of files added (0 when nothing was picked). `open` plays the first added
// item; `shown` tells whether the asking view is still there.
QCoro::Task<int> open_files_into_library(QStringList picked, LibraryAccess library,
                                         std::function<QCoro::Task<void>(api::LibraryItem)> open,
                                         std::function<bool()> shown);

// Plays a library item that is a focus item with its programme and opens the focus player while
// `shown()`; answers false for any other item (which then plays as a track). Filled by the focus
// feature for the app's life; empty: every item plays as a track.
using FocusOpener = std::function<QCoro::Task<bool>(api::LibraryItem item, std::function<bool()> shown)>;
FocusOpener& focus_opener_hook(state::Container& container);

// Plays a library item that is a video of the cinema's catalogue where the cinema plays it (an
// episode within its series, from its place) and answers true; false for a video the catalogue
// does not hold (it then plays alone). Set once by the cinema feature; unset: videos play alone.
using VideoOpener = std::function<QCoro::Task<bool>(state::Container& container, api::LibraryItem item, bool fromStart)>;
void set_video_opener(VideoOpener opener);

// Plays `item` through the queue (a video through the video opener, so that an episode opened
// from History is followed by the next one); pushes "/listen/cinema/watch" for a video while
// `shown()`.
QCoro::Task<void> open_media(state::Container& container, api::LibraryItem item, bool fromStart,
                             std::function<bool()> shown);

class MediaOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)

public:
    explicit MediaOpener(QObject* parent = nullptr);

    bool busy() const noexcept { return busy_; }
    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);

    // Paths or file URLs, as a file pick gives them.
    Q_INVOKABLE void openFiles(const QStringList& picked);
    // Shows the system's open-files dialog, then openFiles with what was picked.
    Q_INVOKABLE void pickAndOpen();

    // The open-files dialog: a type group's label and its extensions; answers the picked files
    // (none when cancelled). Replaceable for tests and other platforms.
    using FilePicker = std::function<QCoro::Task<QStringList>(QString groupLabel, QStringList extensions)>;
    static void setFilePicker(FilePicker picker);

    // Tests replace the library.
    void setLibrary(LibraryAccess library) { library_ = std::move(library); }

signals:
    void opened(int added);      // also 0: nothing was picked
    void failed(QString error);  // the error text; files added before it stay
    void busyChanged();
    void containerChanged();

private:
    state::Container* effectiveContainer() const;
    QCoro::Task<void> run(QStringList picked);
    QCoro::Task<void> pickThenRun();

    QPointer<state::Container> container_;
    std::optional<LibraryAccess> library_;
    bool busy_ = false;
};

}  // namespace kestova::views
