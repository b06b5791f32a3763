// The device-media gate of the phone frame, laid over the frame's content area. It says what the
// content area shows: `view` "content" (the content, with `bannerHeight` kept free below it for
// the banner), or one of the full pages, which it draws itself in place of the content. Where
// device media is not supported it stays "content" with no banner.
import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.DeviceMedia

Item {
    id: gate
    objectName: "deviceMediaGate"
    property bool active: false
    readonly property string view: model.view
    readonly property real bannerHeight: bannerLoader.item ? bannerLoader.item.height + 16 : 0
    readonly property alias model: model

    DeviceMediaGateModel { id: model; active: gate.active }

    Loader {
        anchors.fill: parent
        active: model.view === "ask"
        sourceComponent: AskAccessView { onAllow: model.request() }
    }
    Loader {
        anchors.fill: parent
        active: model.view === "denied"
        sourceComponent: AccessDeniedView { onOpenSettings: model.openSettings() }
    }
    Loader {
        id: bannerLoader
        active: model.view === "content" && model.banner
        x: 16
        width: parent.width - 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        sourceComponent: DeviceAccessBanner {
            asked: model.asked
            onAllow: model.request()
            onOpenSettings: model.openSettings()
            onClose: model.closeBanner()
        }
    }
}
