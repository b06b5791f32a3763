// The guided tour: eight steps over the desktop frame, each pointing at one marked place (a spot)
// with a card beside it. It runs once after the welcome screen, until it is finished or skipped;
// then the settings key "tourDone" is true and startIfNew() no longer starts it. start() replays it.
//
// Pieces:
// - tour_step / tour_card_origin: the fixed steps and the card placement rule (plain functions).
// - TourController (tourProvider): the current step (none while not running) and the moves
//   between steps; each move with a route navigates there through the router.
// - TourTarget (QML attached type): `TourTarget.spot: "library"` marks its item as the spot;
//   `TourTarget.active: false` keeps it out. One process-wide registry: the last active target
//   that registered for a spot wins; a target leaving removes only its own registration.
//   TourTarget.rectOf(spot) is the registered item's rectangle in window coordinates, or none when
//   there is no such item or it is not shown with a size in a window.
// - TourHostModel: what TourHost.qml binds to (the step and the moves); QML views may use its
//   start() as C++ uses tourProvider's.
// - TourOverlayModel: one step's overlay: measures the spot after each of the step's first 21
//   frames (step 0 once) and places the card.
// - TourSpotPainter: the scrim with the hole and its accent ring.
//
// UI thread only. Nothing here lets an exception out: failures are logged. A failed read of
// "tourDone" leaves the tour not started; a failed write after finishing is only logged.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "kestova/state/container.hpp"

namespace kestova::shell {

enum class TourSpot { space, getLink, tools, library, search, playbar, settings };
std::optional<TourSpot> tour_spot_from_name(const QString& name);  // "space", "getLink", ...
QString tour_spot_name(TourSpot spot);

struct TourStep {
    QString route;                 // empty: stay on the current screen
    std::optional<TourSpot> spot;  // none: the card is centred
};
inline constexpr int kTourStepCount = 8;
const TourStep& tour_step(int index);  // index 0..7

inline constexpr double kTourCardWidth = 340;
inline constexpr double kTourCardHeight = 210;  // assumed for placement; the card's own follows its text
inline constexpr double kTourMargin = 12;
inline constexpr double kTourHoleGrowth = 6;
inline constexpr double kTourHoleRadius = 14;

// The spot grown by 6 on every side.
std::optional<QRectF> tour_hole(const std::optional<QRectF>& spot);
// The card's top-left corner in a window of width x height: centred without a hole; right of the
// hole (top-aligned) when it fits; else right-aligned with the hole, below it, or above it when
// there is no room below; clamped to the window less the margins.
QPointF tour_card_origin(const std::optional<QRectF>& hole, double width, double height);

struct TourState {
    std::optional<int> step;  // 0..7 while running
    bool operator==(const TourState&) const = default;
};

// Where "tourDone" is read and written (the core's settings store; tests replace it).
struct TourStore {
    std::function<QCoro::Task<QJsonValue>(QString key)> read;  // Null when absent
    std::function<QCoro::Task<void>(QString key, QJsonValue value)> write;
};
extern const state::Provider<TourStore> tourStoreProvider;

class TourController : public state::Notifier<TourState> {
public:
    TourState build(state::Ref ref) override;
    // On the desktop layout: starts unless the stored "tourDone" is exactly true.
    QCoro::Task<void> startIfNew();
    void start();
    void next();
    void back();
    // Not running at once, then "tourDone" = true is written (not awaited).
    void finish();

private:
    void go();
    std::optional<state::Ref> ref_;
};
extern const state::NotifierProvider<TourController> tourProvider;

// ---------------------------------------------------------------------------------------------
// QML

class TourTargetAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString spot READ spot WRITE setSpot NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
public:
    explicit TourTargetAttached(QObject* parent);
    ~TourTargetAttached() override;
    QString spot() const { return spot_; }
    void setSpot(const QString& spot);
    bool active() const { return active_; }
    void setActive(bool active);

signals:
    void changed();

private:
    void reregister(const QString& oldSpot);
    QString spot_;
    bool active_ = true;
};

class TourTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(kestova::shell::TourTargetAttached)
    QML_UNCREATABLE("TourTarget is an attached type")
public:
    using QObject::QObject;
    static TourTargetAttached* qmlAttachedProperties(QObject* object) { return new TourTargetAttached(object); }
    static std::optional<QRectF> rectOf(TourSpot spot);
    // The item registered for the spot now (tests).
    static QObject* registered(TourSpot spot);
};

class TourHostModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)  // -1 while not running
public:
    explicit TourHostModel(QObject* parent = nullptr);
    int step() const { return step_; }
    // Replays the tour from step 0 regardless of "tourDone" (the settings' Start button).
    Q_INVOKABLE void start();
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void finish();
    void classBegin() override {}
    void componentComplete() override;

signals:
    void stepChanged();

private:
    state::Container* container() const;
    int step_ = -1;
    state::Subscription watch_;
};

class TourOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY inputsChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY inputsChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY inputsChanged)
    Q_PROPERTY(bool hasHole READ hasHole NOTIFY holeChanged)
    Q_PROPERTY(QRectF hole READ hole NOTIFY holeChanged)
    Q_PROPERTY(QPointF cardOrigin READ cardOrigin NOTIFY holeChanged)
    Q_PROPERTY(int measurements READ measurements NOTIFY measured)
public:
    static constexpr int kMoreMeasurements = 20;
    explicit TourOverlayModel(QObject* parent = nullptr);
    int step() const { return step_; }
    void setStep(int step);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    double width() const { return width_; }
    void setWidth(double w);
    double height() const { return height_; }
    void setHeight(double h);
    bool hasHole() const { return hole_.has_value(); }
    QRectF hole() const { return hole_.value_or(QRectF()); }
    QPointF cardOrigin() const { return tour_card_origin(hole_, width_, height_); }
    int measurements() const { return count_; }

signals:
    void inputsChanged();
    void holeChanged();
    // After every measurement: the view gives the keyboard focus to its own node.
    void measured();

private:
    void schedule();
    void measure();

    int step_ = -1;
    QPointer<QQuickWindow> window_;
    double width_ = 0;
    double height_ = 0;
    std::optional<QRectF> hole_;
    int count_ = 0;
    bool scheduled_ = false;
    QMetaObject::Connection frame_;
};

class TourSpotPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasHole READ hasHole WRITE setHasHole NOTIFY changed)
    Q_PROPERTY(QRectF hole READ hole WRITE setHole NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim WRITE setScrim NOTIFY changed)
    Q_PROPERTY(QColor ring READ ring WRITE setRing NOTIFY changed)
public:
    explicit TourSpotPainter(QQuickItem* parent = nullptr);
    bool hasHole() const { return hasHole_; }
    void setHasHole(bool on);
    QRectF hole() const { return hole_; }
    void setHole(const QRectF& r);
    QColor scrim() const { return scrim_; }
    void setScrim(const QColor& c);
    QColor ring() const { return ring_; }
    void setRing(const QColor& c);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    bool hasHole_ = false;
    QRectF hole_;
    QColor scrim_{0, 0, 0, 0x9E};
    QColor ring_ = QColor::fromRgba(0xFF35C9BD);
};

}  // namespace kestova::shell
