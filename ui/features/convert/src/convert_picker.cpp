/*
 * Holds the state behind a chooser of conversion outputs: a tab, a search text, a format and the
 * list of picks that can be clicked. Search text takes over from the tab while it is not blank;
 * body() settles which kind of content applies, and formats(), rows() and choose() follow it.
 * Setters emit changed() so that bound views read the lists again. A click ends in choose(), which
 * emits chosen() with the pick and leaves applying it to the receiver. The last function places
 * the popup next to its anchor.
 */
#include "kestova/convert/convert_picker.hpp"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>

#include <algorithm>

#include "kestova/l10n/l10n_qml.hpp"

namespace kestova::convert {

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
// Tab 0 is recent picks, 1 to 3 are the categories in enum order and 4 is devices, so category
// value 0 sits on tab 1. Reordering the enum would mix up the tabs.
int tab_of(ConvertCategory c) { return static_cast<int>(c) + 1; }
// The clamp keeps the cast within the three categories even for the other two tabs: tab 0 gives
// category 0 and tab 4 gives category 2.
ConvertCategory category_of_tab(int tab) { return static_cast<ConvertCategory>(std::clamp(tab, 1, 3) - 1); }
QString first_format(ConvertCategory c) { return convert_choices(c).front().format; }
}  // namespace

ConvertPicker::ConvertPicker(std::set<ConvertCategory> allowed, std::optional<ConvertPick> current,
                             std::vector<ConvertPick> recents, int count, QObject* parent)
    : QObject(parent), allowed_(std::move(allowed)), current_(std::move(current)), count_(count) {
    // Recent picks of a category that is not allowed are dropped here, so the recent tab can end
    // up closed although the caller passed picks.
    for (ConvertPick& p : recents)
        if (allowed_.count(p.choice.category)) recents_.push_back(std::move(p));
    if (current_ && current_->device) {
        tab_ = 4;
    } else if (current_ && allowed_.count(current_->choice.category)) {
        tab_ = tab_of(current_->choice.category);
    } else {
        tab_ = 1;
        // With no usable current pick, the first category tab that can be opened wins; tab 1 stays
        // if none can.
        for (int t = 1; t <= 3; ++t)
            if (canOpen(t)) {
                tab_ = t;
                break;
            }
    }
    format_ = current_ && !current_->device ? current_->choice.format : first_format(category_of_tab(tab_));
}

bool ConvertPicker::canOpen(int tab) const {
    switch (tab) {
        case 0: return !recents_.empty();
        case 1: case 2: case 3: return allowed_.count(category_of_tab(tab)) > 0;
        // The devices tab depends on video being an allowed target.
        case 4: return allowed_.count(ConvertCategory::video) > 0;
        default: return false;
    }
}

bool ConvertPicker::searching() const { return !query_.trimmed().isEmpty(); }

QVariantList ConvertPicker::tabs() const {
    const l10n::L10n& t = texts();
    const QString labels[] = {text(t.cvRecent()), text(t.cvVideo()), text(t.cvAudio()), text(t.cvImage()), text(t.cvDevices())};
    QVariantList out;
    for (int i = 0; i < 5; ++i)
        out << QVariantMap{{"label", labels[i]}, {"enabled", canOpen(i)}, {"selected", i == tab_ && query_.isEmpty()}};
    return out;
}

// A search runs over the allowed categories and ignores the tab; otherwise only the open category
// tab counts. Tabs 0 and 4 give an empty list, and tools are left out in both cases.
std::vector<ConvertChoice> ConvertPicker::listedFormats() const {
    std::vector<ConvertChoice> out;
    if (searching()) {
        const QString q = query_.trimmed().toLower();
        const l10n::L10n& t = texts();
        for (ConvertCategory c : kCategories) {
            if (!allowed_.count(c)) continue;
            for (const ConvertChoice& ch : convert_choices(c))
                if (!ch.isTool && (ch.format.contains(q) || choice_help(t, ch).toLower().contains(q))) out.push_back(ch);
        }
        return out;
    }
    if (tab_ >= 1 && tab_ <= 3)
        for (const ConvertChoice& ch : convert_choices(category_of_tab(tab_)))
            if (!ch.isTool) out.push_back(ch);
    return out;
}

// Falls back to the first listed format when format_ is not listed, for example when a search
// hides it. format_ itself is left alone, so it applies again once the search is cleared.
ConvertChoice ConvertPicker::resolved() const {
    const std::vector<ConvertChoice> formats = listedFormats();
    for (const ConvertChoice& c : formats)
        if (c.format == format_) return c;
    return formats.empty() ? choice_of_format(format_) : formats.front();
}

