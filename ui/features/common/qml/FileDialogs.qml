// The dialogs of FileDialogHost: Qt Quick's folder dialog, the app's own chooser for opening files
// and Qt Quick's file dialog for saving. Made by the host at its first request, so that the
// modules they stand on (Qt Quick Dialogs, Controls and Layouts) load only when a dialog is asked
// for, never before the window's first frame. Each answers through the host's `finish`.
import QtQuick
import QtQuick.Dialogs
import Kestova.Views

Item {
    id: set
    required property Item host
    readonly property alias folderDialog: folderDialog
    readonly property alias chooser: chooser
    readonly property alias fileDialog: fileDialog

    // The window is named here: without one the dialogs would open nowhere.
    FolderDialog {
        id: folderDialog
        objectName: "appFolderDialog"
        parentWindow: set.host.Window.window
        // A folder entered (by a click or a typed path) is the one chosen unless another is picked:
        // "Open" never stays greyed inside a folder.
        onCurrentFolderChanged: if (set.host.current && set.host.current.kind === "folder") selectedFolder = currentFolder
        onAccepted: set.host.finish([selectedFolder])
        onRejected: set.host.finish([])
    }
    // Opening one file or several: the app's own chooser (Qt's dialog here picks one file only).
    FileChooser {
        id: chooser
        onChosen: (paths) => { FileDialogBroker.noteFolder(chooser.folder); set.host.finish(paths.map((p) => FileDialogBroker.fileUrl(p))) }
        onCancelled: { FileDialogBroker.noteFolder(chooser.folder); set.host.finish([]) }
    }
    FileDialog {
        id: fileDialog
        objectName: "appFileDialog"
        parentWindow: set.host.Window.window
        fileMode: FileDialog.SaveFile
        onAccepted: set.host.finish([selectedFile])
        onRejected: set.host.finish([])
    }
}
