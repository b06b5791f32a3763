// The view models of the screenshot views: the host around the app (the overlay's presence and
// the notices), the overlay of one session (its zone and actions), and the settings page.
//
// The frozen picture and the notices' thumbnails reach QML through the image provider
// "kvcapture" (image://kvcapture/session/<n>, image://kvcapture/thumb/<n>), which the host model
// adds to its engine. The models keep no state of their own beyond what a view needs between two
// events (the overlay's zone, the shortcut being recorded); everything else comes from the
// providers and every change goes through the controllers.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickImageProvider>

#include <functional>
#include <memory>
#include <set>

#include "kestova/capture/capture_keys.hpp"
#include "kestova/state/container.hpp"

namespace kestova::capture {

// Opens the platform's folder dialog at `start`; the picked folder, none when cancelled.
using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QString start)>;
extern const state::Provider<FolderPicker> captureFolderPickerProvider;
// Opens the picker at `start` and hands a non-empty choice to `then` while `guard` lives.
void pick_folder_then(FolderPicker pick, QString start, QObject* guard, std::function<void(QString)> then);

// A text of the current language, and one with its named places filled.
QString current_text(l10n::Text t);
QString current_text(l10n::Text t, std::initializer_list<std::pair<const char*, QString>> values);

class CaptureImageProvider final : public QQuickImageProvider {
public:
    CaptureImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override;
    static void setSession(int id, QImage image);
    static void addThumb(int id, QByteArray png);
};

// The common plumbing: the container of the view, found when the component is complete.
class CaptureViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
public:
    using QObject::QObject;
    void classBegin() override {}
    void componentComplete() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
signals:
    void containerChanged();

protected:
    virtual void attach(state::Container& c) = 0;
    state::Container* effective() const;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    state::Container* container_ = nullptr;
    bool complete_ = false;
};

class CaptureHostModel : public CaptureViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ open NOTIFY sessionChanged)
    Q_PROPERTY(int sessionId READ sessionId NOTIFY sessionChanged)
public:
    explicit CaptureHostModel(QObject* parent = nullptr);
    ~CaptureHostModel() override;
    bool open() const { return open_; }
    int sessionId() const { return sessionId_; }
signals:
    void sessionChanged();

private:
    void attach(state::Container& c) override;
    void toast(const CaptureEvent& event);

    state::Subscription watch_;
    state::Stream<CaptureEvent> events_;
    bool open_ = false;
    int sessionId_ = 0;
    int thumbs_ = 0;
};

class CaptureOverlayModel : public CaptureViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double overlayWidth READ overlayWidth WRITE setOverlayWidth NOTIFY zoneChanged)
    Q_PROPERTY(double overlayHeight READ overlayHeight WRITE setOverlayHeight NOTIFY zoneChanged)
    Q_PROPERTY(QString pictureUrl READ pictureUrl NOTIFY sessionChanged)
    Q_PROPERTY(bool canFilm READ canFilm NOTIFY sessionChanged)
    Q_PROPERTY(bool hasZone READ hasZone NOTIFY zoneChanged)
    Q_PROPERTY(double zoneX READ zoneX NOTIFY zoneChanged)
    Q_PROPERTY(double zoneY READ zoneY NOTIFY zoneChanged)
    Q_PROPERTY(double zoneWidth READ zoneWidth NOTIFY zoneChanged)
    Q_PROPERTY(double zoneHeight READ zoneHeight NOTIFY zoneChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY zoneChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY zoneChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY zoneChanged)
    Q_PROPERTY(double labelTop READ labelTop NOTIFY zoneChanged)
    Q_PROPERTY(double barTop READ barTop NOTIFY zoneChanged)
    Q_PROPERTY(double barRightGap READ barRightGap NOTIFY zoneChanged)
    Q_PROPERTY(double helpLeft READ helpLeft NOTIFY zoneChanged)
    Q_PROPERTY(double helpTop READ helpTop NOTIFY zoneChanged)
    Q_PROPERTY(double helpWidth READ helpWidth NOTIFY zoneChanged)