QString ConvertPicker::body() const {
    if (searching()) return listedFormats().empty() ? QStringLiteral("empty") : QStringLiteral("formats");
    if (tab_ == 0) return recents_.empty() ? QStringLiteral("empty") : QStringLiteral("picks");
    if (tab_ == 4) return QStringLiteral("picks");
    return QStringLiteral("formats");
}

QString ConvertPicker::emptyText() const {
    return searching() ? text(texts().cvNoMatch()) : text(texts().cvNoRecent());
}

QVariantList ConvertPicker::formats() const {
    QVariantList out;
    if (body() != QLatin1String("formats")) return out;
    const ConvertChoice r = resolved();
    for (const ConvertChoice& c : listedFormats())
        out << QVariantMap{{"format", c.format}, {"name", format_display(c.format)}, {"kind", static_cast<int>(c.category)},
                           {"highlighted", c == r}};
    return out;
}

// Shared by rows() and choose(), so a row index means the same pick in both. In format mode each
// preset of the resolved format becomes one pick without a device.
std::vector<ConvertPick> ConvertPicker::rowPicks() const {
    const QString b = body();
    if (b == QLatin1String("empty")) return {};
    if (b == QLatin1String("picks")) return tab_ == 0 ? recents_ : convert_devices();
    const ConvertChoice r = resolved();
    std::vector<ConvertPick> out;
    for (const ConvertPreset& p : convert_presets(r.format)) out.push_back({r, p, std::nullopt});
    return out;
}

QVariantList ConvertPicker::rows() const {
    const l10n::L10n& t = texts();
    QVariantList out;
    const bool presets = body() == QLatin1String("formats");
    for (const ConvertPick& p : rowPicks()) {
        QVariantMap row;
        // The whole pick is compared, so the same format with another preset is not marked.
        const bool selected = current_ && *current_ == p;
        if (presets) {
            row = {{"title", preset_name(t, p.choice.format, p.preset)}, {"sub", preset_note(t, p.preset)},
                   {"spec", preset_spec(p.preset)}};
        } else {
            row = {{"title", p.device ? device_name(t, *p.device) : pick_title(t, p)}, {"sub", pick_sub(t, p)}, {"spec", QString()}};
        }
        row.insert("selected", selected);
        row.insert("format", p.choice.format);
        row.insert("kind", static_cast<int>(p.choice.category));
        row.insert("device", p.device.value_or(QString()));
        out << row;
    }
    return out;
}

QString ConvertPicker::specHeader() const {
    return resolved().category == ConvertCategory::audio ? text(texts().cvBitrate()) : text(texts().cvPicture());
}

QString ConvertPicker::help() const {
    if (!searching() && (tab_ < 1 || tab_ > 3)) return {};
    return choice_help(texts(), choice_of_format(resolved().format));
}

QString ConvertPicker::applyText() const {
    return text(texts().cvApplyAll()).replace(QStringLiteral("{count}"), QString::number(count_));
}

// Keeps the chosen format if the new category offers it as a plain format, and otherwise moves to
// that category's first one.
void ConvertPicker::openTab(int tab) {
    if (!canOpen(tab)) return;
    tab_ = tab;
    if (tab >= 1 && tab <= 3) {
        const auto& choices = convert_choices(category_of_tab(tab));
        const bool has = std::any_of(choices.begin(), choices.end(), [&](const ConvertChoice& c) { return !c.isTool && c.format == format_; });
        if (!has) format_ = first_format(category_of_tab(tab));
    }
    emit changed();
}

void ConvertPicker::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit changed();
}

void ConvertPicker::setFormat(const QString& format) {
    format_ = format;
    emit changed();
}

void ConvertPicker::setForAll(bool on) {
    forAll_ = on;
    emit changed();
}

void ConvertPicker::choose(int index) {
    const std::vector<ConvertPick> picks = rowPicks();
    if (index < 0 || index >= static_cast<int>(picks.size())) return;
    // The "for all" flag counts only when more than one file is concerned, whatever the switch was
    // set to.
    emit chosen(picks[static_cast<size_t>(index)], count_ > 1 && forAll_);
}

// Opens below the anchor, or above it when 430 units do not fit. With H 720, an anchor bottom of
// 200 gives y 206; a bottom of 600 with top 570 would reach 1036, past 712, so y becomes 134. The
// inner std::max keeps the upper bound from falling below 8 in a small window, as std::clamp
// requires ordered bounds.
QPointF picker_position(const QRectF& anchor, double W, double H) {
    const double x = std::clamp(anchor.left() - 24, 8.0, std::max(8.0, W - 628));
    double y = anchor.bottom() + 6;
    if (y + 430 > H - 8) y = anchor.top() - 436;
    y = std::clamp(y, 8.0, std::max(8.0, H - 438));
    return {x, y};
}

}  // namespace kestova::convert
