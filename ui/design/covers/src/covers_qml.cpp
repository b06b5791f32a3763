/*
 * Draws covers, their shadows, blurred backdrops and the logo as Qt Quick items, and blends cover
 * tones over time. Files are decoded on a pool of two threads and the result is posted back to the
 * application's thread, where a generation number drops answers that a newer request has
 * overtaken. The logo and the shadow are drawn once per key into pictures and textures shared
 * between items, while the cover and the backdrop paint themselves. Changes to the drawing code of
 * a shared picture must be matched in its key, or an old texture is shown.
 */
#include "kestova/covers/covers_qml.hpp"

#include <QtGui/QPixmap>

#include "kestova/covers/cover_image.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QEasingCurve>
#include <QtCore/QThreadPool>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTexture>
#include <QtQuick/QSGTextureMaterial>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kestova::covers {

namespace {

// Box sizes of three passes whose sum approximates a Gaussian of `sigma`.
std::array<int, 3> box_radii(double sigma) {
    // The widths are odd so that each box has a centre pixel; m passes use the smaller width and
    // the rest the next odd one. For sigma 8 the ideal width is √257 ≈ 16.03, so wl becomes 15 and
    // wu 17, m rounds from 1.5 to 2, and the radii are 7, 7 and 8.
    constexpr int n = 3;
    const double wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const int m = static_cast<int>(std::lround((12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4)));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[i] = ((i < m ? wl : wu) - 1) / 2;
    return radii;
}

// Reflects an index at the edges with the edge pixel repeated: -1 gives 0, -2 gives 1, and n gives
// n - 1. It loops because a radius can exceed the length: for n = 1, index 3 goes to -2, then 1,
// then 0. n must be at least 1.
int mirror(int i, int n) {
    while (i < 0 || i >= n) i = i < 0 ? -i - 1 : 2 * n - i - 1;
    return i;
}

// One box pass along rows (or columns) with mirrored edges, on premultiplied ARGB.
void box_pass(const std::vector<uint32_t>& in, std::vector<uint32_t>& out, int w, int h, int r, bool rows) {
    const int len = rows ? w : h, lines = rows ? h : w;
    const auto at = [&](int line, int i) -> uint32_t {
        return rows ? in[size_t(line) * w + i] : in[size_t(i) * w + line];
    };
    const int span = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        // The four channel sums slide along the line: each step adds the pixel entering the window
        // and drops the one leaving it, so the cost per pixel does not grow with the radius.
        int64_t sum[4] = {0, 0, 0, 0};
        for (int k = -r; k <= r; ++k) {
            const uint32_t p = at(line, mirror(k, len));
            for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 0xFF;
        }
        for (int i = 0; i < len; ++i) {
            uint32_t v = 0;
            // Adding half the span rounds to nearest. All channels are rounded alike, so a colour
            // channel that was no larger than alpha stays so and the pixel remains valid
            // premultiplied ARGB.
            for (int c = 0; c < 4; ++c) v |= uint32_t((sum[c] + span / 2) / span) << (c * 8);
            (rows ? out[size_t(line) * w + i] : out[size_t(i) * w + line]) = v;
            const uint32_t add = at(line, mirror(i + r + 1, len));
            const uint32_t drop = at(line, mirror(i - r, len));
            for (int c = 0; c < 4; ++c) sum[c] += int64_t((add >> (c * 8)) & 0xFF) - ((drop >> (c * 8)) & 0xFF);
        }
    }
}

// An approximately Gaussian blur with mirrored edges.
QImage blurred(QImage image, double sigma) {
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // An empty image would leave mirror without a valid index, and a sigma below half a pixel is
    // treated as no blur.
    if (w == 0 || h == 0 || sigma < 0.5) return image;
    std::vector<uint32_t> a(size_t(w) * h), b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(line, line + w, a.begin() + size_t(y) * w);
    }
    // Each round goes along the rows into b and along the columns back into a, so the result is in
    // a after every round. Input and output must be different buffers, because the sliding sum
    // still reads pixels already passed.
    for (const int r : box_radii(sigma)) {
        box_pass(a, b, w, h, r, true);
        box_pass(b, a, w, h, r, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        std::copy(a.begin() + size_t(y) * w, a.begin() + size_t(y + 1) * w,
                  reinterpret_cast<uint32_t*>(out.scanLine(y)));
    }
    return out;
}

