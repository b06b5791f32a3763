// VideoView: the Qt Quick item that shows an engine's video output (QML: Kestova.Engine VideoView).
//
// It draws through libmpv's render API on the scene-graph thread, which calls only mpv_render_*
// functions (and the player's clock): with OpenGL into the item's framebuffer when the window's
// scene graph uses OpenGL, and with libmpv's software renderer into a picture of the item's pixels
// when it draws in software (QSGRendererInterface::Software, with the basic or the threaded render
// loop; there a frame is drawn only when the player has a new one, at its time, or when the item's
// size changed). Subtitles are drawn by the player into the same picture. The player draws the
// picture centred on a 0xFF080808 background with the given fit (contain keeps the whole picture,
// cover fills the item and crops) and aspect ratio (0: the media's own). A player has one render
// context, so a second view of the same engine shows the background until the first lets it go.
//
// While the engine plays and the view is visible the display is kept awake (ScreenKeepAwake);
// when the application is suspended the engine is paused, and it is not resumed on return.
//
// Other graphics APIs show nothing. Threads: properties on the UI thread.
#pragma once

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickFramebufferObject>

#include <memory>
#include <mutex>

#include "kestova/engine/media_engine.hpp"

namespace kestova::engine {

class ScreenKeepAwake;
struct MpvPlayer;

class VideoView : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* engine READ engineObject WRITE setEngineObject NOTIFY engineChanged)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio WRITE setAspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    // The height at the bottom of the item that controls cover (item pixels): subtitles stand above it.
    Q_PROPERTY(qreal subtitleInset READ subtitleInset WRITE setSubtitleInset NOTIFY subtitleInsetChanged)
    Q_PROPERTY(bool keepingAwake READ keepingAwake NOTIFY keepingAwakeChanged)

public:
    enum Fit { Contain, Cover };
    Q_ENUM(Fit)

    explicit VideoView(QQuickItem* parent = nullptr);
    ~VideoView() override;

    Renderer* createRenderer() const override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

    QObject* engineObject() const { return engine_; }
    void setEngineObject(QObject* engine);
    void setEngine(MediaEngine* engine);
    qreal aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(qreal ratio);
    Fit fit() const { return fit_; }
    void setFit(Fit fit);
    qreal subtitleInset() const { return subtitleInset_; }
    void setSubtitleInset(qreal inset);
    bool keepingAwake() const;

    // The player to draw, for the renderer (read while the UI thread is blocked).
    std::shared_ptr<MpvPlayer> player() const { return player_; }

    // Shared with the renderer: the item to update when the player has a new frame.
    struct UpdateLink {
        std::mutex lock;
        VideoView* item = nullptr;
    };
    std::shared_ptr<UpdateLink> updateLink() const { return link_; }

signals:
    void engineChanged();
    void aspectRatioChanged();
    void fitChanged();
    void subtitleInsetChanged();
    void keepingAwakeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    void applyPicture();
    void applySubtitlePlace();
    void followPlayback();
    void refreshAwake();

    QPointer<MediaEngine> engine_;
    std::shared_ptr<MpvPlayer> player_;
    std::shared_ptr<UpdateLink> link_;
    std::unique_ptr<state::Stream<PlaybackSnapshot>> follow_;
    ScreenKeepAwake* awake_ = nullptr;
    bool playing_ = false;
    qreal aspectRatio_ = 0;
    Fit fit_ = Contain;
    qreal subtitleInset_ = 0;
    QString subtitleMargin_;  // "sub-margin-y" as last written
};

}  // namespace kestova::engine
