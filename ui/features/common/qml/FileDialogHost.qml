// Draws the folder and file dialogs that FileDialogBroker asks for when the desktop has no
// file-chooser portal, one at a time (later requests wait their turn): the app's own chooser for
// opening files, Qt Quick's dialogs for a folder and for saving.
// Placed once in the main window. They draw in the Fusion style with the colours of what they
// open over (the tools' dark set over the tools workspace, else the app's theme). The dialogs
// (FileDialogs.qml) are made at the first request: the host itself costs the start nothing.
import QtQuick
import Kestova.Views

Item {
    id: host
    objectName: "fileDialogHost"
    property var waiting: []   // requests not shown yet
    property var current: null // the request on screen
    readonly property bool showing: current !== null

    // Made once, when the first request comes, from the file's address: naming its type here
    // would load its modules with this file.
    Loader { id: dialogs }

    function showNext() {
        if (current || waiting.length === 0) return
        if (!dialogs.item) dialogs.setSource(Qt.resolvedUrl("FileDialogs.qml"), { host: host })
        if (!dialogs.item) {
            console.warn("file dialogs: " + dialogs.source + " did not load")
            while (waiting.length > 0) FileDialogBroker.answer(waiting.shift().id, [])
            return
        }
        const folderDialog = dialogs.item.folderDialog
        const chooser = dialogs.item.chooser
        const fileDialog = dialogs.item.fileDialog
        current = waiting.shift()
        if (current.kind === "folder") {
            folderDialog.title = current.title
            folderDialog.currentFolder = current.folder
            folderDialog.open()
            FileDialogBroker.dress(folderDialog, host)
            return
        }
        if (current.kind !== "saveFile") {
            chooser.title = current.title
            chooser.nameFilters = current.nameFilters
            chooser.multiple = current.kind === "openFiles"
            chooser.folder = FileDialogBroker.localPath(current.folder)
            chooser.open()
            FileDialogBroker.dress(chooser, host)
            return
        }
        fileDialog.title = current.title
        fileDialog.nameFilters = current.nameFilters
        fileDialog.currentFolder = current.folder
        if (current.kind === "saveFile" && current.suggestedName !== "")
            fileDialog.selectedFile = current.folder + "/" + encodeURIComponent(current.suggestedName)
        fileDialog.open()
        FileDialogBroker.dress(fileDialog, host)
    }
    function finish(urls) {
        const id = current ? current.id : -1
        current = null
        if (id >= 0) FileDialogBroker.answer(id, urls)
        showNext()
    }

    Connections {
        target: FileDialogBroker
        function onRequested(id, kind, title, nameFilters, suggestedName, folder) {
            host.waiting.push({ id: id, kind: kind, title: title, nameFilters: nameFilters,
                                suggestedName: suggestedName, folder: folder })
            host.showNext()
        }
    }
    Component.onCompleted: FileDialogBroker.attachHost()
    Component.onDestruction: FileDialogBroker.detachHost()
}
