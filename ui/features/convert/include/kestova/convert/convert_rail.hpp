#pragma once
// The converter's side of the media-tools workspace: the rail's active tool and the general entry's
// badge (the number of jobs in the converter's list), and the title bar's queue status (jobs
// converting and waiting). The shell draws the workspace but cannot link the converter, so it loads
// ConvertRailLink.qml (which holds this model) by its resource path.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/convert/convert_data.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::convert {

struct QueueCounts {
    int jobs = 0;
    int converting = 0;
    int waiting = 0;
};
QueueCounts queue_counts(const std::vector<api::ConvertJob>& jobs);
// "2 running · 1 waiting" in the language; empty while nothing converts or waits.
QString queue_status_text(const l10n::L10n& t, const QueueCounts& counts);
// A converter entry of the rail (format: its tool's id, empty for the general entry) is selected
// only on "/get/convert" and when the active tool has that format (no tool: the general entry).
bool rail_entry_selected(const QString& location, const QString& format, const std::optional<ConvertChoice>& tool);

class ConvertRailModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(int jobCount READ jobCount NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString queueText READ queueText NOTIFY changed)
    Q_PROPERTY(QString activeFormat READ activeFormat NOTIFY changed)
public:
    explicit ConvertRailModel(QObject* parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);

    int jobCount() const { return counts_.jobs; }
    QString badge() const { return counts_.jobs > 0 ? QString::number(counts_.jobs) : QString(); }
    QString queueText() const;
    QString activeFormat() const { return tool_ ? tool_->format : QString(); }

    Q_INVOKABLE bool selected(const QString& location, const QString& format) const;
    // Sets the active tool to (category, format), or clears it when format is empty.
    Q_INVOKABLE void choose(const QString& category, const QString& format);

signals:
    void changed();

private:
    state::Container* effective() const;
    void attach();
    QPointer<state::Container> container_;
    state::Subscription jobsWatch_;
    state::Subscription toolWatch_;
    QueueCounts counts_;
    std::optional<ConvertChoice> tool_;
    bool complete_ = false;
};

}  // namespace kestova::convert
