// SPDX-License-Identifier: MIT
// Window frames through the window manager's hints; see GuiWindowFrame.h.
#include "platform/GuiWindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace parcelo::platform {

namespace {

// Turns a WindowFrame into Qt window flags and Motif hints and keeps both on the window.
// setWindowFrame sets the flags, stores the frame as bits in a dynamic property, from which
// windowFrame reads it back, and installs a FrameKeeper as event filter. The keeper rewrites the
// hints on show and window id events and restores a window minimized without a minimize box.
const char *const kFrameProperty = "parceloWindowFrame";
const char *const kKeeperName = "parceloFrameKeeper";

// The low four bits hold the border, the next three the boxes: a sizable frame with control menu
// and maximize box packs to 2 | 0x10 | 0x40 = 0x52.
int packed(const WindowFrame &f)
{
    return int(f.border) | (f.controlMenu ? 0x10 : 0) | (f.minimizeBox ? 0x20 : 0) | (f.maximizeBox ? 0x40 : 0);
}

WindowFrame unpacked(int bits)
{
    return {Border(bits & 0xf), (bits & 0x10) != 0, (bits & 0x20) != 0, (bits & 0x40) != 0};
}

// Replaces the window's _MOTIF_WM_HINTS, on X11 only.
void writeMotifWmHints(QWidget *window, const MotifWmHints &hints)
{
    // Only the xcb platform speaks to the window manager (the offscreen one
    // answers for X11 too, without a connection).
    if (QGuiApplication::platformName() != u"xcb" || !window->windowHandle())
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static const char name[] = "_MOTIF_WM_HINTS";
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, sizeof name - 1, name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    const quint32 data[5] = {hints.flags, hints.functions, hints.decorations, quint32(hints.inputMode), hints.status};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom, atom, 32, 5, data);
    // xcb only queues requests; unflushed, the change could reach the server after the window is
    // mapped.
    xcb_flush(connection);
}

// Writes the hints at each showing, after Qt's own (the window exists by the
// time its show event comes, and is mapped after it), and undoes a minimize
// that the window's frame does not offer.
class FrameKeeper : public QObject
{
public:
    FrameKeeper(QWidget *window, const WindowFrame &frame) : QObject(window), m_window(window), m_frame(frame) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            writeMotifWmHints(m_window, motifWmHints(m_frame));
            break;
        case QEvent::WindowStateChange:
            if (!m_frame.minimizeBox && m_window->isMinimized()) {
                QWidget *window = m_window;
                // The restore waits until the state change has been delivered, so its conditions
                // are tested again. With the window as context the call is dropped if the window
                // is destroyed, and the lambda does not touch the keeper, which setWindowFrame may
                // have replaced by then.
                QTimer::singleShot(0, window, [window] {
                    if (window->isVisible() && window->isMinimized())
                        window->showNormal();
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_window;
    WindowFrame m_frame;
};

} // namespace

// Starts from move, border and title and adds bits per option: a sizable frame with only a control
// menu gives functions 0x4 | 0x2 | 0x20 = 0x26 and decorations 0x1e.
MotifWmHints motifWmHints(const WindowFrame &frame)
{
    using namespace mwm;
    MotifWmHints h;
    h.flags = kHintsFunctions | kHintsDecorations;
    h.functions = kFuncMove;
    h.decorations = kDecorBorder | kDecorTitle;
    if (frame.border == Border::Sizable) {
        h.functions |= kFuncResize;
        h.decorations |= kDecorResizeHandle;
    }
    if (frame.controlMenu) {
        h.functions |= kFuncClose;
        h.decorations |= kDecorMenu;
    }
    if (frame.minimizeBox) {
        h.functions |= kFuncMinimize;
        h.decorations |= kDecorMinimize;
    }
    if (frame.maximizeBox) {
        h.functions |= kFuncMaximize;
        h.decorations |= kDecorMaximize;
    }
    return h;
}

Qt::WindowFlags windowFlags(Qt::WindowType type, const WindowFrame &frame)
{
    // CustomizeWindowHint turns off Qt's default caption hints, so a box is asked for only if
    // added below.
    Qt::WindowFlags flags = Qt::WindowFlags(type) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (frame.controlMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (frame.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (frame.maximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

void setWindowFrame(QWidget *window, const WindowFrame &frame)
{
    const Qt::WindowFlags flags = windowFlags(window->windowType(), frame);
    // setWindowFlags hides a visible window, so equal flags are not set again.
    if (window->windowFlags() != flags)
        window->setWindowFlags(flags);
    window->setProperty(kFrameProperty, packed(frame));
    // Destroying the old keeper also removes its event filter, so two keepers cannot write
    // different frames.
    delete window->findChild<QObject *>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly);
    auto *keeper = new FrameKeeper(window, frame);
    keeper->setObjectName(QLatin1String(kKeeperName));
    window->installEventFilter(keeper);
    if (window->windowHandle())
        writeMotifWmHints(window, motifWmHints(frame));
}

std::optional<WindowFrame> windowFrame(const QWidget *window)
{
    const QVariant bits = window->property(kFrameProperty);
    // Tests validity, not the value: 0 is a real frame, fixed single without boxes.
    if (!bits.isValid())
        return std::nullopt;
    return unpacked(bits.toInt());
}

} // namespace parcelo::platform