// The rect of an image drawn centred in `box`, scaled down to fit but never up.
QRectF scale_down_rect(QSizeF image, const QRectF& box) {
    // The image must not be empty, as its sides are divisors. In a 160 × 160 box a 320 × 160 image
    // gets s = 0.5 and lands at y = 40 with height 80; a 100 × 50 one keeps its size.
    const double s = std::min({1.0, box.width() / image.width(), box.height() / image.height()});
    const QSizeF size = image * s;
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Display decodes run two at a time, like the seed reads: a list full of hostile files never has
// more than two pictures near the allocation limit in memory at once.
// The application waits for them as it ends, while it can still take their answers.
QThreadPool& decode_pool() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(2);
        // A post routine is a plain function pointer and cannot capture p, so it reaches the pool
        // through decode_pool() again.
        qAddPostRoutine([] { decode_pool().waitForDone(); });
        return p;
    }();
    return *pool;
}

void run_off_thread(std::function<void()> job) {
    // An exception must not escape into the pool's thread, where nothing could handle it; it is
    // logged, and the job then posts no answer.
    decode_pool().start([job = std::move(job)] {
        try {
            job();
        } catch (const std::exception& e) {
            qWarning().noquote() << "covers: decoding failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "covers: decoding failed";
        }
    });
}

} // namespace

Argb coverPlaceholder(qint64 seed, const design::ColorTokens& colors) {
    if (colors.brightness != Brightness::dark) return colors.placeholder;
    // Negating as unsigned gives the magnitude of every value, including the smallest qint64,
    // whose negation would overflow as a signed number. Seeds 7 and -7 pick the same colour.
    const uint64_t magnitude = seed < 0 ? uint64_t(0) - uint64_t(seed) : uint64_t(seed);
    return kDarkCoverPlaceholders[magnitude % kDarkCoverPlaceholders.size()];
}

// CoverTonesApi

CoverTonesValue CoverTonesApi::fromSeed(const QColor& seed, bool dark) const {
    return CoverTonesValue(CoverTones::fromSeed(seed.rgba(), dark ? Brightness::dark : Brightness::light));
}

CoverTonesValue CoverTonesApi::neutral(const design::KvColors& colors) const {
    return CoverTonesValue(CoverTones::neutral(colors.tokens));
}

CoverTonesValue CoverTonesApi::lerp(const CoverTonesValue& a, const CoverTonesValue& b, double t) const {
    return CoverTonesValue(CoverTones::lerp(a.tones, b.tones, t));
}

// AnimatedCoverTones

AnimatedCoverTones::AnimatedCoverTones(QObject* parent) : QObject(parent) {
    QEasingCurve standard(QEasingCurve::BezierSpline);
    standard.addCubicBezierSegment(QPointF(design::kStandard.x1, design::kStandard.y1),
                                   QPointF(design::kStandard.x2, design::kStandard.y2), QPointF(1, 1));
    animation_.setEasingCurve(standard);
    animation_.setDuration(kDurationMs);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        emit currentChanged();
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1.0;
        emit currentChanged();
    });
}

void AnimatedCoverTones::setTones(const CoverTonesValue& tones) {
    // The first palette appears at once; there is nothing on screen yet to blend from.
    if (!started_) {
        started_ = true;
        from_ = to_ = tones.tones;
        progress_ = 1.0;
        emit tonesChanged();
        emit currentChanged();
        return;
    }
    // Compared with the target, not with the blend on screen, so setting the same palette again in
    // mid-blend does not restart it.
    if (tones.tones == to_) return;
    from_ = shown();  // a change in mid-blend continues from the palette on screen
    to_ = tones.tones;
    emit tonesChanged();
    // start() does nothing on a running animation, so the old blend has to be stopped first. With
    // reduced motion the stop also keeps it from moving progress_ away from 1.
    animation_.stop();
    if (design::KvMotion::instance()->reduced()) {
        progress_ = 1.0;
    } else {
        progress_ = 0.0;
        animation_.start();
    }
    emit currentChanged();
}

