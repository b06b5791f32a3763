// The view models of the link analysis screen ("/get/analysis", or embedded with a completion).
//
// GetAnalysisModel runs the analysis: once its url, tab and container are set it waits for the
// downloads service to have started, then asks the core (playlist analysis for the tab
// "playlist"); `view` follows the newest attempt only ("waiting", "result", "playlist", "tools",
// "noMedia"). A failed call is logged ("analysis failed: " and the error, links reduced to their
// host and path) and shows the no-media view without a reason. retry() starts a new attempt.
//
// AnalysisResultModel (the offers of one medium), PlaylistResultModel (a web playlist) and
// ToolsPromptModel (missing media tools) each take the GetAnalysisModel they show and keep their
// own state: tab, picks, selection, starting or installing. A start goes through the downloads
// controller (one medium) or the core's playlist start; while it runs a second start does
// nothing; an answer that arrives after the view went away changes nothing. Not embedded, a start
// leads to "/get/downloads" (Download) or a toast with a "View" action (Add to queue); embedded,
// it shows the toast and emits `done`.
//
// UI thread only; no exception leaves a slot or continuation.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <map>
#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/downloads/analysis_rules.hpp"
#include "kestova/downloads/playlist_choice.hpp"
#include "kestova/downloads/tools_prompt_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::downloads {

class GetAnalysisModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(int attempt READ attempt NOTIFY viewChanged)
    Q_PROPERTY(QString linkHost READ waitingHostText NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY viewChanged)            // the reason line, or ""
    Q_PROPERTY(QString explanation READ explanation NOTIFY viewChanged)  // under the title

public:
    explicit GetAnalysisModel(QObject* parent = nullptr);
    ~GetAnalysisModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    QString url() const { return url_; }
    void setUrl(const QString& u);
    QString tab() const { return tab_; }
    void setTab(const QString& t);
    bool embedded() const { return embedded_; }
    void setEmbedded(bool e);
    QString view() const { return analysis_view_name(view_); }
    AnalysisView viewKind() const { return view_; }
    int attempt() const { return attempts_.current(); }
    QString waitingHostText() const { return waiting_host(url_); }
    QString reason() const;
    QString explanation() const;

    Q_INVOKABLE QString waitingMessage(int seconds) const;
    Q_INVOKABLE QString waitingTip(int seconds) const;
    Q_INVOKABLE QString waitingMeta(int seconds) const;
    Q_INVOKABLE void retry();
    Q_INVOKABLE void go(const QString& location);

    const std::optional<api::Analysis>& analysis() const { return analysis_; }
    state::Container* effective() const;
    bool shown() const;

signals:
    void changed();
    void viewChanged();
    void done();

private:
    void run();

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QString url_;
    QString tab_ = QStringLiteral("video");
    bool embedded_ = false;
    bool complete_ = false;
    AnalysisAttempts attempts_;
    AnalysisView view_ = AnalysisView::waiting;
    std::optional<api::Analysis> analysis_;
};

// What the three outcome views share: the analysis they show, their own lifetime flag, the
// settings they follow and the folder change of their footers.
class AnalysisPart : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::downloads::GetAnalysisModel* analysis READ analysis WRITE setAnalysis NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)

public:
    explicit AnalysisPart(QObject* parent = nullptr);
    ~AnalysisPart() override;
    void classBegin() override {}
    void componentComplete() override { follow(); }

    GetAnalysisModel* analysis() const { return analysis_; }
    void setAnalysis(GetAnalysisModel* a);
    QString folder() const;
    const std::optional<api::GetSettings>& settings() const { return settings_; }

    Q_INVOKABLE void changeFolder();

signals:
    void changed();

protected:
    virtual void follow() = 0;
    // Follows the download settings (none while the downloads side is not ready).
    void watchSettings();

    QPointer<GetAnalysisModel> analysis_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<api::GetSettings> settings_;
    std::vector<state::Subscription> watches_;
};

// The offers of one medium.
class AnalysisResultModel : public kestova::downloads::AnalysisPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY changed)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY changed)
    Q_PROPERTY(QString compactLine READ compactLine NOTIFY changed)
    Q_PROPERTY(QString upTo READ upTo NOTIFY changed)
    Q_PROPERTY(QString duration READ duration NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool needsFfmpeg READ needsFfmpeg NOTIFY changed)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(bool starting READ starting NOTIFY changed)
    Q_PROPERTY(QString shortFolder READ shortFolderText NOTIFY changed)

public:
    explicit AnalysisResultModel(QObject* parent = nullptr);
    QString tab() const { return tab_; }
    void setTab(const QString& t);
    QString title() const;
    QString thumbnail() const;
    QString infoLine() const;
    QString compactLine() const;
    QString upTo() const;
    QString duration() const;
    QVariantList rows() const;
    QString emptyText() const;
    QString note() const;
    bool needsFfmpeg() const;
    QString downloadLabel() const;
    bool canStart() const;
    bool starting() const { return starting_; }
    QString shortFolderText() const { return short_folder(folder()); }

    Q_INVOKABLE void pick(int row);
    Q_INVOKABLE void start(bool startNow);

    std::optional<api::FormatOffer> current() const;

private:
    const api::MediaInfo* media() const;
    void follow() override;

    QString tab_ = QStringLiteral("video");
    bool tabSet_ = false;
    std::map<QString, std::string> picked_;
    bool starting_ = false;
};

// A web playlist's entries, their quality and the folder option.
class PlaylistResultModel : public kestova::downloads::AnalysisPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY changed)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool needsFfmpeg READ needsFfmpeg NOTIFY changed)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY changed)
    Q_PROPERTY(bool allChosen READ allChosen NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(bool inFolder READ inFolder WRITE setInFolder NOTIFY changed)
    Q_PROPERTY(QString folderOption READ folderOption NOTIFY changed)
    Q_PROPERTY(QString startLabel READ startLabel NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)

public:
    explicit PlaylistResultModel(QObject* parent = nullptr);
    QString tab() const { return choice_ ? choice_->tab() : QStringLiteral("video"); }
    void setTab(const QString& t);
    QString title() const;
    QString thumbnail() const;
    QString infoLine() const;
    QString countText() const;
    QVariantList chips() const;
    bool needsFfmpeg() const;
    QString selectionText() const;
    bool allChosen() const { return choice_ && choice_->allChosen(); }
    QVariantList entries() const;
    bool inFolder() const { return choice_ && choice_->inFolder(); }
    void setInFolder(bool on);
    QString folderOption() const;
    QString startLabel() const;
    bool canStart() const { return choice_ && choice_->canStart(settings_); }

    Q_INVOKABLE void pickFormat(int chip);
    Q_INVOKABLE void toggle(int entry);
    Q_INVOKABLE void selectAll(bool select);
    Q_INVOKABLE void start();

    const std::optional<PlaylistChoice>& choice() const { return choice_; }

private:
    void follow() override;

    std::optional<PlaylistChoice> choice_;
};

// The prompt to install the missing media tools.
class ToolsPromptModel : public kestova::downloads::AnalysisPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(QString installError READ installError NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)

public:
    explicit ToolsPromptModel(QObject* parent = nullptr);
    QVariantList lines() const;
    bool installing() const { return installing_; }
    QString installError() const { return installError_.value_or(QString()); }
    QString buttonLabel() const;

    Q_INVOKABLE void install();
    Q_INVOKABLE void notNow();

private:
    std::vector<api::ToolStatus> tools() const;
    void follow() override;

    bool installing_ = false;
    std::optional<QString> installError_;
    ToolProgress progress_;
};

}  // namespace kestova::downloads
