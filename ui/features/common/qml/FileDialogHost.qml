// Draws the folder and file dialogs that FileDialogBroker asks for when the desktop has no
// file-chooser portal, one at a time (later requests wait their turn): the app's own chooser for
// opening files, Qt Quick's dialogs for a folder and for saving.
// Placed once in the main window. They draw in the Fusion style with the colours of what they
// open over (the tools' dark set over the tools workspace, else the app's theme).
import QtQuick
import QtQuick.Dialogs
import Kestova.Views

Item {
    id: host
    objectName: "fileDialogHost"
    property var waiting: []   // requests not shown yet
    property var current: null // the request on screen
    readonly property bool showing: current !== null

    function showNext() {
        if (current || waiting.length === 0) return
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
        fileDialog.fileMode = FileDialog.SaveFile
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

    // The window is named here: the dialogs are made before the root view has its window, and
    // without one they would open nowhere.
    FolderDialog {
        id: folderDialog
        objectName: "appFolderDialog"
        parentWindow: host.Window.window
        // A folder entered (by a click or a typed path) is the one chosen unless another is picked:
        // "Open" never stays greyed inside a folder.
        onCurrentFolderChanged: if (host.current && host.current.kind === "folder") selectedFolder = currentFolder
        onAccepted: host.finish([selectedFolder])
        onRejected: host.finish([])
    }
    // Opening one file or several: the app's own chooser (Qt's dialog here picks one file only).
    FileChooser {
        id: chooser
        onChosen: (paths) => { FileDialogBroker.noteFolder(chooser.folder); host.finish(paths.map((p) => FileDialogBroker.fileUrl(p))) }
        onCancelled: { FileDialogBroker.noteFolder(chooser.folder); host.finish([]) }
    }
    FileDialog {
        id: fileDialog
        objectName: "appFileDialog"
        parentWindow: host.Window.window
        onAccepted: host.finish([selectedFile])
        onRejected: host.finish([])
    }
}
