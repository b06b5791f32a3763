// The phone player's rules and view model.
//
// The rules (Qt-light, reachable by GoogleTest): when a pull-down closes the page, the spring that
// brings it back, the close flight of the pull-down (what it measures at the drag start and what
// one frame draws), what a sideways swipe of the artwork does, the art size, the relative seek's
// target, the album/artist page address and the groups of rows of the more-options sheet.
// PhonePlayerModel gives the screen the operations that the now-playing and playback bar models do
// not have: closing the page, relative seeks, the speed, the group pages, the music alarm, the
// track radio, track information and sharing. Each operation catches and logs its failure.
// UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <cmath>
#include <optional>
#include <vector>

#include "kestova/playback/playback_state.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {

// A pull-down released at `drag` px with `velocity` px/s (down is positive) on a screen `height`
// high closes the page past 30 % of the height or 800 px/s; both comparisons are strict.
bool phone_closes(double drag, double height, double velocity);

// The spring that brings the page back: mass 1, stiffness 500, damping ratio 0.9.
struct PhoneSpring {
    static constexpr double mass = 1.0;
    static constexpr double stiffness = 500.0;
    static constexpr double damping = 40.24922359499622;  // 2 × 0.9 × √(mass × stiffness)
};
// Offset of the page `seconds` after a release at `from` px with `velocity` px/s, resting at 0.
double phone_spring_offset(double from, double velocity, double seconds);

// The close flight: while the page is pulled down, its artwork and title fly onto the phone
// shell's mini player, over a panel that grows from the whole screen into the mini bar.
enum class PhoneFlightKind { cover, lyrics, record };

// The measurements of a drag start, in the player's coordinates. An empty rectangle is unknown.
struct PhoneFlightSetup {
    PhoneFlightKind kind = PhoneFlightKind::cover;
    QRectF coverFrom, coverTo, titleFrom, titleTo, miniBar;
    bool flies() const { return coverFrom.isValid() && coverTo.isValid(); }
};
// What the drag start measures: nothing with reduced motion; else the flight starts from the
// page's cover (`cover`), or from the square of the artwork area's height on its centre (`art`,
// lyrics), or from the record face inside that square (record), and ends on the mini cover.
// Without either end there is no flight at all; the titles and the mini bar count only with both.
PhoneFlightSetup phone_flight_setup(PhoneFlightKind kind, bool reduced, const QRectF& cover, const QRectF& art,
                                    const QRectF& miniCover, const QRectF& title, const QRectF& miniTitle,
                                    const QRectF& miniBar);

// One frame of the pull-down `drag` px on a screen `width` × `height`.
struct PhoneFlightFrame {
    double t = 0;          // the pull's progress, 0..1
    double eased = 0;      // t on the ease-out cubic (0.215, 0.61, 0.355, 1)
    bool flying = false;   // a flight is drawn (and the page's own artwork and title are hidden)
    bool done = false;     // the flight reached the mini player: its layers are dropped
    bool miniHidden = false;  // the shell hides its mini cover and title
    // The page layer: corner radius, scale (about its centre when flying, else its top centre),
    // downward shift and opacity.
    double pageRadius = 0, pageScale = 1, pageShift = 0, pageOpacity = 1;
    bool scaleAboutCentre = false;
    // The panel from the whole screen to the mini bar (its colour mixes by `eased`).
    bool dockShown = false;
    QRectF dock;
    double dockRadius = 0;
    // The flying artwork.
    bool artShown = false;
    QRectF art;
    double artRadius = 32, artOpacity = 1;
    // The flying title block (its styles mix by `eased`).
    bool titleShown = false;
    double titleX = 0, titleY = 0, titleWidth = 0;
};
PhoneFlightFrame phone_flight_frame(const PhoneFlightSetup& setup, double drag, double width, double height);

// What a release of the artwork's sideways swipe does.
enum class PhoneSwipe { none, next, previous };
// `dx` the swipe offset, `width` the art size (1 when 0), `velocity` px/s (right is positive):
// beyond a quarter of the width or 600 px/s to the left goes to the next entry, to the right to
// the previous one; exactly at a limit nothing happens.
PhoneSwipe phone_swipe(double dx, double width, double velocity);

// The art's side in a main column `width` × `height`: max(120, min(width, height − 404)).
double phone_art_size(double width, double height);

// Target of a relative seek of `seconds` from `position`: never below 0, and never past a known
// duration (`duration` above 0).
microseconds phone_seek_target(microseconds position, double seconds, microseconds duration);

