// Route "/listen". Below 720 px of window width the narrow music home page alone; from 720 the
// desktop layout: the music home page in its wide form with the resume card and the automatic
// lists as its leading views, or the home's error, loading or empty state; from 1280 the
// now-playing panel at its right. The view model decides, including the welcome redirect.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Home

Item {
    id: screen
    objectName: "listenHomeScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts

    ListenHomeModel {
        id: home
        host: screen
        windowWidth: screen.Window.width > 0 ? screen.Window.width : screen.width
    }

    // Made only once the width is known: a page being laid out has none yet (or a negative one),
    // and a narrow page made then would be thrown away again before the first frame.
    Loader {
        id: narrow
        objectName: "narrowHome"
        active: home.narrow
        anchors.fill: parent
        sourceComponent: PhoneMusicHome { wide: false }
    }

    Item {
        id: desktop
        objectName: "desktopHome"
        visible: home.wide
        anchors.fill: parent

        Item {
            id: main
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width - (home.nowPanel ? home.nowPanelWidth : 0)

            // The error and the empty state are made only when shown (a returning user's start
            // needs neither).
            Loader {
                anchors.fill: parent
                active: home.wide && home.error.length > 0
                sourceComponent: LibraryErrorView {
                    error: home.error
                    onRetry: home.retry()
                }
            }
            SkeletonGrid {
                anchors.fill: parent
                visible: home.wide && !home.hasData && home.error.length === 0
            }
            Loader {
                anchors.fill: parent
                active: home.wide && home.hasData && home.error.length === 0 && home.empty
                sourceComponent: EmptyListenHome {}
            }
            Loader {
                objectName: "wideHomeLoader"
                anchors.fill: parent
                active: home.wide && home.hasData && home.error.length === 0 && !home.empty
                sourceComponent: PhoneMusicHome {
                    wide: true
                    leading: {
                        const views = []
                        if (home.resume.length > 0) views.push(resumeComponent)
                        if (home.lists.length > 0) views.push(listsComponent)
                        return views
                    }
                }
            }
        }

        Loader {
            objectName: "nowPanelLoader"
            active: home.wide && home.nowPanel
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: home.nowPanelWidth
            sourceComponent: NowPanel {}
        }
    }

    Component {
        id: resumeComponent
        HomeResumeCard {
            items: home.resume
            onResumeRequested: (i) => home.resumeAt(i)
            onAlbumRequested: (i) => home.openAlbum(i)
        }
    }
    Component {
        id: listsComponent
        Column {
            id: lists
            objectName: "autoLists"
            spacing: 12
            topPadding: 24
            HomeSectionTitle {
                width: lists.width
                title: screen.t.homeAutoListsTitle
            }
            Row {
                spacing: 16
                Repeater {
                    model: home.lists
                    HomeAutoListCard {
                        required property var modelData
                        required property int index
                        objectName: "autoList" + index
                        width: (lists.width - 48) / 4
                        list: modelData
                        onTapped: home.playList(index)
                    }
                }
            }
        }
    }
}
