#include "kestova/engine/video_view.hpp"

#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtQuick/QQuickOpenGLUtils>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRendererInterface>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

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

// The render context of the item's player, on the scene-graph thread. It is made on first use
// when no other view holds the player's one context, and it is freed before the player handle may
// be destroyed. The player's update callback only asks the item for a new frame. No advanced
// control: the player then never waits for this thread to serve its requests (direct rendering),
// which only a scene-graph frame could do.
class PlayerOutput {
public:
    explicit PlayerOutput(std::shared_ptr<VideoView::UpdateLink> link) : link_(std::move(link)) {}
    ~PlayerOutput() { release(); }
    PlayerOutput(const PlayerOutput&) = delete;
    PlayerOutput& operator=(const PlayerOutput&) = delete;

    // Takes the item's player (read while the UI thread is blocked); answers whether it changed.
    bool follow(std::shared_ptr<MpvPlayer> player) {
        if (player == player_) return false;
        release();
        player_ = std::move(player);
        return true;
    }

    // The render context, made now from `params` if need be; null without a player, while another
    // view holds its context, or when the player refuses (said by `failure`, tried again later).
    mpv_render_context* context(mpv_render_param* params, const char* failure) {
        if (!player_ || context_) return context_;
        if (!player_->claimed.exchange(true)) {
            create(params, failure);
        } else {
            // Another view holds it (one that is going away, say): tried again once it is free.
            std::weak_ptr<VideoView::UpdateLink> link = link_;
            player_->waitForOutput([link] {
                if (auto l = link.lock()) request_update(*l);
            });
        }
        return context_;
    }

    // How long until the frame that the player offers is due (zero for a redraw or without one).
    std::chrono::microseconds untilDue() const {
        mpv_render_frame_info info{};
        if (!context_ || mpv_render_context_get_info(context_, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info}) < 0) return {};
        if (!(info.flags & MPV_RENDER_FRAME_INFO_PRESENT) || (info.flags & MPV_RENDER_FRAME_INFO_REDRAW) || info.target_time <= 0)
            return {};
        return std::chrono::microseconds(info.target_time - mpv_get_time_us(player_->handle));
    }

    // Asks the item for an update after `delay`.
    void updateIn(std::chrono::milliseconds delay) const {
        std::lock_guard guard(link_->lock);
        if (VideoView* item = link_->item)
            QMetaObject::invokeMethod(item, [item, delay] { QTimer::singleShot(delay, Qt::PreciseTimer, item, &QQuickItem::update); },
                                      Qt::QueuedConnection);
    }

    // The render context goes before the player handle may be destroyed.
    void release() {
        if (context_) {
            mpv_render_context_free(context_);
            context_ = nullptr;
            player_->holder = nullptr;
            player_->claimed = false;
            player_->outputChanged(false);
        }
        player_.reset();
    }

private:
    void create(mpv_render_param* params, const char* failure) {
        if (mpv_render_context_create(&context_, player_->handle, params) < 0) {
            qCWarning(kvEngine, "the video output cannot be drawn here (%s)", failure);
            context_ = nullptr;
            player_->claimed = false;
            return;
        }
        mpv_render_context_set_update_callback(context_, &PlayerOutput::frameReady, link_.get());
        player_->holder = link_.get();
        // Told to the engine only now that the context exists: a picture selected before would
        // find no output to open.
        player_->outputChanged(true);
    }

    // Any thread of the player: ask the item for a new frame.
    static void frameReady(void* data) { request_update(*static_cast<VideoView::UpdateLink*>(data)); }
    static void request_update(VideoView::UpdateLink& link) {
        std::lock_guard guard(link.lock);
        if (VideoView* item = link.item) QMetaObject::invokeMethod(item, &QQuickItem::update, Qt::QueuedConnection);
    }

    std::shared_ptr<VideoView::UpdateLink> link_;
    std::shared_ptr<MpvPlayer> player_;
    mpv_render_context* context_ = nullptr;
};

