// SPDX-License-Identifier: MIT
// The frame of a top-level window as the window system is asked for it: the
// border (fixed single, fixed dialog or sizable) and the boxes of the caption
// (control menu with its close box, minimize, maximize).
//
// On X11 the window manager learns them from _MOTIF_WM_HINTS, whose functions
// say what the user may do with the window and whose decorations what is
// drawn. Qt writes that property from the window flags, but no combination of
// flags asks for a caption without close box that still flags its functions
// (a title alone gives functions 0x6 and no decorations, which leaves every
// box to the window manager). So the hints are written here, each time the
// window is shown, after Qt has written its own.
//
// Some window managers (openbox among them) draw and offer minimize whatever
// the hints say. A window without a minimize box that is minimized all the
// same is shown again at once: no command of the program would ever bring it
// back, and a modal one would leave its caller blocked with nothing on screen.
#pragma once

#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include <optional>

class QWidget;

namespace parcelo::platform {

enum class Border {
    FixedSingle,
    FixedDialog,
    Sizable,
};

struct WindowFrame
{
    Border border = Border::FixedDialog;
    bool controlMenu = false; // the window menu and, with it, the close box
    bool minimizeBox = false;
    bool maximizeBox = false;
    friend bool operator==(const WindowFrame &, const WindowFrame &) = default;
};

// The five fields of _MOTIF_WM_HINTS.
struct MotifWmHints
{
    quint32 flags = 0;
    quint32 functions = 0;
    quint32 decorations = 0;
    qint32 inputMode = 0;
    quint32 status = 0;
    friend bool operator==(const MotifWmHints &, const MotifWmHints &) = default;
};

namespace mwm {
inline constexpr quint32 kHintsFunctions = 1u << 0;
inline constexpr quint32 kHintsDecorations = 1u << 1;
inline constexpr quint32 kFuncResize = 1u << 1;
inline constexpr quint32 kFuncMove = 1u << 2;
inline constexpr quint32 kFuncMinimize = 1u << 3;
inline constexpr quint32 kFuncMaximize = 1u << 4;
inline constexpr quint32 kFuncClose = 1u << 5;
inline constexpr quint32 kDecorBorder = 1u << 1;
inline constexpr quint32 kDecorResizeHandle = 1u << 2;
inline constexpr quint32 kDecorTitle = 1u << 3;
inline constexpr quint32 kDecorMenu = 1u << 4;
inline constexpr quint32 kDecorMinimize = 1u << 5;
inline constexpr quint32 kDecorMaximize = 1u << 6;
} // namespace mwm

// What the window manager is asked for: functions and decorations both
// flagged, every window movable, with border and caption; resizable with
// resize handles only when sizable; close, minimize and maximize only with
// their boxes. Fixed single and fixed dialog borders are alike to it.
MotifWmHints motifWmHints(const WindowFrame &frame);

// The window flags of such a window of the given type (Qt::Window, Qt::Dialog):
// a customized caption with the hints of its boxes.
Qt::WindowFlags windowFlags(Qt::WindowType type, const WindowFrame &frame);

// Gives a top-level window its frame: its flags (keeping its window type),
// the hints written at every showing, and a minimize undone when it has no
// minimize box. Call it while the window is created, before it is shown.
void setWindowFrame(QWidget *window, const WindowFrame &frame);

// The frame setWindowFrame gave the window, none if it was not called.
std::optional<WindowFrame> windowFrame(const QWidget *window);

} // namespace parcelo::platform
