// The track browser's view model (DjBrowserModel in QML): the browser's own state (the chosen
// source, the table's search text and filters, whether a folder is being added), the lists of the
// sources column (all music, playlists, watched folders, genres) with the tracks the table gets
// for the chosen source, and the figures of the local-analysis panel with its scope picker.
//
// It lives as long as the view that declares it and is never saved: a new browser shows all music
// with an empty search and no filter.
//
// Rebuilds: the sources and the source's tracks follow the DJ library (by identity: other changes
// of the mixer's state leave them alone), the watched folders, the playlists, the shown playlist
// and the browser's own state; the analysis panel follows every change of the mixer's state. Each
// group notifies only when its values changed, so that the table and the lists are not rebuilt on
// every deck report. Whether a folder exists is never looked up here: the shared DjFolderPresence
// answers from memory and checks again off the UI thread at each rebuild.
//
// UI thread only.
#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dj_sources_rules.hpp"
#include "dj_view_model.hpp"

namespace kestova::dj {

class DjFolderPresence;

class DjBrowserModel : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The browser's state.
    Q_PROPERTY(QString sourceKind READ sourceKind NOTIFY sourcesChanged)  // all, playlist, genre, folder
    Q_PROPERTY(QString sourceKey READ sourceKey NOTIFY sourcesChanged)
    Q_PROPERTY(QString query READ query NOTIFY filtersChanged)
    Q_PROPERTY(bool closeTempoOnly READ closeTempoOnly NOTIFY filtersChanged)
    Q_PROPERTY(bool unplayedOnly READ unplayedOnly NOTIFY filtersChanged)
    Q_PROPERTY(bool analysedOnly READ analysedOnly NOTIFY filtersChanged)
    Q_PROPERTY(bool adding READ adding NOTIFY sourcesChanged)
    // The table's tracks: library ids in the source's order.
    Q_PROPERTY(QList<qint64> sourceIds READ sourceIds NOTIFY sourceIdsChanged)
    // The sources column. Each row: kind, key, name (as shown), count, selected, notConnected,
    // label (for assistive technology).
    Q_PROPERTY(QVariantMap allRow READ allRow NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList playlistRows READ playlistRows NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList genreRows READ genreRows NOTIFY sourcesChanged)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY sourcesChanged)
    // The scope menu: text, value, dim, divider.
    Q_PROPERTY(QVariantList scopeItems READ scopeItems NOTIFY sourcesChanged)
    // The analysis panel.
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY analysisChanged)
    Q_PROPERTY(QString counter READ counter NOTIFY analysisChanged)
    Q_PROPERTY(double progress READ progress NOTIFY analysisChanged)
    Q_PROPERTY(QString progressValue READ progressValue NOTIFY analysisChanged)
    Q_PROPERTY(QString stateWord READ stateWord NOTIFY analysisChanged)
    Q_PROPERTY(QString analysisButton READ analysisButton NOTIFY analysisChanged)
    Q_PROPERTY(QString analysisButtonLabel READ analysisButtonLabel NOTIFY analysisChanged)
    Q_PROPERTY(bool backgroundAnalysis READ backgroundAnalysis NOTIFY analysisChanged)

public:
    explicit DjBrowserModel(QObject* parent = nullptr);
    ~DjBrowserModel() override;

    QString sourceKind() const;
    QString sourceKey() const;
    QString query() const { return query_; }
    bool closeTempoOnly() const { return closeTempo_; }
    bool unplayedOnly() const { return unplayed_; }
    bool analysedOnly() const { return analysedOnly_; }
    bool adding() const { return adding_; }
    QList<qint64> sourceIds() const { return sourceIds_; }
    QVariantMap allRow() const;
    QVariantList playlistRows() const;
    QVariantList folderRows() const;
    QVariantList genreRows() const;
    QString addLabel() const;
    QVariantList scopeItems() const;
    QString scopeLabel() const { return scopeLabel_; }
    QString counter() const { return QString::fromStdString(analysisTexts_.counter); }
    double progress() const { return figures_.fraction; }
    QString progressValue() const { return QString::fromStdString(analysisTexts_.barValue); }
    QString stateWord() const { return QString::fromStdString(analysisTexts_.stateWord); }
    QString analysisButton() const { return QString::fromStdString(analysisTexts_.button); }
    QString analysisButtonLabel() const { return QString::fromStdString(analysisTexts_.buttonLabel); }
    bool backgroundAnalysis() const { return background_; }

    const DjSource& source() const { return source_; }
    const std::vector<DjFolderEntry>& folderEntries() const { return folders_; }
    const std::vector<DjGenreEntry>& genreEntries() const { return genres_; }

    // Replaces the chosen source; "playlist" takes the id as its key.
    Q_INVOKABLE void selectSource(const QString& kind, const QString& key);
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void setFilters(bool closeTempo, bool notPlayed, bool analysed);
    // Picks a folder, has it scanned, reloads the mixer's library, then shows the folder with a
    // toast; nothing while a folder is being added. Failures end here.
    Q_INVOKABLE void addFolder();
    // The analysis button: pauses a running analysis, else starts one.
    Q_INVOKABLE void toggleAnalysis();
    // "" clears the scope.
    Q_INVOKABLE void setScope(const QString& value);
    Q_INVOKABLE void clearAnalysisCache();
    Q_INVOKABLE void toggleBackground();

    // The whole addition; completes once it has ended and passes on a failed rescan.
    QCoro::Task<void> addFolderAsync();
    // Replaces the folder look-ups (tests); the app's shared one by default.
    void setPresence(DjFolderPresence* presence);
    // Receives the toasts in place of the window's toast host (tests).
    void setToastSink(std::function<void(QString)> sink) { toastSink_ = std::move(sink); }

signals:
    void sourcesChanged();
    void sourceIdsChanged();
    void filtersChanged();
    void analysisChanged();

protected:
    void refresh() override;

private:
    void attach(state::Container* c);
    // Folder entries, playlist entries and genres from the inputs; the rows; then the source's ids.
    void rebuild();
    void rebuildIds();
    void checkFolders();
    const l10n::L10n& texts() const;

    DjSource source_;
    QString query_;
    bool closeTempo_ = false;
    bool unplayed_ = false;
    bool analysedOnly_ = false;
    bool adding_ = false;

    QPointer<state::Container> attached_;
    std::vector<state::Subscription> watches_;
    std::optional<state::Subscription> playlistWatch_;
    std::optional<std::int64_t> playlistWatched_;
    QPointer<DjFolderPresence> presence_;
    QMetaObject::Connection presenceLink_;

    Frozen<std::vector<api::LibraryItem>> libraryOf_;
    std::vector<DjWatchedFolder> watched_;
    std::vector<api::PlaylistInfo> playlists_;
    std::optional<api::PlaylistDetail> playlist_;
    std::vector<DjGenreEntry> genres_;
    std::vector<DjFolderEntry> folders_;
    QList<qint64> sourceIds_;

    // The counts and what they were taken from (identities and the scope).
    DjAnalysisCounts counts_;
    // Held, so that a new collection cannot take an old one's address.
    Frozen<std::vector<api::LibraryItem>> countsLibrary_;
    Frozen<std::map<TrackId, DjAnalysis>> countsAnalyses_;
    std::optional<std::string> countsScope_;
    DjAnalysisFigures figures_;
    DjAnalysisTexts analysisTexts_;
    QString scopeLabel_;
    bool background_ = true;
    bool analysisKnown_ = false;
    std::function<void(QString)> toastSink_;
};

}  // namespace kestova::dj
