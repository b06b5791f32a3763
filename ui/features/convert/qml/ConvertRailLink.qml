import QtQuick
import Kestova.Convert

// What the media-tools workspace shows of the converter (loaded by the shell by its path): the
// active tool, the job count and the queue status, and the choice of a tool.
Item {
    visible: false
    readonly property string badge: rail.badge
    readonly property string queueText: rail.queueText
    readonly property string activeFormat: rail.activeFormat
    // Reads the active tool so that a binding calling it follows the tool.
    function selected(location, format) { return rail.activeFormat !== undefined && rail.selected(location, format) }
    function choose(category, format) { rail.choose(category, format) }
    ConvertRailModel { id: rail }
}
