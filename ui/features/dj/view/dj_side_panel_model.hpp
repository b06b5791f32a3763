// The side panel's view model (DjSidePanelModel in QML): the chosen tab (queue, suggestions,
// history; the queue when the panel is made, never saved) and the rows of the shown tab, rebuilt
// from the mixer's state on each of its changes. Only the shown tab's rows are computed, and each
// group notifies only when its rows changed, so that a deck's position reports do not rebuild the
// lists. The actions go to the mixer's controller.
//
// UI thread only.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "dj_side_panel_rules.hpp"
#include "dj_view_model.hpp"

namespace kestova::dj {

class DjSidePanelModel : public kestova::dj::DjViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString queueTab READ queueTab NOTIFY queueChanged)
    Q_PROPERTY(bool complement READ complement NOTIFY queueChanged)
    // Each: index, id, position, title, detail, bpm, first, locked, canMoveUp, track (the item
    // as QML holds it, for the drag).
    Q_PROPERTY(QVariantList queueRows READ queueRows NOTIFY queueChanged)
    Q_PROPERTY(QString header READ header NOTIFY suggestionsChanged)
    // Each: id, bpm, title, reasons, track.
    Q_PROPERTY(QVariantList suggestionRows READ suggestionRows NOTIFY suggestionsChanged)
    // Each: entry, id, time, title, detail, status, tone (playing, preloaded, played, skipped,
    // error), label.
    Q_PROPERTY(QVariantList historyRows READ historyRows NOTIFY historyChanged)
    Q_PROPERTY(QString exclusionNote READ exclusionNote NOTIFY historyChanged)
    Q_PROPERTY(bool canReset READ canReset NOTIFY historyChanged)

public:
    explicit DjSidePanelModel(QObject* parent = nullptr);

    int tab() const { return tab_; }
    void setTab(int tab);
    QString queueTab() const { return queueTab_; }
    bool complement() const { return complement_; }
    QVariantList queueRows() const { return queueRows_; }
    QString header() const { return header_; }
    QVariantList suggestionRows() const { return suggestionRows_; }
    QVariantList historyRows() const { return historyRows_; }
    QString exclusionNote() const { return exclusionNote_; }
    bool canReset() const { return canReset_; }

    Q_INVOKABLE void enqueue(qint64 trackId);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void moveUp(int index);
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void setComplement(bool on);
    Q_INVOKABLE void resetHistory();

signals:
    void tabChanged();
    void queueChanged();
    void suggestionsChanged();
    void historyChanged();

protected:
    void refresh() override;

private:
    void rebuild(bool force);
    int tab_ = 0;
    QString queueTab_;
    bool complement_ = false;
    QVariantList queueRows_;
    QString header_;
    QVariantList suggestionRows_;
    QVariantList historyRows_;
    QString exclusionNote_;
    bool canReset_ = false;
};

}  // namespace kestova::dj
