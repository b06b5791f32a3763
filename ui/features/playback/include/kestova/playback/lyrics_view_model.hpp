// The view models of the lyrics panel (LyricsView.qml) and of the lyrics search dialog
// (LyricsSearchDialog.qml).
//
// LyricsViewModel follows currentLyricsProvider and the snapshot stream in its container (the one
// set, else the one attached to its QML engine). `mode` is "loading" (nothing shown), "none",
// "plain" or "synced"; while the provider runs again for the same entry the last answer stays, so
// a change of the queue that keeps the entry does not blank the panel. `currentIndex` follows
// setPosition (the view feeds it the interpolated position every frame) and changes only when the
// line does. The footer's buttons show for lyrics from the cache while the queue has an entry; the
// three actions of the "no lyrics" view show for an entry that is audio or online.
//
// LyricsSearchModel is one dialog's state: begin() takes the queue's current entry, search() asks
// the online sources (any failure, the core's "not available" included, reads as no results),
// pick() keeps the chosen result. An answer that arrives after close() is dropped.
//
// UI thread only. Every invokable catches and logs its failure; nothing is thrown into QML.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "kestova/playback/lyrics_sources.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// The entry's artist, trimmed; none when it has none, when it is blank or when it equals the
// current language's "Unknown artist" text.
std::optional<QString> known_artist(const QueueEntry& entry, const QString& unknownArtist);
// The web search address of the entry's lyrics: title, known artist and the word for lyrics,
// joined by spaces, as the whole "q" value (every reserved character encoded, "+" too).
QString lyrics_web_search_address(const QueueEntry& entry, const QString& unknownArtist, const QString& lyricsWord);
// The label of a file picked for import: its name without folder, CR and LF removed.
QString lyrics_import_label(const QString& path);

class LyricsViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY lyricsChanged)
    Q_PROPERTY(QVariantList lines READ lines NOTIFY lyricsChanged)  // {text, startMs}
    Q_PROPERTY(QString source READ source NOTIFY lyricsChanged)     // empty without a source
    Q_PROPERTY(bool showButtons READ showButtons NOTIFY lyricsChanged)
    Q_PROPERTY(bool showActions READ showActions NOTIFY lyricsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY snapshotChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY snapshotChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY snapshotChanged)
    Q_PROPERTY(double rate READ rate NOTIFY snapshotChanged)

public:
    explicit LyricsViewModel(QObject* parent = nullptr);
    ~LyricsViewModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    QString mode() const { return mode_; }
    QVariantList lines() const { return lines_; }
    QString source() const { return lyrics_ && lyrics_->source ? *lyrics_->source : QString(); }
    bool showButtons() const { return lyrics_ && lyrics_->kept && entry_; }
    bool showActions() const { return entry_ && (!entry_->isVideo || entry_->onlineVideoId); }
    int currentIndex() const noexcept { return index_; }
    double positionMs() const { return double(snapshot_.position.count()) / 1000.0; }
    double durationMs() const { return double(std::max<long long>(0, snapshot_.duration.count() / 1000)); }
    bool moving() const noexcept { return snapshot_.status == PlaybackStatus::playing && !snapshot_.buffering; }
    double rate() const noexcept { return snapshot_.speed; }

    Q_INVOKABLE void setPosition(double ms);
    Q_INVOKABLE void seekToLine(int index);
    Q_INVOKABLE void forget();  // "Delete these lyrics"
    Q_INVOKABLE void searchWeb(const QString& unknownArtist, const QString& lyricsWord);
    // Picks an .lrc or .txt file and keeps its lyrics; emits importHadNoLyrics for a file without.
    Q_INVOKABLE void importFile(const QString& fileTypeLabel);
    // The same for a path already picked (tests, drops).
    Q_INVOKABLE void importPath(const QString& path);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void lyricsChanged();
    void currentIndexChanged();
    void snapshotChanged();
    void importHadNoLyrics();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    void readLyrics();
    void readSnapshot();
    QCoro::Task<void> importTask(QString path);

    QPointer<state::Container> container_;
    bool complete_ = false;
    QString mode_ = QStringLiteral("loading");
    QVariantList lines_;
    LyricsRef lyrics_;
    EntryRef entry_;  // the queue's current entry
    int index_ = -1;
    PlaybackSnapshot snapshot_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    state::Subscription lyrics_watch_, snapshot_watch_, queue_watch_;
};

class LyricsSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QString initialTitle READ initialTitle NOTIFY begun)
    Q_PROPERTY(QString initialArtist READ initialArtist NOTIFY begun)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY stateChanged)  // a search has answered
    Q_PROPERTY(QVariantList results READ results NOTIFY stateChanged)  // {track, detail, hasDuration, durationMs}
    Q_PROPERTY(int picking READ picking NOTIFY stateChanged)  // the row being fetched, or -1

public:
    explicit LyricsSearchModel(QObject* parent = nullptr);
    ~LyricsSearchModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    QString initialTitle() const { return entry_ ? entry_->title : QString(); }
    QString initialArtist() const { return artist_; }
    bool busy() const noexcept { return busy_; }
    bool searched() const noexcept { return searched_; }
    QVariantList results() const { return rows_; }
    int picking() const noexcept { return picking_; }

    // A new dialog for the queue's current entry; `syncedWord`/`textWord` label the rows.
    Q_INVOKABLE void begin(const QString& unknownArtist, const QString& syncedWord, const QString& textWord);
    Q_INVOKABLE void search(const QString& title, const QString& artist);
    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void close();

signals:
    void containerChanged();
    void begun();
    void stateChanged();
    void finished();  // a pick was kept: the dialog closes

private:
    state::Container* effectiveContainer() const;
    QCoro::Task<void> searchTask(QString title, std::optional<QString> artist, std::shared_ptr<int> session);
    QCoro::Task<void> pickTask(int index, std::shared_ptr<int> session);
    void setRows();

    QPointer<state::Container> container_;
    EntryRef entry_;
    QString artist_;
    QString synced_word_, text_word_;
    bool busy_ = false;
    bool searched_ = false;
    int picking_ = -1;
    std::vector<LyricsResult> results_;
    QVariantList rows_;
    std::shared_ptr<int> session_ = std::make_shared<int>(0);  // a new value per dialog; reset on close
};

}  // namespace kestova::playback