// KestovaLogo

// SharedPictureItem

namespace {
// Textures by window and key. Scene-graph nodes live on the render thread of their window (each
// window may have its own), hence the lock; a texture is deleted with the last node holding it.
// The last 32 pictures drawn stay in memory, so a screen shown again blurs nothing again.
struct SharedTextures {
    // The mutex guards both containers. Textures are held weakly, so an entry here does not keep
    // one alive; pictures are plain images without a window, so one picture can serve textures of
    // several windows.
    std::mutex mutex;
    std::map<std::pair<const QQuickWindow*, QString>, std::weak_ptr<QSGTexture>> textures;
    std::deque<std::pair<QString, QImage>> pictures;
};
SharedTextures& shared_textures() {
    static auto* t = new SharedTextures();
    return *t;
}

// The picture as up to four textured rectangles around the part left undrawn (one without it).
class HollowTextureNode final : public QSGGeometryNode {
public:
    // Geometry and material are members and the node is given no ownership flags for them, so they
    // end with the node and must not be deleted by the scene graph.
    HollowTextureNode() : geometry_(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
        geometry_.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry_);
        material_.setFiltering(QSGTexture::Linear);
        setMaterial(&material_);
    }
    void setTexture(QSGTexture* texture) {
        material_.setTexture(texture);
        markDirty(DirtyMaterial);
    }
    // Needs a texture set beforehand, since the texture's sub-rectangle is read here. Hiding (20,
    // 20, 60 × 60) in a 100 × 100 picture leaves full-width strips 20 high above and below and
    // pieces of 20 × 60 at the sides: four rectangles, 24 vertices.
    void place(const QRectF& whole, const QRectF& hidden) {
        std::vector<QRectF> parts;
        const QRectF h = hidden.intersected(whole);
        if (h.isEmpty()) {
            parts.push_back(whole);
        } else {
            parts = {QRectF(whole.left(), whole.top(), whole.width(), h.top() - whole.top()),
                     QRectF(whole.left(), h.bottom(), whole.width(), whole.bottom() - h.bottom()),
                     QRectF(whole.left(), h.top(), h.left() - whole.left(), h.height()),
                     QRectF(h.right(), h.top(), whole.right() - h.right(), h.height())};
            // A hidden part that touches an edge leaves strips without area, which would only cost
            // vertices.
            std::erase_if(parts, [](const QRectF& r) { return r.isEmpty(); });
        }
        geometry_.allocate(static_cast<int>(parts.size() * 6));
        // Fetched after allocate, which replaces the vertex storage.
        auto* v = geometry_.vertexDataAsTexturedPoint2D();
        const QRectF sub = material_.texture()->normalizedTextureSubRect();
        const auto at = [&](double x, double y) {
            // Texture coordinates follow from the position in the whole picture, not in the strip,
            // so the pieces join without a shift: x = 20 of 100 lies at 0.2 of the sub-rectangle's
            // width.
            const double u = sub.x() + (x - whole.x()) / whole.width() * sub.width();
            const double t = sub.y() + (y - whole.y()) / whole.height() * sub.height();
            (v++)->set(static_cast<float>(x), static_cast<float>(y), static_cast<float>(u), static_cast<float>(t));
        };
        for (const QRectF& r : parts) {
            at(r.left(), r.top());
            at(r.right(), r.top());
            at(r.left(), r.bottom());
            at(r.right(), r.top());
            at(r.right(), r.bottom());
            at(r.left(), r.bottom());
        }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry geometry_;
    QSGTextureMaterial material_;
};

// Holds the shared texture for its child, which draws it: custom geometry where the scene graph
// renders through a graphics API, a plain image node in the software renderer (which draws no
// custom geometry; it then draws the hidden part too).
class SharedPictureNode final : public QSGNode {
public:
    explicit SharedPictureNode(QQuickWindow* window) {
        const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        if (software) {
            image_ = window->createImageNode();
            // The shared pointer in this node owns the texture; an image node that owned it too
            // would delete it while other items still draw it.
            image_->setOwnsTexture(false);
            image_->setFiltering(QSGTexture::Linear);
            appendChildNode(image_);
        } else {
            hollow_ = new HollowTextureNode();
            appendChildNode(hollow_);
        }
    }
    const QString& key() const { return key_; }
    void setTexture(std::shared_ptr<QSGTexture> texture, QString key) {
        texture_ = std::move(texture);
        key_ = std::move(key);
        if (image_) image_->setTexture(texture_.get());
        if (hollow_) hollow_->setTexture(texture_.get());
    }
    void place(const QRectF& whole, const QRectF& hidden) {
        if (image_) image_->setRect(whole);
        if (hollow_) hollow_->place(whole, hidden);
    }

private:
    QSGImageNode* image_ = nullptr;
    HollowTextureNode* hollow_ = nullptr;
    std::shared_ptr<QSGTexture> texture_;
    QString key_;
};

// Looks for a live texture of this window first, then for a kept picture, and only then draws.
// Must run where the window's textures may be created, which is the render thread during
// updatePaintNode. Answers null when nothing could be drawn or uploaded.
std::shared_ptr<QSGTexture> shared_texture(QQuickWindow* window, const QString& key, const std::function<QImage()>& draw) {
    SharedTextures& all = shared_textures();
    {
        std::lock_guard lock(all.mutex);
        const auto it = all.textures.find({window, key});
        if (it != all.textures.end()) {
            // lock() comes back empty when the last node holding the texture has gone; the texture
            // is then made again below.
            if (std::shared_ptr<QSGTexture> t = it->second.lock()) return t;
        }
    }
    QImage image;
    {
        std::lock_guard lock(all.mutex);
        for (const auto& [k, picture] : all.pictures)
            if (k == key) image = picture;
    }
    if (image.isNull()) {
        // Drawn without holding the mutex, so a slow blur does not stall the render threads of
        // other windows.
        image = draw();
        if (image.isNull()) return nullptr;
        std::lock_guard lock(all.mutex);
        all.pictures.emplace_back(key, image);
        // The picture added longest ago leaves first; finding a picture again does not renew its
        // place.
        if (all.pictures.size() > 32) all.pictures.pop_front();
    }
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(image));
    if (!texture) return nullptr;
    texture->setFiltering(QSGTexture::Linear);
    std::lock_guard lock(all.mutex);
    // Expired entries are swept when a new one is added, which keeps the map from growing with
    // every size an item has passed through.
    std::erase_if(all.textures, [](const auto& entry) { return entry.second.expired(); });
    all.textures[{window, key}] = texture;
    return texture;
}
}  // namespace

