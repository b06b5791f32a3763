// Keeps the update flow going for the whole app: restores it at start, checks 15 s after start and
// then every six hours, and announces a found release with a message that stays until it is
// taken or dismissed; its action opens the updates section.
import QtQuick
import Kestova.Views
import Kestova.Updates

Item {
    id: monitor
    objectName: "updateMonitor"
    property QtObject router

    UpdateMonitorModel {
        onAnnounce: (text, action) => KvToasts.show(monitor, text, {
            persistent: true,
            action: { label: action, onTap: () => { if (monitor.router) monitor.router.go("/settings/updates") } }
        })
    }
}
