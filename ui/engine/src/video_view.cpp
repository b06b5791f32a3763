#include "kestova/engine/video_view.hpp"

#include <mpv/render_gl.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtQuick/QQuickOpenGLUtils>
#include <QtQuick/QQuickWindow>

#include "engine_log.hpp"
#include "kestova/engine/keep_awake.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "mpv_player.hpp"

namespace kestova::engine {
namespace {

void* proc_address(void*, const char* name) {
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the scene-graph thread; owns the render context of one player.
class MpvRenderer final : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvRenderer(std::shared_ptr<VideoView::UpdateLink> link) : link_(std::move(link)) {}
    ~MpvRenderer() override { release(); }

    void synchronize(QQuickFramebufferObject* item) override {
        auto next = static_cast<VideoView*>(item)->player();
        if (next != player_) {
            release();
            player_ = std::move(next);
        }
    }

    void render() override {
        if (player_ && !context_ && !player_->rendered.exchange(true)) create();
        QOpenGLFramebufferObject* fbo = framebufferObject();
        if (!context_) {
            QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(8 / 255.f, 8 / 255.f, 8 / 255.f, 1.f);
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(context_, params);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void create() {
        // No advanced control: the player then never waits for this thread to serve its requests
        // (direct rendering), which only a scene-graph frame could do.
        mpv_opengl_init_params gl{&proc_address, nullptr};
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&context_, player_->handle, params) < 0) {
            qCWarning(kvEngine, "the video output cannot be drawn here (no OpenGL render context)");
            context_ = nullptr;
            player_->rendered = false;
            return;
        }
        mpv_render_context_set_update_callback(context_, &MpvRenderer::frameReady, link_.get());
        std::lock_guard guard(link_->lock);
        if (VideoView* item = link_->item) QMetaObject::invokeMethod(item, [item] { item->outputReady(); }, Qt::QueuedConnection);
    }

    // Any thread of the player: ask the item for a new frame.
    static void frameReady(void* data) {
        auto* link = static_cast<VideoView::UpdateLink*>(data);
        std::lock_guard guard(link->lock);
        if (VideoView* item = link->item) QMetaObject::invokeMethod(item, &QQuickItem::update, Qt::QueuedConnection);
    }

    // The render context goes before the player handle may be destroyed.
    void release() {
        if (context_) {
            mpv_render_context_free(context_);
            context_ = nullptr;
            player_->rendered = false;
        }
        player_.reset();
    }

    std::shared_ptr<VideoView::UpdateLink> link_;
    std::shared_ptr<MpvPlayer> player_;
    mpv_render_context* context_ = nullptr;
};

}  // namespace

VideoView::VideoView(QQuickItem* parent) : QQuickFramebufferObject(parent), link_(std::make_shared<UpdateLink>()) {
    link_->item = this;
    awake_ = new ScreenKeepAwake(QStringLiteral("Playing a video"), this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationSuspended && engine_) {
                auto task = engine_->pause();
                Q_UNUSED(task);
            }
        });
    }
}

VideoView::~VideoView() {
    {
        std::lock_guard guard(link_->lock);
        link_->item = nullptr;
    }
    if (follow_) follow_->cancel();
}

QQuickFramebufferObject::Renderer* VideoView::createRenderer() const { return new MpvRenderer(link_); }

void VideoView::outputReady() {
    if (MpvEngine* video = engine_ ? engine_->videoEngine() : nullptr) video->videoOutputReady();
}

void VideoView::setEngineObject(QObject* engine) { setEngine(dynamic_cast<MediaEngine*>(engine)); }

void VideoView::setEngine(MediaEngine* engine) {
    if (engine == engine_) return;
    if (follow_) follow_->cancel();
    follow_.reset();
    engine_ = engine;
    MpvEngine* video = engine ? engine->videoEngine() : nullptr;
    player_ = video ? video->player() : nullptr;
    playing_ = engine && engine->current().status == PlaybackStatus::playing;
    followPlayback();
    applyPicture();
    emit engineChanged();
    update();
}

void VideoView::setAspectRatio(qreal ratio) {
    if (qFuzzyCompare(ratio + 1, aspectRatio_ + 1)) return;
    aspectRatio_ = ratio;
    applyPicture();
    emit aspectRatioChanged();
}

void VideoView::setFit(Fit fit) {
    if (fit == fit_) return;
    fit_ = fit;
    applyPicture();
    emit fitChanged();
}

bool VideoView::keepingAwake() const { return awake_->active(); }

void VideoView::applyPicture() {
    MpvEngine* video = engine_ ? engine_->videoEngine() : nullptr;
    if (!video) return;
    video->setProperty("video-aspect-override",
                       aspectRatio_ > 0 ? QString::number(aspectRatio_, 'f', 6) : QStringLiteral("no"));
    video->setProperty("panscan", fit_ == Cover ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

void VideoView::followPlayback() {
    if (engine_) {
        follow_ = std::make_unique<state::Stream<PlaybackSnapshot>>(engine_->snapshots());
        follow_->listen([this](const PlaybackSnapshot& s) {
            playing_ = s.status == PlaybackStatus::playing;
            refreshAwake();
        });
    }
    refreshAwake();
}

void VideoView::refreshAwake() {
    const bool awake = playing_ && isVisible();
    if (awake == awake_->active()) return;
    awake_->setActive(awake);
    emit keepingAwakeChanged();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemVisibleHasChanged) refreshAwake();
}

}  // namespace kestova::engine