SharedPictureItem::SharedPictureItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void SharedPictureItem::geometryChange(const QRectF& next, const QRectF& before) {
    QQuickItem::geometryChange(next, before);
    // A move alone needs no new node content, because the scene graph shifts the item through its
    // transform.
    if (next.size() != before.size()) update();
}

QSGNode* SharedPictureItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<SharedPictureNode*>(old);
    QQuickWindow* w = window();
    const double dpr = w ? w->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole device pixels so the picture is never coarser than the item: a width of
    // 50.3 at a ratio of 1.5 is 75.45 and gives 76.
    const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    if (!w || pixels.isEmpty()) {
        // A node that is no longer wanted must be deleted here before null is returned; this also
        // lets go of its share of the texture.
        delete node;
        return nullptr;
    }
    const QString key = pictureKey(pixels);
    if (!node || node->key() != key) {
        std::shared_ptr<QSGTexture> texture = shared_texture(w, key, [&] { return drawPicture(pixels); });
        if (!texture) {
            delete node;
            return nullptr;
        }
        if (!node) node = new SharedPictureNode(w);
        node->setTexture(std::move(texture), key);
    }
    // Placed on every update, even with an unchanged key, since the rectangle or the hidden part
    // can change while the picture stays the same.
    node->place(boundingRect(), hidden());
    return node;
}

