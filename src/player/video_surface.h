#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QString>

#include <memory>

class MpvEngine;

// Shows one engine's video through mpv's OpenGL render API. The render context is created on the
// render thread at the first frame after an engine is set; until renderReady turns true the
// engine holds back any file it is asked to open. Fit mode and subtitle style are written to the
// engine as mpv properties, so one engine should be shown by one surface at a time.
class VideoSurface : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(MpvEngine *engine READ engine WRITE setEngine NOTIFY engineChanged FINAL)
    Q_PROPERTY(FitMode fitMode READ fitMode WRITE setFitMode NOTIFY fitModeChanged FINAL)
    Q_PROPERTY(bool renderReady READ renderReady NOTIFY renderReadyChanged FINAL)
    Q_PROPERTY(
        int subtitlePixelSize READ subtitlePixelSize WRITE setSubtitlePixelSize NOTIFY subtitleStyleChanged FINAL)
    Q_PROPERTY(QString subtitleFont READ subtitleFont WRITE setSubtitleFont NOTIFY subtitleStyleChanged FINAL)
    Q_PROPERTY(QColor subtitleColor READ subtitleColor WRITE setSubtitleColor NOTIFY subtitleStyleChanged FINAL)
    Q_PROPERTY(
        QColor subtitleBackground READ subtitleBackground WRITE setSubtitleBackground NOTIFY subtitleStyleChanged FINAL)
    Q_PROPERTY(bool subtitleShadow READ subtitleShadow WRITE setSubtitleShadow NOTIFY subtitleStyleChanged FINAL)
    Q_PROPERTY(int subtitleBottomMargin READ subtitleBottomMargin WRITE setSubtitleBottomMargin NOTIFY
                   subtitleStyleChanged FINAL)
    Q_PROPERTY(
        int subtitleSideMargin READ subtitleSideMargin WRITE setSubtitleSideMargin NOTIFY subtitleStyleChanged FINAL)

public:
    enum class FitMode {
        Contain, // fitted inside, letter-boxed
        Cover,   // covers the item, cropped
        Stretch, // stretched to the item
    };
    Q_ENUM(FitMode)

    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    Renderer *createRenderer() const override;

    [[nodiscard]] MpvEngine *engine() const { return m_engine; }
    void setEngine(MpvEngine *engine);
    [[nodiscard]] FitMode fitMode() const { return m_fitMode; }
    void setFitMode(FitMode mode);
    [[nodiscard]] bool renderReady() const { return m_renderReady; }

    [[nodiscard]] int subtitlePixelSize() const { return m_subtitlePixelSize; }
    void setSubtitlePixelSize(int size);
    [[nodiscard]] QString subtitleFont() const { return m_subtitleFont; }
    void setSubtitleFont(const QString &font);
    [[nodiscard]] QColor subtitleColor() const { return m_subtitleColor; }
    void setSubtitleColor(const QColor &color);
    [[nodiscard]] QColor subtitleBackground() const { return m_subtitleBackground; }
    void setSubtitleBackground(const QColor &color);
    [[nodiscard]] bool subtitleShadow() const { return m_subtitleShadow; }
    void setSubtitleShadow(bool shadow);
    [[nodiscard]] int subtitleBottomMargin() const { return m_subtitleBottomMargin; }
    void setSubtitleBottomMargin(int margin);
    [[nodiscard]] int subtitleSideMargin() const { return m_subtitleSideMargin; }
    void setSubtitleSideMargin(int margin);

    // The link through which the render thread reaches this item; shared with the renderer.
    struct Link;

signals:
    void engineChanged();
    void fitModeChanged();
    void renderReadyChanged(bool ready);
    void subtitleStyleChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    friend class VideoRenderer;

    void renderContextCreated(const void *share);
    void setRenderReady(bool ready);
    void applyFitMode();
    void applySubtitleStyle();

    std::shared_ptr<Link> m_link;
    QPointer<MpvEngine> m_engine;
    QMetaObject::Connection m_disposingConnection;
    FitMode m_fitMode = FitMode::Contain;
    bool m_renderReady = false;
    int m_subtitlePixelSize = 30;
    QString m_subtitleFont = QStringLiteral("Inter Semi Bold");
    QColor m_subtitleColor = QColor(255, 255, 255);
    QColor m_subtitleBackground = QColor(0, 0, 0, 102);
    bool m_subtitleShadow = true;
    int m_subtitleBottomMargin = 36;
    int m_subtitleSideMargin = 24;
};
