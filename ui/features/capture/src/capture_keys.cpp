/*
 * Decides whether a pressed key may become a capture shortcut, and does the geometry of the
 * overlay on which a zone is dragged. The key check runs from the key itself to clashes with other
 * bindings, and the first objection wins. The zone is kept in overlay units: scale() turns it into
 * picture pixels, and the session maps those to the screen. start() sets the anchor that move()
 * stretches the zone from, so a move before the first start does nothing.
 */
#include "kestova/capture/capture_keys.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::capture {

namespace {
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

KeyVerdict check_capture_key(const CaptureSettings& settings, const shell::Keymap& keymap, CaptureShortcut editing,
                             int qtKey, int modifiers) {
    KeyVerdict v;
    const std::optional<shell::KeySpec> spec = shell::KeySpec::fromEvent(qtKey, modifiers);
    if (!spec) return v;  // a key without an id (media keys): nothing to record
    v.spec = spec;
    if (!spec->ctrl && !spec->alt && !spec->shift) {
        v.kind = KeyVerdict::Kind::needModifier;
        return v;
    }
    // Modifiers were dealt with above, so what fails here is a key without a Windows virtual key
    // code.
    if (!hotkeyOf(int(editing), *spec)) {
        v.kind = KeyVerdict::Kind::notGlobal;
        return v;
    }
    // The shortcut being edited is skipped, so pressing its present key again ends in take and not
    // in a clash with itself.
    for (CaptureShortcut other : kCaptureShortcuts) {
        if (other != editing && settings.keyOf(other) == spec) {
            v.kind = KeyVerdict::Kind::usedByCapture;
            v.otherShortcut = other;
            return v;
        }
    }
    for (shell::ShortcutAction action : shell::all_shortcut_actions()) {
        if (keymap.keyOf(action) == spec) {
            v.kind = KeyVerdict::Kind::usedByAction;
            v.action = action;
            return v;
        }
    }
    v.kind = KeyVerdict::Kind::take;
    return v;
}

QString capture_key_label(const l10n::L10n& texts, const shell::KeySpec& spec) {
    return spec.label(qs(texts.text(l10n::Text::capShiftWord)), qs(texts.text(l10n::Text::capSpaceWord)));
}

// Picture pixels per overlay unit: a 3840 pixel picture on a 1920 wide overlay gives 2. Without a
// width or a session it is 1, which keeps the division defined.
double OverlayZone::scale() const {
    if (width_ <= 0 || !session_) return 1;
    return session_->image.width() / width_;
}

bool OverlayZone::valid() const {
    return zone_ && zone_->width() >= kMinZone && zone_->height() >= kMinZone;
}

ScreenRect OverlayZone::pixels() const {
    if (!zone_) return {};
    const double s = scale();
    return ScreenRect{zone_->left * s, zone_->top * s, zone_->right * s, zone_->bottom * s};
}

ScreenRect OverlayZone::target() const {
    if (!session_) return {};
    return valid() ? session_->screenFor(pixels()) : session_->screenFor();
}

void OverlayZone::start(double x, double y) {
    dragging_ = true;
    if (zone_) {
        const std::pair<double, double> corners[] = {
            {zone_->left, zone_->top}, {zone_->right, zone_->top}, {zone_->left, zone_->bottom}, {zone_->right, zone_->bottom}};
        // The corners are listed so that i and 3 - i are diagonal: grabbing the top right (1)
        // anchors the bottom left (2). The zone itself stays as it was until the first move.
        for (int i = 0; i < 4; ++i) {
            if (std::hypot(corners[i].first - x, corners[i].second - y) <= kCorner) {
                anchor_ = corners[3 - i];
                return;
            }
        }
    }
    anchor_ = {x, y};
    zone_ = Rect{x, y, x, y};
}

void OverlayZone::move(double x, double y) {
    if (!anchor_) return;
    // The inner max keeps the upper bound from dropping below 0, for which std::clamp is
    // undefined.
    const double px = std::clamp(x, 0.0, std::max(0.0, width_)), py = std::clamp(y, 0.0, std::max(0.0, height_));
    zone_ = Rect{std::min(px, anchor_->first), std::min(py, anchor_->second), std::max(px, anchor_->first),
                 std::max(py, anchor_->second)};
}

QString OverlayZone::sizeText() const {
    const ScreenRect p = pixels();
    return QStringLiteral("%1 × %2").arg(std::lround(p.width())).arg(std::lround(p.height()));
}

double OverlayZone::labelTop() const {
    if (!zone_) return 0;
    return std::clamp(zone_->top - 30, 0.0, std::max(0.0, height_ - 24));
}

double OverlayZone::barTop() const {
    if (!zone_) return 0;
    double top = zone_->bottom + 12;
    // With no room below, the bar goes above the zone; the extra 40 clears the size label, which
    // starts 30 above it.
    if (top + kBarHeight > height_ - 8) top = std::clamp(zone_->top - kBarHeight - 40, 8.0, std::max(8.0, height_ - kBarHeight - 8));
    return top;
}

double OverlayZone::barRightGap() const {
    if (!zone_) return 8;
    return std::clamp(width_ - zone_->right, 8.0, std::max(8.0, width_));
}

OverlayZone::Rect OverlayZone::helpBand() const {
    if (!session_) return {};
    const double s = scale();
    const ScreenRect t = session_->mouseScreen ? *session_->mouseScreen : session_->whole();
    return Rect{t.left / s, t.top / s + 16, t.right / s, t.bottom / s};
}

}  // namespace kestova::capture
