// The rules of recording a new capture shortcut in the settings page, and the overlay's zone.
//
// check_capture_key: what a key press means while a shortcut is being recorded. A bare modifier
// keeps the page listening silently; a combination without Ctrl, Alt or Shift, one on a key that
// cannot be a system-wide hot key, or one that another capture shortcut (region, full, record) or
// one of the app's keyboard-shortcut actions (in the table's order, the user's binding where the
// keymap has one) already holds, is refused with its notice; anything else is taken.
//
// OverlayZone: the zone drawn on the frozen picture, in the overlay's logical pixels; the picture
// is stretched over the whole overlay, so one logical pixel is `scale` picture pixels.
#pragma once

#include <QtCore/QString>

#include <optional>
#include <variant>

#include "kestova/capture/capture_controller.hpp"
#include "kestova/capture/capture_settings.hpp"
#include "kestova/shell/keymap.hpp"

namespace kestova::capture {

struct KeyVerdict {
    enum class Kind { listen, needModifier, notGlobal, usedByCapture, usedByAction, take };
    Kind kind = Kind::listen;
    std::optional<shell::KeySpec> spec;
    CaptureShortcut otherShortcut = CaptureShortcut::region;  // usedByCapture
    shell::ShortcutAction action = shell::ShortcutAction::playPause;  // usedByAction
};

KeyVerdict check_capture_key(const CaptureSettings& settings, const shell::Keymap& keymap, CaptureShortcut editing,
                             int qtKey, int modifiers);

// The label of a combination in the page's words: Shift is "Maj" in French and Malagasy.
QString capture_key_label(const l10n::L10n& texts, const shell::KeySpec& spec);

class OverlayZone {
public:
    struct Rect {
        double left = 0, top = 0, right = 0, bottom = 0;
        double width() const { return right - left; }
        double height() const { return bottom - top; }
        bool operator==(const Rect&) const = default;
    };

    void setSize(double width, double height) {
        width_ = width;
        height_ = height;
    }
    void setSession(CaptureState session) { session_ = std::move(session); }

    double scale() const;
    const std::optional<Rect>& zone() const { return zone_; }
    bool dragging() const { return dragging_; }
    bool valid() const;
    ScreenRect pixels() const;  // the zone in picture pixels (empty without a zone)
    ScreenRect target() const;  // where Enter without a valid zone and "Full screen" go

    void start(double x, double y);
    void move(double x, double y);
    void end() { dragging_ = false; }

    // Places, in logical pixels.
    QString sizeText() const;  // "200 × 100"
    double labelTop() const;
    double barTop() const;
    double barRightGap() const;   // from the overlay's right border to the bar's right edge
    Rect helpBand() const;        // the strip is centred in it horizontally, its top is the band's

    static constexpr double kCorner = 12, kMinZone = 4, kBarHeight = 44;

private:
    double width_ = 0, height_ = 0;
    CaptureState session_;
    std::optional<Rect> zone_;
    std::optional<std::pair<double, double>> anchor_;
    bool dragging_ = false;
};

}  // namespace kestova::capture