// The OpenGL path: draws into the item's framebuffer on every update of the item.
class MpvRenderer final : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvRenderer(std::shared_ptr<VideoView::UpdateLink> link) : output_(std::move(link)) {}

    void synchronize(QQuickFramebufferObject* item) override { output_.follow(static_cast<VideoView*>(item)->player()); }

    void render() override {
        mpv_opengl_init_params gl{&proc_address, nullptr};
        mpv_render_param init[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                                   {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = output_.context(init, "no OpenGL render context");
        if (!context) {
            QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(8 / 255.f, 8 / 255.f, 8 / 255.f, 1.f);
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        QOpenGLFramebufferObject* fbo = framebufferObject();
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(context, params);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    PlayerOutput output_;
};

constexpr quint32 kBackground = 0xFF080808;
constexpr double kSubtitleMargin = 24;  // the player's own "sub-margin-y" (mpv_engine.cpp)
// The player gives up on a frame 200 ms after its time if it is not drawn by then.
constexpr std::chrono::milliseconds kLongestWait{200};

// What the software renderer draws into: 32-bit pixels (Format_RGB32) in memory whose lines and
// start are aligned to 64 bytes, as libmpv's fastest code wants them.
struct Picture {
    struct Free {
        void operator()(uchar* p) const { std::free(p); }
    };
    QSize size;
    qsizetype stride = 0;
    std::unique_ptr<uchar, Free> memory;

    quint32* line(int y) const { return reinterpret_cast<quint32*>(memory.get() + y * stride); }
    void fill(quint32 pixel) const {
        for (int y = 0; y < size.height(); ++y) std::fill(line(y), line(y) + size.width(), pixel);
    }
};

Picture make_picture(QSize size) {
    Picture p;
    p.size = size;
    p.stride = (size.width() * 4 + 63) / 64 * 64;
    p.memory.reset(static_cast<uchar*>(std::aligned_alloc(64, static_cast<size_t>(p.stride * size.height()))));
    return p;
}

// libmpv's software renderer leaves at zero the byte that Format_RGB32 holds at 0xFF, and it
// clears what lies around the picture to black instead of the player's background. Both are set
// here, so that the picture is opaque wherever Qt composes it (a layer keeps that byte as alpha)
// and has the same surround as the OpenGL output. The surround is found as whole rows and columns
// of zero from the edges inwards; a picture's own black edge becomes background too, which is
// indistinguishable.
void finish_picture(const Picture& p) {
    const int w = p.size.width(), h = p.size.height();
    const auto blankRow = [&](int y) { return std::all_of(p.line(y), p.line(y) + w, [](quint32 c) { return c == 0; }); };
    int top = 0, bottom = h;
    while (top < h && blankRow(top)) ++top;
    while (bottom > top && blankRow(bottom - 1)) --bottom;
    const auto blankColumn = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (p.line(y)[x] != 0) return false;
        return true;
    };
    int left = 0, right = w;
    while (left < w && blankColumn(left)) ++left;
    while (right > left && blankColumn(right - 1)) --right;
    for (int y = 0; y < h; ++y) {
        quint32* line = p.line(y);
        if (y < top || y >= bottom) {
            std::fill(line, line + w, kBackground);
            continue;
        }
        std::fill(line, line + left, kBackground);
        for (int x = left; x < right; ++x) line[x] |= 0xFF000000u;
        std::fill(line + right, line + w, kBackground);
    }
}

// The software path, the item's node on the scene-graph thread: the player draws through libmpv's
// software renderer into a picture of the item's pixels, shown by an image node whose texture
// reads the picture's memory in place. A frame is drawn while the item's node is updated (with the
// UI thread blocked, or on the UI thread itself with the basic render loop), only when the player
// has a new one or the picture's size changed; the memory stays while the size does.
class SoftwareVideoNode final : public QSGNode {
public:
    SoftwareVideoNode(std::shared_ptr<VideoView::UpdateLink> link, QSGImageNode* image)
        : output_(std::move(link)), image_(image) {
        image_->setFiltering(QSGTexture::Nearest);  // the picture has the item's pixels
        appendChildNode(image_);
    }
    ~SoftwareVideoNode() override { output_.release(); }

    void update(QQuickWindow& window, std::shared_ptr<MpvPlayer> player, QSize pixels, const QRectF& rect) {
        bool stale = output_.follow(std::move(player));
        mpv_render_param init[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context* context = output_.context(init, "no software render context");
        if (stale || !context) framed_ = false;
        if (!pixels.isEmpty() && pixels != picture_.size) stale = reshape(window, pixels) || stale;
        image_->setRect(rect);
        if (!picture_.memory) return;
        // The player's news is taken on every update, so that a frame it offers is not held back.
        const bool fresh = context && (mpv_render_context_update(context) & MPV_RENDER_UPDATE_FRAME);
        // The player offers a frame ahead of its time (by up to its timing offset, some 30 ms),
        // and the OpenGL path waits for that time in the render call on the scene-graph thread.
        // This may be the UI thread: the frame is drawn on an update at its time instead.
        using namespace std::chrono;
        if (fresh && !stale) {
            const microseconds due = output_.untilDue();
            if (due >= 1ms) {
                output_.updateIn(std::min(ceil<milliseconds>(due), kLongestWait));
                return;
            }
        }
        if (fresh || (stale && framed_)) {
            framed_ = draw(context);
        } else if (stale) {
            picture_.fill(kBackground);
        } else {
            return;
        }
        image_->markDirty(QSGNode::DirtyMaterial);
    }

private:
    bool reshape(QQuickWindow& window, QSize pixels) {
        Picture next = make_picture(pixels);
        if (!next.memory) return false;
        next.fill(kBackground);
        // The texture shares the image's memory, which is ours: it is written in place later.
        const QImage image(next.memory.get(), pixels.width(), pixels.height(), next.stride, QImage::Format_RGB32);
        std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(image));
        image_->setTexture(texture.get());
        texture_ = std::move(texture);  // the old texture goes before the memory it reads
        picture_ = std::move(next);
        return true;
    }

    // Answers whether the player drew (the picture is background otherwise).
    bool draw(mpv_render_context* context) {
        int size[2] = {picture_.size.width(), picture_.size.height()};
        size_t stride = static_cast<size_t>(picture_.stride);
        int block = 0;  // this may be the UI thread: it does not wait for the frame's time to come
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, picture_.memory.get()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(context, params) < 0) {
            picture_.fill(kBackground);
            return false;
        }
        finish_picture(picture_);
        return true;
    }

    PlayerOutput output_;
    QSGImageNode* image_;  // a child, owned as such
    Picture picture_;
    std::unique_ptr<QSGTexture> texture_;
    bool framed_ = false;  // the render context has drawn a frame into the picture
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
    // The picture goes before the output: freed with a picture still selected, the output would
    // take the player's next start of a picture down with it.
    if (player_ && player_->holder.load() == link_.get())
        if (MpvEngine* video = engine_ ? engine_->videoEngine() : nullptr) video->outputLeaving();
    {
        std::lock_guard guard(link_->lock);
        link_->item = nullptr;
    }
    if (follow_) follow_->cancel();
}

QQuickFramebufferObject::Renderer* VideoView::createRenderer() const { return new MpvRenderer(link_); }

QSGNode* VideoView::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    QQuickWindow* w = window();
    if (w->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickFramebufferObject::updatePaintNode(old, data);
    const qreal ratio = w->effectiveDevicePixelRatio();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    auto* node = static_cast<SoftwareVideoNode*>(old);
    if (!node) {
        if (pixels.isEmpty()) return nullptr;
        node = new SoftwareVideoNode(link_, w->createImageNode());
    }
    node->update(*w, player_, pixels, boundingRect());
    return node;
}

void VideoView::setEngineObject(QObject* engine) { setEngine(dynamic_cast<MediaEngine*>(engine)); }

void VideoView::setEngine(MediaEngine* engine) {
    if (engine == engine_) return;
    if (follow_) follow_->cancel();
    follow_.reset();
    engine_ = engine;
    MpvEngine* video = engine ? engine->videoEngine() : nullptr;
    player_ = video ? video->player() : nullptr;
    subtitleMargin_.clear();
    playing_ = engine && engine->current().status == PlaybackStatus::playing;
    followPlayback();
    applyPicture();
    applySubtitlePlace();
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

void VideoView::setSubtitleInset(qreal inset) {
    inset = std::max<qreal>(0, inset);
    if (qFuzzyCompare(inset + 1, subtitleInset_ + 1)) return;
    subtitleInset_ = inset;
    applySubtitlePlace();
    emit subtitleInsetChanged();
}

bool VideoView::keepingAwake() const { return awake_->active(); }

void VideoView::applySubtitlePlace() {
    // The player's margin is in pixels of a 720 px high picture area, scaled to the item's height:
    // its own 24 and the covered band above the bottom edge.
    MpvEngine* video = engine_ ? engine_->videoEngine() : nullptr;
    if (!video || height() <= 0) return;
    const QString margin = QString::number(std::lround(kSubtitleMargin + subtitleInset_ * 720.0 / height()));
    if (margin == subtitleMargin_) return;
    subtitleMargin_ = margin;
    video->setProperty("sub-margin-y", margin);
}

void VideoView::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickFramebufferObject::geometryChange(next, old);
    if (next.height() != old.height() && subtitleInset_ > 0) applySubtitlePlace();
}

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
