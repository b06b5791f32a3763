// The playing online entry's "Get" chip: "Offline" (highlighted) when the library has it,
// "Getting…" while its download runs, else "Get", which obtains it. Nothing for an entry that
// is not online.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Online
import Kestova.Playback

NowPlayingChip {
    id: chip
    property alias videoId: vm.videoId
    property alias title: vm.title
    property alias cover: vm.cover
    readonly property var t: L10n.texts
    OnlineObtainChipModel { id: vm }
    objectName: "obtainChip"
    visible: vm.state !== "hidden"
    width: visible ? implicitWidth : 0
    icon: vm.state === "offline" ? KvIcons.fill(0xE184) : 0xE20C
    label: vm.state === "offline" ? t.onlineOffline : vm.state === "getting" ? t.onlineGettingShort : t.onlineGet
    active: vm.state === "offline"
    tappable: vm.state === "get"
    onTapped: vm.obtain()
}
