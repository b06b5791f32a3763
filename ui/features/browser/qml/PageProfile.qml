import QtQuick
import QtWebEngine

// The web profile of a set of views; its storage is set by the host before any view uses it.
WebEngineProfile {
    id: profile

    required property QtObject host

    onDownloadRequested: download => profile.host.downloadRequested(download)
}
