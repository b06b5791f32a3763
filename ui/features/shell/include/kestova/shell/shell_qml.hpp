// The desktop frame's QML types (module Kestova.Shell). Views bind to them; the rules live in
// shell_rules.hpp and the state in shell_services.hpp.
//
// - ShellFrame: the frame choice for the current location and window, and the after-frame
//   recording: once the window has drawn a frame showing a new location, the whole location
//   (path and query) goes to lastLocationProvider (unless records_last_location says no of its
//   path) and to navHistoryProvider.visit. Without a window it records on the next turn of the event loop.
// - SidebarModel: the sections, the Settings entry and the downloads card for a location, with
//   the badge counts watched in the container attached to the engine.
// - SearchFieldController: the title bar's search behaviour (debounce, Enter, Escape, return
//   location). Only edited() (typing) starts the debounce: text set by the program never navigates.
// - WindowLayer: the native window's move, resize, minimise, maximise/restore and close, and its
//   maximised state followed through the window's state changes.
// - ShellResources: whether a view of another module is linked in.
// - KestovaLogo: the product mark, drawn at any size.
// UI thread only. No slot lets an exception out: failures are logged.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>

#include "kestova/shell/shell_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::shell {

class ShellFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uri READ uri WRITE setUri NOTIFY inputsChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
    Q_PROPERTY(QVariant collapsedFlag READ collapsedFlag WRITE setCollapsedFlag NOTIFY inputsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY inputsChanged)
    Q_PROPERTY(bool videoFullscreen READ videoFullscreen WRITE setVideoFullscreen NOTIFY inputsChanged)
    Q_PROPERTY(bool djOwnsAudio READ djOwnsAudio WRITE setDjOwnsAudio NOTIFY inputsChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY inputsChanged)
    Q_PROPERTY(QString path READ path NOTIFY choiceChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY choiceChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY choiceChanged)
    Q_PROPERTY(int sidebarWidth READ sidebarWidth NOTIFY choiceChanged)
    Q_PROPERTY(bool showSidebar READ showSidebar NOTIFY choiceChanged)
    Q_PROPERTY(bool showSearch READ showSearch NOTIFY choiceChanged)
    Q_PROPERTY(QString bottomBar READ bottomBar NOTIFY choiceChanged)
    Q_PROPERTY(int toastBottom READ toastBottom NOTIFY choiceChanged)
    Q_PROPERTY(int toastWidth READ toastWidth NOTIFY choiceChanged)

public:
    explicit ShellFrame(QObject* parent = nullptr);

    QString uri() const { return uri_; }
    void setUri(const QString& uri);
    double windowWidth() const { return in_.windowWidth; }
    void setWindowWidth(double width);
    QVariant collapsedFlag() const;
    void setCollapsedFlag(const QVariant& flag);
    bool compact() const { return in_.compact; }
    void setCompact(bool on);
    bool videoFullscreen() const { return in_.videoFullscreen; }
    void setVideoFullscreen(bool on);
    bool djOwnsAudio() const { return in_.djOwnsAudio; }
    void setDjOwnsAudio(bool on);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);

    QString path() const { return in_.path; }
    QString kind() const { return frame_kind_name(choice_.kind); }
    bool sidebarCollapsed() const { return choice_.sidebarCollapsed; }
    int sidebarWidth() const { return choice_.sidebarWidth; }
    bool showSidebar() const { return choice_.showSidebar; }
    bool showSearch() const { return choice_.showSearch; }
    QString bottomBar() const { return bottom_bar_name(choice_.bottomBar); }
    int toastBottom() const { return choice_.toastBottom; }
    int toastWidth() const { return choice_.toastWidth; }

    // Flips the sidebar flag against its effective value (the keyboard's sidebar toggle).
    Q_INVOKABLE void toggleSidebar();
    // One step through the visited locations: the location to go to, or empty at either end.
    Q_INVOKABLE QString historyBack();
    Q_INVOKABLE QString historyForward();

signals:
    void inputsChanged();
    void choiceChanged();
    // After-frame recording happened (tests).
    void recorded(const QString& uri);

private:
    void update();
    void scheduleRecord();
    void record();
    state::Container* container() const;

    QString uri_;
    FrameInputs in_;
    FrameChoice choice_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frameConnection_;
    bool recordPending_ = false;
};

class SidebarModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(bool isGet READ isGet NOTIFY changed)
    // [{titleKey, entries: [{key, route, icon, tourSpot}]}]: changes only when entries come, go or
    // move, so that neither a new count nor another location rebuilds the rows. The rows change in
    // place: the layer the frame draws the sidebar into is drawn again for a row that changes,
    // not always for rows that go.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // The entries' marks by entry key: {active, badge, style} ("" and "none" without a badge).
    Q_PROPERTY(QVariantMap marks READ marks NOTIFY changed)
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY changed)
    // {title: "downloading" | "pausedOffline" | "allPaused" | "none", running, speed (bytes/s),
    //  progress (0..1), queued}
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)

public:
    explicit SidebarModel(QObject* parent = nullptr);
    QString location() const { return location_; }
    void setLocation(const QString& location);
    bool isGet() const { return is_get_space(location_); }
    QVariantList sections() const { return sections_; }
    QVariantMap marks() const { return marks_; }
    QVariantMap settings() const { return settings_; }
    QVariantMap card() const { return card_; }
    // The counts the badges read now (tests set them through the container's providers).
    const SidebarCounts& counts() const noexcept { return counts_; }

    void classBegin() override {}
    void componentComplete() override;

    static QVariantMap entry_to_qml(const SidebarEntry& e);
    static QString badge_style_name(BadgeStyle style);

signals:
    void locationChanged();
    void sectionsChanged();
    void changed();

private:
    void readCounts();
    void rebuild();

    QString location_;
    bool health_ = false;  // the health counts are watched (from the first frame on)
    SidebarCounts counts_;
    DownloadsSummary summary_;
    QVariantList sections_;
    QVariantMap marks_;
    QVariantMap settings_;
    QVariantMap card_;
    std::vector<state::Subscription> watches_;
};

class SearchFieldController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString returnLocation READ returnLocation NOTIFY locationChanged)
    Q_PROPERTY(int debounceMs READ debounceMs WRITE setDebounceMs NOTIFY routerChanged)

public:
    static constexpr int kDebounceMs = 200;
    explicit SearchFieldController(QObject* parent = nullptr);

    QObject* router() const { return router_; }
    void setRouter(QObject* router);
    QString location() const { return location_; }
    void setLocation(const QString& path);
    QString text() const { return text_; }
    QString returnLocation() const { return return_.value_or(QString()); }
    int debounceMs() const { return timer_.interval(); }
    void setDebounceMs(int ms);

    // The user typed: the text changed by a key press, paste or cut.
    Q_INVOKABLE void edited(const QString& text);
    // Enter.
    Q_INVOKABLE void submit();
    // Escape and the clear button.
    Q_INVOKABLE void escape();

signals:
    void routerChanged();
    void locationChanged();
    void textChanged();
    // The view clears its input (without that counting as typing) and gives up the focus.
    void clearRequested();
    void focusReleased();

private:
    void show(const QString& text);
    void go(const QString& location);
    bool onSearch() const { return location_ == QLatin1String("/listen/search"); }

    QPointer<QObject> router_;
    QString location_;
    QString text_;
    std::optional<QString> return_;
    QTimer timer_;
};

class WindowLayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)

public:
    explicit WindowLayer(QObject* parent = nullptr);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool maximized() const { return maximized_; }

    Q_INVOKABLE void minimize();
    // Restores when the window says it is maximised, else maximises; the state follows the
    // window's own change.
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE bool startMove();
    // `edges`: Qt.LeftEdge | Qt.TopEdge … as an int.
    Q_INVOKABLE bool startResize(int edges);
    // The application exit request: a close of the window, which the exit guard answers.
    Q_INVOKABLE void requestClose();

signals:
    void windowChanged();
    void maximizedChanged();

private:
    void follow();

    QPointer<QQuickWindow> window_;
    QMetaObject::Connection stateConnection_;
    bool maximized_ = false;
};

// Where the frame finds the views of other modules (playback bar, toasts, mini player): url(u)
// answers u when that resource is linked into the program, else the empty text.
class ShellResources : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString url(const QString& qrcUrl) const;
    // Whether a location belongs to the Get space (its accent is the Get colour).
    Q_INVOKABLE bool isGetSpace(const QString& location) const { return is_get_space(location); }
    // A download speed in the language's unit (format_speed).
    Q_INVOKABLE QString speed(const QString& language, double bytesPerSecond) const {
        return format_speed(language, bytesPerSecond);
    }
};

class KestovaLogo : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit KestovaLogo(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

}  // namespace kestova::shell