// KestovaLogo

KestovaLogo::KestovaLogo(QQuickItem* parent) : SharedPictureItem(parent) {}

QString KestovaLogo::pictureKey(QSize pixels) const {
    return QStringLiteral("logo:%1x%2").arg(pixels.width()).arg(pixels.height());
}

QImage KestovaLogo::drawPicture(QSize pixels) const {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const double size = std::min(pixels.width(), pixels.height());
    // The logo is square and centred in the longer direction: 40 × 32 pixels give size 32 at x =
    // 4.
    draw(&p, QPointF((pixels.width() - size) / 2, (pixels.height() - size) / 2), size);
    return image;
}

void KestovaLogo::draw(QPainter* painter, QPointF origin, double size) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(origin);
    // All coordinates below are on a 32-unit grid. The outline is inset by half its pen width, so
    // its outer edge falls exactly on 0 and 32. save and restore keep the scale from reaching the
    // caller, while an opacity the caller has set still applies.
    painter->scale(size / 32, size / 32);
    const QRectF square(0.5, 0.5, 31, 31);
    painter->setPen(QPen(QColor::fromRgba(0xFF3A4D5E), 1));
    painter->setBrush(QColor::fromRgba(0xFF101820));
    painter->drawRoundedRect(square, 7.5, 7.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(0xFFFF7A45));
    const QPointF triangle[] = {{13, 9.5}, {13, 22.5}, {23, 16}};
    painter->drawPolygon(triangle, 3);
    painter->setBrush(QColor::fromRgba(0xFF35C9BD));
    for (const QRectF& bar : {QRectF(QPointF(6, 10.5), QPointF(10, 13)), QRectF(QPointF(4, 14.75), QPointF(10, 17.25)),
                              QRectF(QPointF(6, 19), QPointF(10, 21.5))}) {
        painter->drawRoundedRect(bar, 1.25, 1.25);
    }
    painter->restore();
}

QIcon KestovaLogo::icon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        draw(&painter, QPointF(0, 0), size);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// CoverImage

CoverImage::CoverImage(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void CoverImage::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    emit pathChanged();
    reload();
}

void CoverImage::setDecodeWidth(int width) {
    // Clamped before the comparison, so requests beyond the limit that end in the same width do
    // not decode again.
    width = std::clamp(width, 0, kMaxCoverDecodeEdge);
    if (width == decodeWidth_) return;
    decodeWidth_ = width;
    emit decodeWidthChanged();
    reload();
}

void CoverImage::setCrop(bool crop) {
    if (crop == crop_) return;
    crop_ = crop;
    emit cropChanged();
    update();
}

void CoverImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void CoverImage::reload() {
    // Counted up before any early return, so a decode still running for the old path or width can
    // no longer deliver. The old image stays on screen until loaded replaces it.
    const quint64 generation = ++generation_;
    if (path_.isEmpty()) {
        loaded(generation, QImage());
        return;
    }
    if (decodeWidth_ <= 0) return;  // not laid out yet
    if (!loading_) {
        loading_ = true;
        emit loadingChanged();
    }
    QPointer<CoverImage> self(this);
    run_off_thread([self, generation, path = path_, width = decodeWidth_] {
        QImage image = decodeCoverToWidth(path, width);
        if (!image.isNull()) image.convertTo(QImage::Format_ARGB32_Premultiplied);
        // Posted to the application object because the item may be gone by then; the worker passes
        // self along and looks at it only back on the application's thread.
        QMetaObject::invokeMethod(qApp, [self, generation, image] {
            if (self) self->loaded(generation, image);
        }, Qt::QueuedConnection);
    });
}

