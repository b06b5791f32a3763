#pragma once
// The view models of the converter screen. They hold no state of their own beyond what a view
// needs to draw (the open picker, the open options dialog): the queue, the selection, the outputs
// and the run flags live in convertProvider; the active tool in convertToolProvider.
//
// ConvertJobsModel: one row per job, in queue order. A change of one job (a progress event)
// changes its row only; a change of the order or of the set of jobs resets the list.
//
// ConvertScreenModel: the toolbar, empty view, side panel and footer values; the file intake
// (file dialog, folder, drops, pending files) and its dispatch between plain and tool mode; the
// picker and the options dialog; the end-of-run actions. Changes of the state that come in one
// turn of the event loop are shown once, on the next turn. Every invokable catches its failures
// (logged, and shown where the screen defines a text): none reaches the event loop.
#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>

#include "kestova/convert/convert_controller.hpp"
#include "kestova/convert/convert_picker.hpp"
#include "kestova/state/container.hpp"

namespace kestova::convert {

class ConvertJobsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        JobId = Qt::UserRole + 1, Name, Meta, DurationText, SizeText, ThumbKind, ShowBadge, OutFormat, OutKind,
        OutTitle, OutDetail, Editable, State, StateText, Progress, ProgressText, DoneText, Error, Selected, Label
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }

    void show(const ConvertState& state);
    // Texts changed (language): every row again.
    void relabel();
signals:
    void countChanged();

private:
    struct Row {
        api::ConvertJob job;
        std::optional<ConvertPick> pick;
        bool selected = false;
    };
    static bool same(const Row& a, const Row& b);
    std::vector<Row> rows_;
};

class ConvertOptionsModel;

class ConvertScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    // The item that shows notices (its window's toast host) and anchors nothing else.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(kestova::convert::ConvertJobsModel* jobs READ jobs CONSTANT)
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY stateChanged)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(bool hasWork READ hasWork NOTIFY stateChanged)
    Q_PROPERTY(bool multi READ multi NOTIFY stateChanged)
    Q_PROPERTY(bool shutdown READ shutdown NOTIFY stateChanged)
    Q_PROPERTY(bool notify READ notify NOTIFY stateChanged)
    Q_PROPERTY(QString outDir READ outDir NOTIFY stateChanged)
    Q_PROPERTY(QString folderText READ folderText NOTIFY stateChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY stateChanged)
    Q_PROPERTY(QString allTitle READ allTitle NOTIFY stateChanged)
    Q_PROPERTY(QString allFormat READ allFormat NOTIFY stateChanged)
    Q_PROPERTY(int allKind READ allKind NOTIFY stateChanged)
    // Tool mode: the active tool.
    Q_PROPERTY(bool toolMode READ toolMode NOTIFY stateChanged)
    Q_PROPERTY(QString toolFormat READ toolFormat NOTIFY stateChanged)
    Q_PROPERTY(int toolCategory READ toolCategory NOTIFY stateChanged)
    Q_PROPERTY(QString toolLabel READ toolLabel NOTIFY stateChanged)
    Q_PROPERTY(QString toolHelp READ toolHelp NOTIFY stateChanged)
    Q_PROPERTY(int toolIcon READ toolIcon NOTIFY stateChanged)
    Q_PROPERTY(bool toolSwitches READ toolSwitches NOTIFY stateChanged)
    // The confirmation before a converting job is removed, naming the selected job.
    Q_PROPERTY(QString removeQuestion READ removeQuestion NOTIFY stateChanged)
    // The side panel's job, as a map (empty without a selection).
    Q_PROPERTY(QVariantMap jobDetails READ jobDetails NOTIFY jobDetailsChanged)
    Q_PROPERTY(kestova::convert::ConvertPicker* picker READ picker NOTIFY pickerChanged)
    Q_PROPERTY(QPointF pickerAt READ pickerAt NOTIFY pickerChanged)
    Q_PROPERTY(kestova::convert::ConvertOptionsModel* options READ options NOTIFY optionsChanged)
