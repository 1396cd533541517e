#pragma once

#include <QMutex>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>

struct mpv_handle;
struct mpv_render_context;
class QOpenGLContext;

// One engine's mpv render context, kept for the engine's whole life and passed from one video
// surface to the next. mpv turns the video track off for the rest of the file when the render
// context of a playing core is freed, so a surface that goes away leaves the context behind
// ("parked") for the next surface in the same window, which draws the running picture at once.
//
// The context belongs to one OpenGL context and is only created, drawn and freed on that
// context's render thread. The engine marks the share disposed when it stops for good; the
// context is then freed by the surface that holds it or, when parked, by a render job of the
// window it was last shown in.
struct MpvRenderShare : std::enable_shared_from_this<MpvRenderShare>
{
    QMutex mutex;
    // The core; held here as long as a context is bound to it (a context must go first).
    std::shared_ptr<mpv_handle> handle;
    mpv_render_context *context = nullptr;
    QOpenGLContext *gl = nullptr;
    // The renderer that draws it; null while parked.
    const void *owner = nullptr;
    bool disposed = false;

    // Where mpv's "a frame is due" goes: the owner's surface. Guarded by its own lock, which is
    // never held across a call into mpv.
    QMutex frameDueMutex;
    std::function<void()> frameDue;

    // UI thread only: the window the context was last shown in.
    QPointer<QQuickWindow> window;
    QMetaObject::Connection invalidatedConnection;

    MpvRenderShare() = default;
    MpvRenderShare(const MpvRenderShare &) = delete;
    MpvRenderShare &operator=(const MpvRenderShare &) = delete;
    ~MpvRenderShare();

    // From an mpv thread.
    static void onUpdate(void *share);
    void setFrameDue(std::function<void()> call);

    // UI thread: the engine stops for good. Drops the core at once when no context is bound to
    // it, or asks the window to free a parked one; returns the core's reference to release off
    // the UI thread (may be null).
    std::shared_ptr<mpv_handle> dispose();
    // Render thread of `gl`, current: frees the context when it is parked and the engine is
    // gone (or, `evenIfAlive`, when its window's scene graph goes). Returns the core's reference
    // to release off this thread (may be null).
    std::shared_ptr<mpv_handle> freeParked(QOpenGLContext *current, bool evenIfAlive = false);
    // UI thread: the context was shown in `target`; a parked one is freed there at the latest
    // when that window's scene graph goes.
    void shownIn(QQuickWindow *target);
};
