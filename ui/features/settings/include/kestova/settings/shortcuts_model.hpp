// The shortcuts section: the 22 actions in four groups with their keys, a search filter, key
// capture with a conflict shown before anything is saved, removing a key and restoring defaults.
// Every change goes through the keymap controller, so it takes effect everywhere at once.
//
// UI thread only. No slot lets an exception out: failures are logged.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "kestova/shell/keymap.hpp"
#include "kestova/state/container.hpp"

namespace kestova::settings {

struct ShortcutGroup {
    l10n::Text title;
    std::vector<shell::ShortcutAction> actions;
};
const std::vector<ShortcutGroup>& shortcut_groups();

// Whether the action is listed for `query`: an empty query lists all; else the folded query is part
// of the folded action name or the folded key text ("None" when unbound).
bool shortcut_matches(const l10n::L10n& texts, const shell::Keymap& keymap, shell::ShortcutAction action,
                      const QString& query);
// "→ is already used by “Forward 10 s”." in the current language.
QString conflict_message(const l10n::L10n& texts, const shell::KeySpec& key, shell::ShortcutAction other);

class ShortcutsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(double windowWidth MEMBER windowWidth_ NOTIFY changed)
    Q_PROPERTY(bool twoColumns READ twoColumns NOTIFY changed)
    // [{title, rows: [{action, label, keyText, unbound, capturing, flagged, hasKey}]}], groups with no
    // listed action left out.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(QString capturing READ capturing NOTIFY changed)
    Q_PROPERTY(QString conflict READ conflict NOTIFY changed)  // the banner's message, "" for none
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)

public:
    explicit ShortcutsModel(QObject* parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;

    QString query() const { return query_; }
    void setQuery(const QString& q);
    bool twoColumns() const { return windowWidth_ >= 1100; }
    QVariantList groups() const;
    QString capturing() const;
    QString conflict() const;
    bool canRestore() const;

    Q_INVOKABLE void startCapture(const QString& action);
    // A key event reaching the capturing chip; true: consumed (every event is, while capturing).
    Q_INVOKABLE bool capture(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE void cancelCapture();
    Q_INVOKABLE void replace();
    Q_INVOKABLE void cancelConflict();
    Q_INVOKABLE void removeKey(const QString& action);
    Q_INVOKABLE void restoreDefaults();

    // For tests: the state without QML.
    void attach(state::Container* container);

signals:
    void changed();

private:
    struct Conflict {
        shell::ShortcutAction action;
        shell::KeySpec binding;
        shell::ShortcutAction other;
    };
    state::Container* container() const;
    const shell::Keymap& keymap() const;
    void assign(shell::ShortcutAction action, std::optional<shell::KeySpec> binding);

    QString query_;
    double windowWidth_ = 0;
    std::optional<shell::ShortcutAction> capturing_;
    std::optional<Conflict> conflict_;
    state::Container* attached_ = nullptr;
    state::Subscription keymapWatch_;
};

}  // namespace kestova::settings
