#pragma once
// The cover views' C++ side in the QML module Kestova.Covers:
// - `coverTones` (value type): the ten colours of a palette; `CoverTones` (singleton): `fromSeed`,
//   `neutral`, `lerp` and the placeholder colour of a cover.
// - `AnimatedCoverTones`: blends over 500 ms (standard easing) from the palette on screen to each new
//   `tones` target; a target equal to the current one changes nothing; with reduced motion the new
//   palette shows at once.
// - `KestovaLogo`: the product mark, drawn at any size. `CoverImage`: a cover file decoded off the
//   UI thread at `decodeWidth` pixels, drawn centred (scaled down only) and clipped to `radius`; it
//   keeps the old picture while a new one loads. `CoverShadow`: the soft shadow under a rounded box.
//   `CoverBlur`: a cover (or its placeholder) as a heavily blurred fill.
// The QML views CoverArt and CoverBackdrop are built from these. UI thread only.
#include "kestova/covers/cover_tones.hpp"
#include "kestova/design/design_qml.hpp"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtGui/QIcon>
#include <QtQuick/QQuickPaintedItem>

class QQmlEngine;
class QJSEngine;

namespace kestova::covers {

inline constexpr std::array<Argb, 8> kDarkCoverPlaceholders = {
    0xFF4A3424, 0xFF2E3B2A, 0xFF3B2A3B, 0xFF3B3A24, 0xFF1F3A3C, 0xFF22333F, 0xFF2A3B52, 0xFF4A3F1F};
// The placeholder colour of a cover: dark theme → entry |seed| mod 8; light → the token.
Argb coverPlaceholder(qint64 seed, const design::ColorTokens& colors);

class CoverTonesValue {
    Q_GADGET
    QML_VALUE_TYPE(coverTones)
    QML_UNCREATABLE("palettes come from CoverTones")
#define KV_COVER_TONE_PROPERTY(name) Q_PROPERTY(QColor name READ name CONSTANT)
    KV_COVER_TONE_FIELDS(KV_COVER_TONE_PROPERTY)
#undef KV_COVER_TONE_PROPERTY
public:
    CoverTonesValue() = default;
    explicit CoverTonesValue(const CoverTones& t) : tones(t) {}
#define KV_COVER_TONE_GETTER(name) QColor name() const { return QColor::fromRgba(tones.name); }
    KV_COVER_TONE_FIELDS(KV_COVER_TONE_GETTER)
#undef KV_COVER_TONE_GETTER
    Q_INVOKABLE bool equals(const kestova::covers::CoverTonesValue& other) const { return tones == other.tones; }
    bool operator==(const CoverTonesValue& other) const { return tones == other.tones; }

    CoverTones tones;
};

class CoverTonesApi : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CoverTones)
    QML_SINGLETON
public:
    static CoverTonesApi* create(QQmlEngine*, QJSEngine*) { return new CoverTonesApi(); }
    Q_INVOKABLE kestova::covers::CoverTonesValue fromSeed(const QColor& seed, bool dark) const;
    Q_INVOKABLE kestova::covers::CoverTonesValue neutral(const kestova::design::KvColors& colors) const;
    Q_INVOKABLE kestova::covers::CoverTonesValue lerp(const kestova::covers::CoverTonesValue& a,
                                                      const kestova::covers::CoverTonesValue& b, double t) const;
    Q_INVOKABLE QColor placeholder(qint64 seed, const kestova::design::KvColors& colors) const {
        return QColor::fromRgba(coverPlaceholder(seed, colors.tokens));
    }

private:
    using QObject::QObject;
};

class AnimatedCoverTones : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::covers::CoverTonesValue tones READ tones WRITE setTones NOTIFY tonesChanged)
    Q_PROPERTY(kestova::covers::CoverTonesValue current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool running READ running NOTIFY currentChanged)
public:
    static constexpr int kDurationMs = 500;
    explicit AnimatedCoverTones(QObject* parent = nullptr);

    CoverTonesValue tones() const { return CoverTonesValue(to_); }
    void setTones(const CoverTonesValue& tones);
    CoverTonesValue current() const { return CoverTonesValue(shown()); }
    bool running() const { return animation_.state() == QAbstractAnimation::Running; }

signals:
    void tonesChanged();
    void currentChanged();

