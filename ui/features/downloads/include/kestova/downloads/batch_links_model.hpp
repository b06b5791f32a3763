// The view model of the batch links screen ("/get/batch").
//
// The core calls go through GetApi (checkLink, analyze, presetOffers) and the downloads
// controller (start). The preset offers are a synchronous core call: they are read when the
// screen opens and when a media tool's download ends, never on a redraw.
//
// GetBatchModel: the links of the last parse and the run over them. Every edit of the text
//   (while no run is busy) restarts a 250 ms delay, then the pieces are checked one after another;
//   only the newest parse publishes. A parse that ends while a run is busy is dropped and the
//   text is parsed again when the run ends, so running work always finds its links (by id).
//   A run analyses and starts the ready and failed links with two workers sharing one index;
//   at its end a toast counts the links added and not added.
//
// UI thread only. No slot or continuation lets an exception out: a core error of a link becomes
// its row's message and the log line "batch link refused: <error>". Leaving the screen (the model
// destroyed) stops the workers at their next step and shows nothing more.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/downloads/batch_links.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/state/container.hpp"

namespace kestova::downloads {

class GetBatchModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)  // where toasts show
    Q_PROPERTY(int debounceMs READ debounceMs WRITE setDebounceMs NOTIFY changed)
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
    Q_PROPERTY(bool tooMany READ tooMany NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool parsing READ parsing NOTIFY changed)
    Q_PROPERTY(QString linksHeader READ linksHeader NOTIFY changed)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool ffmpegMissing READ ffmpegMissing NOTIFY changed)
    Q_PROPERTY(QString downloadDir READ downloadDir NOTIFY changed)
public:
    explicit GetBatchModel(QObject* parent = nullptr);
    ~GetBatchModel() override;
    void classBegin() override {}
    void componentComplete() override;

    // Tests give the container and the calls; the view's come from its engine.
    void setContainer(state::Container* container) { container_ = container; }

    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* host);
    int debounceMs() const { return debounce_.interval(); }
    void setDebounceMs(int ms);

    QVariantList links() const;
    bool tooMany() const { return tooMany_; }
    QString kind() const { return audio_ ? QStringLiteral("audio") : QStringLiteral("video"); }
    void setKind(const QString& kind);
    bool busy() const { return busy_; }
    bool parsing() const { return parsing_ || debounce_.isActive(); }
    QString linksHeader() const;
    QString startLabel() const;
    bool canStart() const;
    QVariantList chips() const;
    bool ffmpegMissing() const { return presets_ && presets_->ffmpegMissing; }
    QString downloadDir() const { return downloadDir_; }

    const std::vector<BatchLink>& rows() const { return links_; }
    std::optional<api::FormatOffer> commonFormat() const;
    int64_t todoCount() const;

    // The field's text changed.
    Q_INVOKABLE void edited(const QString& text);
    // The field's text after pasting the clipboard, or the same text when the clipboard is empty.
    Q_INVOKABLE QString paste(const QString& field) const;
    Q_INVOKABLE void pick(const QString& offerId);
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry(double id);
    Q_INVOKABLE void changeFolder();
    // Reads the preset offers again (the screen opens, the media tools changed).
    Q_INVOKABLE void refreshPresets();

signals:
    void changed();
    // The end of a run, with the toast's text (shown on the host as well).
    void runEnded(const QString& toast, bool anyAdded);

private:
    state::Container* effective() const;
    std::shared_ptr<GetApi> api() const;
    const std::vector<api::FormatOffer>& kindOffers() const;
    BatchLink* find(int64_t id);
    void parseNow();
    QCoro::Task<void> parse(int64_t generation, QString text);
    QCoro::Task<void> run();
    QCoro::Task<void> worker(std::shared_ptr<struct BatchRun> run);
    QCoro::Task<void> one(int64_t id, BatchFormat format);
    void fail(int64_t id, const LinkFailure& failure);
    void endRun(const std::shared_ptr<struct BatchRun>& run);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    QTimer debounce_;
    QString text_;
    std::vector<BatchLink> links_;
    bool tooMany_ = false;
    bool audio_ = false;
    std::map<bool, std::string> picked_;  // kind (audio?) → offer id
    bool busy_ = false;
    bool parsing_ = false;
    bool parseAfterRun_ = false;
    int64_t generation_ = 0;
    int64_t nextId_ = 1;
    std::optional<api::PresetOffers> presets_;
    std::optional<api::GetSettings> settings_;
    QString downloadDir_;
    std::vector<state::Subscription> subscriptions_;
    ui::DownloadsMirror::Tools tools_;  // the tools' download bytes last seen
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::downloads