void CoverImage::loaded(quint64 generation, const QImage& image) {
    if (generation != generation_) return;
    // Taken before image_ is replaced, so shownChanged is sent only when the picture appears or
    // disappears, not when one follows another.
    const bool wasShown = shown();
    image_ = image;
    if (loading_) {
        loading_ = false;
        emit loadingChanged();
    }
    if (wasShown != shown()) emit shownChanged();
    update();
}

void CoverImage::paint(QPainter* painter) {
    if (image_.isNull()) return;
    const QRectF box = boundingRect();
    // the decoded width stands for the displayed width times the device pixel ratio
    const double dpr = decodeWidth_ > 0 && box.width() > 0 ? std::max(1.0, decodeWidth_ / box.width()) : 1.0;
    // Image pixels become item units first, so a small image is not enlarged: with a decode width
    // of 320 in a box 160 wide the ratio is 2, and a 200 × 200 image is drawn 100 × 100 at (30,
    // 30).
    QRectF target = scale_down_rect(QSizeF(image_.size()) / dpr, box);
    if (crop_) {  // scaled to cover the box, centred; the clip below cuts the rest
        // The larger ratio fills both directions: 300 × 200 in a 100 × 100 box gives s = 0.5, a
        // target of 150 × 100, and 25 cut off on either side.
        const double s = std::max(box.width() / image_.width(), box.height() / image_.height());
        const QSizeF size = QSizeF(image_.size()) * s;
        target = QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    QPainterPath area;
    area.addRect(target);
    // The picture is painted as a brush filling a path, which gives smooth rounded edges. The
    // transform ties the brush to the target's corner; without it the image would start at the
    // item's origin, unscaled, and repeat.
    QBrush brush(image_);
    QTransform transform;
    transform.translate(target.x(), target.y());
    transform.scale(target.width() / image_.width(), target.height() / image_.height());
    brush.setTransform(transform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    QPainterPath shape = area;
    // The radius rounds the box, not the picture, so an image that stays clear of the corners
    // keeps its own square ones. With neither radius nor crop the target already fits the box and
    // needs no cutting.
    if (radius_ > 0) {
        shape = clip.intersected(area);
    } else if (crop_) {
        QPainterPath inside;
        inside.addRect(box);
        shape = inside.intersected(area);
    }
    painter->drawPath(shape);
}

// CoverShadow

CoverShadow::CoverShadow(QQuickItem* parent) : SharedPictureItem(parent) {}

void CoverShadow::setRadius(qreal v) { radius_ = v; update(); emit changed(); }
void CoverShadow::setBlurRadius(qreal v) { blur_ = v; update(); emit changed(); }
void CoverShadow::setOffsetY(qreal v) { offsetY_ = v; update(); emit changed(); }
void CoverShadow::setColor(const QColor& c) { color_ = c; update(); emit changed(); }
void CoverShadow::setCovered(bool c) {
    if (c == covered_) return;
    covered_ = c;
    update();
    emit changed();
}

QRectF CoverShadow::hidden() const {
    if (!covered_) return {};
    // The box lies twice the blur inside each side (and the offset above the bottom); its rounded
    // corners leave the shadow showing there.
    const double margin = blur_ * 2;
    // With blur 10, radius 8 and offset 4, an item of 140 × 144 holds a box of 100 × 100 at (20,
    // 20); the part left out runs from 28 to 112 both ways.
    return boundingRect().adjusted(margin + radius_, margin + radius_, -margin - radius_, -margin - offsetY_ - radius_);
}

QString CoverShadow::pictureKey(QSize pixels) const {
    // covered_ is not in the key: it changes which part of the texture is drawn, not the picture.
    // A new field that drawPicture reads has to be added here.
    return QStringLiteral("shadow:%1x%2:%3:%4:%5:%6")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(radius_)
        .arg(blur_)
        .arg(offsetY_)
        .arg(color_.rgba(), 8, 16);
}

QImage CoverShadow::drawPicture(QSize pixels) const {
    // The item is larger than the box by twice the blur on each side (and the offset below).
    const double scale = width() > 0 ? pixels.width() / width() : 1.0;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.scale(scale, scale);
    const double margin = blur_ * 2;
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(pixels) / scale).adjusted(margin, margin, -margin, -margin - offsetY_);
    p.drawRoundedRect(box.translated(0, offsetY_), radius_, radius_);
    p.end();
    // The painter has ended before the image is handed on. The scale brings sigma into device
    // pixels: blur 10 at scale 2 gives (5.77 + 0.5) × 2 ≈ 12.5.
    return blurred(image, (blur_ * 0.57735 + 0.5) * scale);  // the sigma of a blur radius
}

// CoverBlur

CoverBlur::CoverBlur(QQuickItem* parent) : QQuickPaintedItem(parent) { reload(); }

void CoverBlur::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    emit changed();
    reload();
}