public:
    explicit ConvertScreenModel(QObject* parent = nullptr);
    ~ConvertScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* v);
    ConvertJobsModel* jobs() { return &jobs_; }

    bool available() const { return available_; }
    bool empty() const { return state_.jobs.empty(); }
    bool hasSelection() const { return state_.selected.has_value(); }
    bool running() const { return state_.running; }
    bool hasWork() const { return state_.hasWork(); }
    bool multi() const { return state_.multi; }
    bool shutdown() const { return state_.shutdown; }
    bool notify() const { return state_.notify; }
    QString outDir() const { return state_.outDir; }
    QString folderText() const { return folder_text(state_.outDir); }
    QString summary() const;
    QString allTitle() const;
    QString allFormat() const { return state_.defaultFor(ConvertCategory::video).choice.format; }
    int allKind() const { return static_cast<int>(state_.defaultFor(ConvertCategory::video).choice.category); }
    bool toolMode() const { return tool_.has_value(); }
    QString toolFormat() const { return tool_ ? tool_->format : QString(); }
    int toolCategory() const { return tool_ ? static_cast<int>(tool_->category) : 0; }
    QString toolLabel() const;
    QString toolHelp() const;
    int toolIcon() const { return tool_icon(toolFormat()); }
    bool toolSwitches() const { return tool_ && (tool_->format == QLatin1String("cut") || tool_->format == QLatin1String("join")); }
    QVariantMap jobDetails() const { return jobDetails_; }
    ConvertPicker* picker() const { return picker_.get(); }
    QPointF pickerAt() const { return pickerAt_; }
    ConvertOptionsModel* options() const { return options_.get(); }
    const ConvertState& state() const { return state_; }

    Q_INVOKABLE void pickFiles();
    Q_INVOKABLE void pickFolder();
    Q_INVOKABLE void take(const QStringList& paths);
    Q_INVOKABLE void select(const QString& id);
    // Answers true when the selected job converts and the removal needs a confirmation first.
    Q_INVOKABLE bool removeNeedsConfirm() const;
    QString removeQuestion() const;
    Q_INVOKABLE void removeSelected();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void setMulti(bool on);
    Q_INVOKABLE void setShutdown(bool on);
    Q_INVOKABLE void setNotify(bool on);
    // "multi", "shutdown" or anything else (notify).
    Q_INVOKABLE void toggleOption(const QString& value);
    Q_INVOKABLE void changeDir();
    Q_INVOKABLE void setToolCategory(int category);
    Q_INVOKABLE void revealOutput();
    // The picker for one job (`jobId`), or for the whole queue (empty id); `anchor` in the
    // route's coordinates, `W` × `H` the route's size.
    Q_INVOKABLE void chooseOutput(const QString& jobId, const QRectF& anchor, double W, double H);
    Q_INVOKABLE void closePicker();
    Q_INVOKABLE void closeOptions();
    Q_INVOKABLE void cancelShutdown();

    // For tests and the benchmark: the same steps as the drop channel and the picker's answer.
    QCoro::Task<void> addFiles(QStringList paths);
    QCoro::Task<void> applyPick(QString jobId, ConvertPick pick, bool forAll);
    QCoro::Task<void> onEnd(ConvertEnd end);
    void openTool(const ConvertChoice& tool, std::optional<QStringList> files);
    // Shows `path` in the file manager, or says that none could be started.
    void reveal(const QString& path, bool select);

signals:
    void containerChanged();
    void viewChanged();
    void stateChanged();
    // Only when the side panel's values changed (not at every progress step of another job).
    void jobDetailsChanged();
    void pickerChanged();
    void optionsChanged();
    // The end-of-run shutdown was scheduled: the screen shows its dialog.
    void shutdownScheduled();
    void toastShown(const QString& text);

private:
    friend class ConvertOptionsModel;
    state::Container* effective() const;
    void attach();
    void toast(const QString& text, const QString& action = {}, std::function<void()> run = {});
    ConvertController* controller() const;
    void takePending();
    // Shows the newest state on the next turn: several changes in one turn draw once.
    void showLater();
    // The controller's state at this moment (the shown one may be a turn behind).
    const ConvertState& now() const;
    bool showQueued_ = false;
    QVariantMap makeJobDetails() const;
    void refreshJobDetails();
    QVariantMap jobDetails_;

    QPointer<state::Container> container_;
    QPointer<QQuickItem> view_;
    bool complete_ = false;
    bool available_ = false;
    ConvertState state_;
    std::optional<ConvertChoice> tool_;
    ConvertJobsModel jobs_;
    state::Subscription stateWatch_, toolWatch_;
    QMetaObject::Connection endConnection_, dropConnection_;
    std::unique_ptr<ConvertPicker> picker_;
    QString pickerJob_;
    QPointF pickerAt_;
    std::unique_ptr<ConvertOptionsModel> options_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The options dialog of one tool: its files and options, and the one request it adds.
class ConvertOptionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the converter screen opens the options dialog")
    Q_PROPERTY(QString format READ format CONSTANT)
    Q_PROPERTY(int category READ category CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString help READ help CONSTANT)
    Q_PROPERTY(int icon READ icon CONSTANT)
    Q_PROPERTY(QVariantList files READ files NOTIFY changed)
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString quality READ quality WRITE setQuality NOTIFY changed)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(int kbps READ kbps WRITE setKbps NOTIFY changed)
    Q_PROPERTY(QString crop READ crop WRITE setCrop NOTIFY changed)
    Q_PROPERTY(int every READ every WRITE setEvery NOTIFY changed)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(QString codec READ codec WRITE setCodec NOTIFY changed)
    Q_PROPERTY(bool bySize READ bySize WRITE setBySize NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText WRITE setSizeText NOTIFY changed)
    Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText WRITE setEndText NOTIFY changed)
    Q_PROPERTY(QStringList rows READ rows CONSTANT)
public:
    ConvertOptionsModel(ConvertChoice tool, ConvertScreenModel* screen);
    QString format() const { return tool_.format; }
    int category() const { return static_cast<int>(tool_.category); }
    QString title() const;
    QString help() const;
    int icon() const { return tool_icon(tool_.format); }
    QVariantList files() const;
    QString addText() const;
    bool canAdd() const { return !files_.isEmpty() && !busy_; }
    QString quality() const { return quality_; }
    void setQuality(const QString& v) { quality_ = v; emit changed(); }
    int height() const { return height_; }
    void setHeight(int v) { height_ = v; emit changed(); }
    int kbps() const { return kbps_; }
    void setKbps(int v) { kbps_ = v; emit changed(); }
    QString crop() const { return crop_; }
    void setCrop(const QString& v) { crop_ = v; emit changed(); }
    int every() const { return every_; }
    void setEvery(int v) { every_ = v; emit changed(); }
    int width() const { return width_; }
    void setWidth(int v) { width_ = v; emit changed(); }
    QString codec() const { return codec_; }
    void setCodec(const QString& v) { codec_ = v; emit changed(); }
    bool bySize() const { return bySize_; }
    void setBySize(bool v) { bySize_ = v; emit changed(); }
    QString sizeText() const { return sizeText_; }
    void setSizeText(const QString& v) { sizeText_ = v; emit changed(); }
    QString startText() const { return startText_; }
    void setStartText(const QString& v) { startText_ = v; emit changed(); }
    QString endText() const { return endText_; }
    void setEndText(const QString& v) { endText_ = v; emit changed(); }
    // The option rows of the tool, in order: "quality", "codec", "goal", "size", "cquality",
    // "resolution", "crop", "every", "cut", "kbps", "width", "folder".
    QStringList rows() const;

    Q_INVOKABLE void takeFiles(const QStringList& paths);
    Q_INVOKABLE void removeFile(int index);
    Q_INVOKABLE void pickFiles();
    Q_INVOKABLE void pickFolder();
    Q_INVOKABLE void changeDir();
    Q_INVOKABLE void add();

    // The request `add` sends: none (with the notice text) when it cannot be sent.
    api::ConvertOptions request(const ConvertController& c) const;
    QCoro::Task<bool> addAsync();
    const QStringList& paths() const { return files_; }

signals:
    void changed();
    void done();

private:
    ConvertChoice tool_;
    QPointer<ConvertScreenModel> screen_;
    QStringList files_;
    QString quality_ = QStringLiteral("source");
    int height_ = 0, kbps_ = 192, every_ = 10, width_ = 1280;
    QString crop_ = QStringLiteral("16:9"), codec_ = QStringLiteral("av1");
    bool bySize_ = false, busy_ = false;
    QString sizeText_, startText_ = QStringLiteral("00:00:00"), endText_;
    friend class ConvertScreenModel;
};

}  // namespace kestova::convert