// The address of an album or artist page: `path` and the single query parameter "name", the
// whole value percent-encoded ("+", "&", "=" and "#" included).
QString phone_group_location(const QString& path, const QString& name);

// The rows of the more-options sheet for the entry, by name, in groups (empty groups dropped):
// watch, get | favorite, radio | sleep, alarm, equalizer, speed | back, forward |
// display, album, artist | info, share.
std::vector<QStringList> phone_more_groups(const QueueEntry& entry);

// The speeds of the speed sheet, in order.
inline constexpr double kPhoneSpeeds[] = {0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

// The rules above for the QML screen.
class PhonePlayerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double springMass READ springMass CONSTANT)
    Q_PROPERTY(double springStiffness READ springStiffness CONSTANT)
    Q_PROPERTY(double springDamping READ springDamping CONSTANT)
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
public:
    using QObject::QObject;
    double springMass() const { return PhoneSpring::mass; }
    double springStiffness() const { return PhoneSpring::stiffness; }
    double springDamping() const { return PhoneSpring::damping; }
    QVariantList speeds() const;
    Q_INVOKABLE bool closes(double drag, double height, double velocity) const {
        return phone_closes(drag, height, velocity);
    }
    Q_INVOKABLE double springOffset(double from, double velocity, double seconds) const {
        return phone_spring_offset(from, velocity, seconds);
    }
    // 1: next, -1: previous, 0: nothing.
    Q_INVOKABLE int swipe(double dx, double width, double velocity) const;
    Q_INVOKABLE double artSize(double width, double height) const { return phone_art_size(width, height); }
    // phone_flight_setup with the kind by name ("cover", "lyrics", "record"), as a map
    // {kind, coverFrom, coverTo, titleFrom, titleTo, miniBar, flies}.
    Q_INVOKABLE QVariantMap flightSetup(const QString& kind, bool reduced, const QRectF& cover, const QRectF& art,
                                        const QRectF& miniCover, const QRectF& title, const QRectF& miniTitle,
                                        const QRectF& miniBar) const;
    // phone_flight_frame of such a map (an empty map: no flight), as a map of the frame's fields.
    Q_INVOKABLE QVariantMap flightFrame(const QVariantMap& setup, double drag, double width, double height) const;
};

class PhonePlayerModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(bool equalizerEnabled READ equalizerEnabled NOTIFY equalizerChanged)

public:
    explicit PhonePlayerModel(QObject* parent = nullptr);
    ~PhonePlayerModel() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    bool equalizerEnabled() const noexcept { return equalizer_enabled_; }

    // The more sheet's groups for the current entry (see phone_more_groups); empty without one.
    Q_INVOKABLE QVariantList moreGroups() const;
    // The current speed of the latest snapshot, 1.0 before any.
    Q_INVOKABLE double currentSpeed() const;

    Q_INVOKABLE void close();  // pops the page when the router can
    // The shell's "miniHidden": the mini cover and title give way to a flight.
    Q_INVOKABLE void setMiniHidden(bool hidden);
    // The rectangle, in `within`'s coordinates, of the first visible item of the window named
    // `name` that is laid out (non-empty); an empty rectangle when there is none.
    Q_INVOKABLE QRectF windowItemRect(QQuickItem* within, const QString& name) const;
    Q_INVOKABLE void seekBy(double seconds);
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void openGroup(const QString& path, const QString& name);
    Q_INVOKABLE void openAlarm();
    Q_INVOKABLE void startRadio(const QString& unknownArtist);
    Q_INVOKABLE void obtain();
    // Asynchronous: trackInfo(item) when the entry is still in the library.
    Q_INVOKABLE void info();
    // Asynchronous: shareRefused() when the entry is in the library and sharing was refused.
    Q_INVOKABLE void share();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void containerChanged();
    void equalizerChanged();
    void trackInfo(const QVariantMap& item);
    void shareRefused();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    template <class F>
    void act(const char* what, F f);
    QCoro::Task<std::optional<api::LibraryItem>> item(state::Container& c);
    QCoro::Task<void> infoTask(state::Container* c);
    QCoro::Task<void> shareTask(state::Container* c);

    QPointer<state::Container> container_;
    bool complete_ = false;
    bool equalizer_enabled_ = false;
    bool miniHidden_ = false;
    QPointer<state::Container> miniHiddenIn_;
    state::Subscription equalizer_watch_;
};

}  // namespace kestova::playback