public:
    using CaptureViewModel::CaptureViewModel;
    ~CaptureOverlayModel() override;

    double overlayWidth() const { return width_; }
    double overlayHeight() const { return height_; }
    void setOverlayWidth(double w);
    void setOverlayHeight(double h);
    QString pictureUrl() const { return pictureUrl_; }
    bool canFilm() const { return canFilm_; }
    bool hasZone() const { return zone_.zone().has_value(); }
    double zoneX() const { return hasZone() ? zone_.zone()->left : 0; }
    double zoneY() const { return hasZone() ? zone_.zone()->top : 0; }
    double zoneWidth() const { return hasZone() ? zone_.zone()->width() : 0; }
    double zoneHeight() const { return hasZone() ? zone_.zone()->height() : 0; }
    bool valid() const { return zone_.valid(); }
    bool dragging() const { return zone_.dragging(); }
    QString sizeText() const { return zone_.sizeText(); }
    double labelTop() const { return zone_.labelTop(); }
    double barTop() const { return zone_.barTop(); }
    double barRightGap() const { return zone_.barRightGap(); }
    double helpLeft() const { return zone_.helpBand().left; }
    double helpTop() const { return zone_.helpBand().top; }
    double helpWidth() const { return zone_.helpBand().width(); }

    Q_INVOKABLE void start(double x, double y);
    Q_INVOKABLE void move(double x, double y);
    Q_INVOKABLE void end();
    Q_INVOKABLE void save();        // Enter and the Save button
    Q_INVOKABLE void cancel();      // Escape and Close
    Q_INVOKABLE void fullScreen();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void record();

signals:
    void sessionChanged();
    void zoneChanged();

private:
    void attach(state::Container& c) override;
    CaptureController* controller() const;

    OverlayZone zone_;
    double width_ = 0, height_ = 0;
    QString pictureUrl_;
    bool canFilm_ = false;
};

class CaptureSettingsModel : public CaptureViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList shortcuts READ shortcuts NOTIFY settingsChanged)
    Q_PROPERTY(int editing READ editing NOTIFY settingsChanged)
    Q_PROPERTY(QString format READ format NOTIFY settingsChanged)
    Q_PROPERTY(int delay READ delay NOTIFY settingsChanged)
    Q_PROPERTY(QString folderText READ folderText NOTIFY settingsChanged)
    Q_PROPERTY(bool copy READ copy NOTIFY settingsChanged)
    Q_PROPERTY(bool preview READ preview NOTIFY settingsChanged)
    Q_PROPERTY(bool sound READ sound NOTIFY settingsChanged)
    Q_PROPERTY(bool cursor READ cursor NOTIFY settingsChanged)
public:
    explicit CaptureSettingsModel(QObject* parent = nullptr);
    ~CaptureSettingsModel() override;

    bool loaded() const { return loaded_; }
    // Per shortcut: { index, label, hint, caps (words), none, failed }.
    QVariantList shortcuts() const;
    int editing() const { return editing_; }
    QString format() const { return settings_.format; }
    int delay() const { return settings_.delay; }
    QString folderText() const;
    bool copy() const { return settings_.copy; }
    bool preview() const { return settings_.preview; }
    bool sound() const { return settings_.sound; }
    bool cursor() const { return settings_.cursor; }

    Q_INVOKABLE void setFormat(const QString& format);
    Q_INVOKABLE void setDelay(int seconds);
    Q_INVOKABLE void setCopy(bool on);
    Q_INVOKABLE void setPreview(bool on);
    Q_INVOKABLE void setSound(bool on);
    Q_INVOKABLE void setCursor(bool on);
    // Starts recording the shortcut of `index` (−1 ends the recording).
    Q_INVOKABLE void edit(int index);
    // A key press while recording; whether the page handled it (every press while recording).
    Q_INVOKABLE bool key(int qtKey, int modifiers);
    Q_INVOKABLE void tryIt();
    Q_INVOKABLE void openFolder();
    Q_INVOKABLE void changeFolder();

signals:
    void settingsChanged();
    // The page moves the keyboard focus to the key area.
    void recordingStarted();

private:
    void attach(state::Container& c) override;
    void change(std::function<CaptureSettings(CaptureSettings)> fn);
    void notice(const QString& text);
    void failuresChanged(const std::set<CaptureShortcut>& failed);

    state::Subscription settingsWatch_, failuresWatch_, apiWatch_;
    CaptureSettings settings_;
    bool loaded_ = false;
    std::set<CaptureShortcut> failed_;
    bool failuresSeen_ = false;
    int editing_ = -1;
    QString defaultFolder_;
};

}  // namespace kestova::capture
