// The library has nothing to list: invites to add a folder or open files. `changed` runs after
// media were added; `folderKind` ("music", "video", "focus") is the kind of a new library folder.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

EmptyState {
    id: root

    property string folderKind: "music"
    // Asks the library to pick and add a folder of `folderKind`, then scan.
    signal addFolderRequested(string kind)
    signal changed()

    message: (root.baseMessage.length > 0 ? root.baseMessage + "\n" : "") + L10n.texts.formatsRead
    property string baseMessage
    footnote: L10n.texts.libraryDownloadsFootnote
    actions: [
        { label: L10n.texts.libraryAddFolder, primary: true, icon: 0xE258,
          onTap: function() { root.addFolderRequested(root.folderKind) } },
        { label: L10n.texts.libraryOpenFiles, primary: false, icon: 0xE256,
          onTap: function() { opener.pickAndOpen() } }
    ]

    MediaOpener {
        id: opener
        onOpened: (added) => { if (added > 0) root.changed() }
        onFailed: (error) => KvToasts.show(root, error)
    }
}
