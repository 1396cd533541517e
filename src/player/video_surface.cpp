#include "player/video_surface.h"

#include "player/mpv_engine.h"
#include "utils/log.h"

#include <QMutex>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <functional>

namespace {

// mpv sizes subtitles in pixels of a 720-line picture; our sizes are item pixels.
constexpr double kSubtitleReferenceHeight = 720.0;
constexpr int kShadowOffset = 2;
constexpr auto kRetryCreateAfter = std::chrono::milliseconds(100);

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

// The render thread outlives neither the item nor the renderer safely on its own: everything it
// posts to the item goes through this, and the item unhooks itself here when it is destroyed.
struct VideoSurface::Link
{
    QMutex mutex;
    VideoSurface *item = nullptr;

    void post(std::function<void(VideoSurface *)> call)
    {
        QMutexLocker lock(&mutex);
        if (!item)
            return;
        VideoSurface *target = item;
        QMetaObject::invokeMethod(
            target, [target, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
    }
};

class VideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit VideoRenderer(std::shared_ptr<VideoSurface::Link> link)
        : m_link(std::move(link))
    {}

    ~VideoRenderer() override { release(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        MpvEngine *engine = static_cast<VideoSurface *>(item)->engine();
        m_wanted = engine ? engine->sharedHandle() : nullptr;
    }

    void render() override
    {
        if (m_bound != m_wanted)
            release();
        if (!m_context && m_wanted)
            create();

        QOpenGLFramebufferObject *target = framebufferObject();
        if (!m_context) {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        mpv_opengl_fbo fbo{static_cast<int>(target->handle()), target->width(), target->height(), 0};
        int flipY = 0;
        int blockForTargetTime = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    static void onUpdate(void *context)
    {
        // From an mpv thread: a new frame is due.
        static_cast<VideoSurface::Link *>(context)->post([](VideoSurface *item) { item->update(); });
    }

    void create()
    {
        mpv_opengl_init_params glInit{&glProcAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (const int rc = mpv_render_context_create(&m_context, m_wanted.get(), params); rc < 0) {
            // Usually another surface still holds this engine; it lets go on its next frame.
            qCWarning(lcPlayer) << "mpv render context not created:" << mpv_error_string(rc);
            m_context = nullptr;
            m_link->post([](VideoSurface *item) { QTimer::singleShot(kRetryCreateAfter, item, &QQuickItem::update); });
            return;
        }
        m_bound = m_wanted;
        mpv_render_context_set_update_callback(m_context, &VideoRenderer::onUpdate, m_link.get());
        const void *handle = m_bound.get();
        m_link->post([handle](VideoSurface *item) { item->renderContextCreated(handle); });
    }

    void release()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        // Ours may be the last reference to a disposed core; its shutdown can take a moment.
        if (m_bound)
            (void)QtConcurrent::run([handle = std::move(m_bound)]() mutable { handle.reset(); });
        m_bound.reset();
    }

    std::shared_ptr<VideoSurface::Link> m_link;
    std::shared_ptr<mpv_handle> m_wanted;
    std::shared_ptr<mpv_handle> m_bound;
    mpv_render_context *m_context = nullptr;
};

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_link(std::make_shared<Link>())
{
    m_link->item = this;
}

VideoSurface::~VideoSurface()
{
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->item = nullptr;
    }
    if (m_engine && m_renderReady)
        m_engine->setRenderContextReady(false);
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const
{
    return new VideoRenderer(m_link);
}

void VideoSurface::setEngine(MpvEngine *engine)
{
    if (engine == m_engine)
        return;
    if (m_engine) {
        disconnect(m_disposingConnection);
        if (m_renderReady)
            m_engine->setRenderContextReady(false);
    }
    setRenderReady(false);
    m_engine = engine;
    if (m_engine) {
        m_disposingConnection = connect(m_engine, &MpvEngine::disposing, this, [this] { setEngine(nullptr); });
        applyFitMode();
        applySubtitleStyle();
    }
    emit engineChanged();
    update();
}

void VideoSurface::setFitMode(FitMode mode)
{
    if (mode == m_fitMode)
        return;
    m_fitMode = mode;
    applyFitMode();
    emit fitModeChanged();
}

void VideoSurface::renderContextCreated(const void *handle)
{
    if (!m_engine || m_engine->sharedHandle().get() != handle)
        return;
    m_engine->setRenderContextReady(true);
    setRenderReady(true);
}

void VideoSurface::setRenderReady(bool ready)
{
    if (ready == m_renderReady)
        return;
    m_renderReady = ready;
    emit renderReadyChanged(m_renderReady);
}

void VideoSurface::applyFitMode()
{
    if (!m_engine)
        return;
    const bool keepAspect = m_fitMode != FitMode::Stretch;
    const bool crop = m_fitMode == FitMode::Cover;
    m_engine->setMpvProperty(QStringLiteral("keepaspect"), keepAspect ? QStringLiteral("yes") : QStringLiteral("no"));
    m_engine->setMpvProperty(QStringLiteral("panscan"), crop ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

void VideoSurface::applySubtitleStyle()
{
    if (!m_engine || height() <= 0)
        return;
    const double scale = kSubtitleReferenceHeight / height();
    const auto scaled = [scale](int pixels) { return QString::number(pixels * scale, 'f', 1); };
    const auto scaledWhole = [scale](int pixels) { return QString::number(qRound(pixels * scale)); };
    const auto color = [](const QColor &c) { return c.name(QColor::HexArgb); };
    m_engine->setMpvProperty(QStringLiteral("sub-font"), m_subtitleFont);
    m_engine->setMpvProperty(QStringLiteral("sub-font-size"), scaled(m_subtitlePixelSize));
    m_engine->setMpvProperty(QStringLiteral("sub-color"), color(m_subtitleColor));
    m_engine->setMpvProperty(QStringLiteral("sub-back-color"), color(m_subtitleBackground));
    m_engine->setMpvProperty(QStringLiteral("sub-border-size"), QStringLiteral("0"));
    m_engine->setMpvProperty(QStringLiteral("sub-shadow-color"), color(QColor(0, 0, 0, 160)));
    m_engine->setMpvProperty(QStringLiteral("sub-shadow-offset"), scaled(m_subtitleShadow ? kShadowOffset : 0));
    m_engine->setMpvProperty(QStringLiteral("sub-margin-y"), scaledWhole(m_subtitleBottomMargin));
    m_engine->setMpvProperty(QStringLiteral("sub-margin-x"), scaledWhole(m_subtitleSideMargin));
    m_engine->setMpvProperty(QStringLiteral("sub-align-x"), QStringLiteral("center"));
    m_engine->setMpvProperty(QStringLiteral("sub-align-y"), QStringLiteral("bottom"));
}

void VideoSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    if (qRound(newGeometry.height()) != qRound(oldGeometry.height()))
        applySubtitleStyle();
}

namespace {
template <typename T, typename V> bool assignIfChanged(T &member, const V &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}
} // namespace

void VideoSurface::setSubtitlePixelSize(int value)
{
    if (!assignIfChanged(m_subtitlePixelSize, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleFont(const QString &value)
{
    if (!assignIfChanged(m_subtitleFont, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleColor(const QColor &value)
{
    if (!assignIfChanged(m_subtitleColor, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleBackground(const QColor &value)
{
    if (!assignIfChanged(m_subtitleBackground, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleShadow(bool value)
{
    if (!assignIfChanged(m_subtitleShadow, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleBottomMargin(int value)
{
    if (!assignIfChanged(m_subtitleBottomMargin, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}

void VideoSurface::setSubtitleSideMargin(int value)
{
    if (!assignIfChanged(m_subtitleSideMargin, value))
        return;
    applySubtitleStyle();
    emit subtitleStyleChanged();
}
