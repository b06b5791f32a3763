// The playing bars bound to the playback: they move only while sound is actually playing (status
// playing and not buffering).
import QtQuick
import Kestova.Design
import Kestova.Playback

PlayingBars {
    id: live
    color: KvTheme.colors.play
    playing: playback.playing
    LivePlayback { id: playback }
}
