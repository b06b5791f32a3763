// Draws the folder and file dialogs that FileDialogBroker asks for when the desktop has no
// file-chooser portal: Qt Quick's own dialogs, one at a time (later requests wait their turn).
// Placed once in the main window.
import QtQuick
import QtQuick.Dialogs
import Kestova.Views

Item {
    id: host
    property var waiting: []   // requests not shown yet
    property var current: null // the request on screen

    function showNext() {
        if (current || waiting.length === 0) return
        current = waiting.shift()
        if (current.kind === "folder") {
            folderDialog.title = current.title
            folderDialog.currentFolder = current.folder
            folderDialog.open()
            return
        }
        fileDialog.title = current.title
        fileDialog.nameFilters = current.nameFilters
        fileDialog.fileMode = current.kind === "saveFile" ? FileDialog.SaveFile
                            : current.kind === "openFiles" ? FileDialog.OpenFiles : FileDialog.OpenFile
        fileDialog.currentFolder = current.folder
        if (current.kind === "saveFile" && current.suggestedName !== "")
            fileDialog.selectedFile = current.folder + "/" + encodeURIComponent(current.suggestedName)
        fileDialog.open()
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

    FolderDialog {
        id: folderDialog
        objectName: "appFolderDialog"
        onAccepted: host.finish([selectedFolder])
        onRejected: host.finish([])
    }
    FileDialog {
        id: fileDialog
        objectName: "appFileDialog"
        onAccepted: host.finish(fileMode === FileDialog.OpenFiles ? selectedFiles : [selectedFile])
        onRejected: host.finish([])
    }
}