void CoverBlur::setPlaceholder(const QColor& c) {
    if (c == placeholder_) return;
    placeholder_ = c;
    emit changed();
    reload();
}

void CoverBlur::setSigma(qreal s) {
    sigma_ = s;
    // An empty QSize is invalid and never equals a working size, so the next paint blurs again.
    // The source does not depend on sigma and is kept.
    blurredFor_ = {};
    emit changed();
    update();
}

void CoverBlur::reload() {
    const quint64 generation = ++generation_;
    QPointer<CoverBlur> self(this);
    run_off_thread([self, generation, path = path_, placeholder = placeholder_] {
        // The 160 px square cover, as CoverArt draws it: placeholder and logo, the image on top.
        QImage source(kSourceSize, kSourceSize, QImage::Format_ARGB32_Premultiplied);
        source.fill(placeholder);
        QPainter p(&source);
        const QImage cover = path.isEmpty() ? QImage() : decodeCoverToWidth(path, kSourceSize);
        // An empty path and a file that cannot be decoded look the same: the logo, fainter on a
        // dark placeholder, on the plain fill.
        if (cover.isNull()) {
            p.setOpacity(placeholder.lightness() < 128 ? 0.32 : 0.4);
            const double logo = kSourceSize * 0.42;
            KestovaLogo::draw(&p, QPointF((kSourceSize - logo) / 2, (kSourceSize - logo) / 2), logo);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(scale_down_rect(cover.size(), QRectF(0, 0, kSourceSize, kSourceSize)), cover);
        }
        p.end();
        QMetaObject::invokeMethod(qApp, [self, generation, source] {
            // Checked on the application's thread, where generation_ is also counted up, so no
            // lock is needed.
            if (!self || generation != self->generation_) return;
            self->source_ = source;
            self->blurredFor_ = {};
            self->update();
        }, Qt::QueuedConnection);
    });
}

void CoverBlur::paint(QPainter* painter) {
    const QSizeF size = boundingRect().size();
    if (source_.isNull() || size.isEmpty()) return;
    // Blurred at a reduced scale where sigma is 8 px, then drawn enlarged.
    const double k = std::min(1.0, 8.0 / std::max(1.0, sigma_));
    const QSize work = (size * k).toSize().expandedTo({1, 1});
    // The blurred picture is kept until the working size, the sigma or the source changes, so
    // plain repaints only draw it.
    if (blurredFor_ != work) {
        QImage scaled(work, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The longer side sets the scale: for 80 × 60 it is 0.5, so the square is drawn 80 × 80
        // from y = -10 and loses 10 at top and bottom.
        const double cover = std::max(work.width(), work.height()) / double(kSourceSize);  // fill, crop
        const QSizeF drawn = QSizeF(kSourceSize, kSourceSize) * cover;
        p.drawImage(QRectF(QPointF((work.width() - drawn.width()) / 2, (work.height() - drawn.height()) / 2), drawn),
                    source_);
        p.end();
        blurred_ = blurred(scaled, sigma_ * k);
        blurredFor_ = work;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), blurred_);
}

} // namespace kestova::covers