private:
    CoverTones shown() const { return CoverTones::lerp(from_, to_, progress_); }

    bool started_ = false;
    CoverTones from_, to_;
    double progress_ = 1.0;  // eased
    QVariantAnimation animation_;
};

// A picture that many items of a scene show alike (the mark on every placeholder, the shadow of
// every tile of a grid): drawn once per window and key, uploaded once, and drawn by each item as a
// textured rectangle, so a grid costs one texture and the renderer batches the tiles. The texture
// goes with the last item showing it.
class SharedPictureItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
protected:
    explicit SharedPictureItem(QQuickItem* parent);
    // The identity of the picture at `pixels` (device pixels of the whole item) and its drawing.
    virtual QString pictureKey(QSize pixels) const = 0;
    virtual QImage drawPicture(QSize pixels) const = 0;
    // A part of the item (item coordinates) that something opaque above it always covers: left
    // undrawn, which spares its pixels in every frame. None by default.
    virtual QRectF hidden() const { return {}; }
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& next, const QRectF& before) override;
};

class KestovaLogo : public kestova::covers::SharedPictureItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit KestovaLogo(QQuickItem* parent = nullptr);
    // Draws the mark into the square at `origin` with edge `size`.
    static void draw(QPainter* painter, QPointF origin, double size);
    // The mark as the window's icon, drawn at the sizes desktops ask for.
    static QIcon icon();

protected:
    QString pictureKey(QSize pixels) const override;
    QImage drawPicture(QSize pixels) const override;
};

class CoverImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeWidthChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Fills the whole box, cut at the longer sides, instead of fitting inside it.
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged)
    // An image is drawn (also the old one while a new one loads).
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit CoverImage(QQuickItem* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& path);
    int decodeWidth() const { return decodeWidth_; }
    void setDecodeWidth(int width);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    bool crop() const { return crop_; }
    void setCrop(bool crop);
    bool shown() const { return !image_.isNull(); }
    bool loading() const { return loading_; }
    // The decoded picture (tests look at its size).
    QImage image() const { return image_; }

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void decodeWidthChanged();
    void radiusChanged();
    void cropChanged();
    void shownChanged();
    void loadingChanged();

private:
    void reload();
    void loaded(quint64 generation, const QImage& image);

    QString path_;
    int decodeWidth_ = 0;
    qreal radius_ = 0;
    bool crop_ = false;
    QImage image_;
    bool loading_ = false;
    quint64 generation_ = 0;
};

class CoverShadow : public kestova::covers::SharedPictureItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    // The box above the shadow is opaque: the shadow under it is not drawn.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY changed)
public:
    explicit CoverShadow(QQuickItem* parent = nullptr);
    bool covered() const { return covered_; }
    void setCovered(bool c);
    qreal radius() const { return radius_; }
    void setRadius(qreal v);
    qreal blurRadius() const { return blur_; }
    void setBlurRadius(qreal v);
    qreal offsetY() const { return offsetY_; }
    void setOffsetY(qreal v);
    QColor color() const { return color_; }
    void setColor(const QColor& c);

signals:
    void changed();

protected:
    QString pictureKey(QSize pixels) const override;
    QImage drawPicture(QSize pixels) const override;
    QRectF hidden() const override;

private:
    bool covered_ = false;
    qreal radius_ = 0, blur_ = 16, offsetY_ = 6;
    QColor color_ = QColor::fromRgba(0x59000000);
};

class CoverBlur : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY changed)
    Q_PROPERTY(QColor placeholder READ placeholder WRITE setPlaceholder NOTIFY changed)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY changed)
public:
    static constexpr int kSourceSize = 160;
    explicit CoverBlur(QQuickItem* parent = nullptr);
    QString path() const { return path_; }
    void setPath(const QString& path);
    QColor placeholder() const { return placeholder_; }
    void setPlaceholder(const QColor& c);
    qreal sigma() const { return sigma_; }
    void setSigma(qreal s);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    void reload();
    QString path_;
    QColor placeholder_ = QColor::fromRgba(0xFF2A2A2A);
    qreal sigma_ = 60;
    QImage source_;  // the 160 px cover
    QImage blurred_;
    QSize blurredFor_;
    quint64 generation_ = 0;
};

} // namespace kestova::covers
