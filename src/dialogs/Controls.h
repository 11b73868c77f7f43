// SPDX-License-Identifier: MIT
// The controls every window is built from, made one way: labels, check boxes,
// push buttons, text fields and lists in the look of the classic dialogs
// (Windows fonts by name, no borders of their own, the grey surface behind
// labels and check boxes), menu separators, icons drawn in the 16 palette
// colours, and the colour tables by which each window applies a colour
// scheme. Each window keeps its own layout and its own table; what they share
// is here, so that a new window looks and behaves as the others do.
#pragma once

#include "platform/GuiWindowFrame.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace parcelo {

// The colours of the windows' designs.
inline const QColor kSurfaceColour(192, 192, 192); // the light grey of every window
inline const QColor kCyan(0, 255, 255);
inline const QColor kGrey(128, 128, 128);
inline const QColor kBlack(0, 0, 0);

// The frames of the windows (border and caption boxes), as each window's
// design gives them; SetWindowFrame (WindowHelpers.h) gives a window its own.
// The main window: fixed single border, control menu, minimize box.
inline constexpr platform::WindowFrame kMainWindowFrame{platform::Border::FixedSingle, true, true, false};
// The editor and the reply window: sizable, control menu, minimize box.
inline constexpr platform::WindowFrame kComposingWindowFrame{platform::Border::Sizable, true, true, false};
// The address book (and the log-in dialog it is), the distribution list, the
// attach-file dialog and the options: fixed dialog border, no box at all.
inline constexpr platform::WindowFrame kFixedDialogFrame{platform::Border::FixedDialog, false, false, false};
// The attachment viewer: fixed single border, no box at all.
inline constexpr platform::WindowFrame kViewerFrame{platform::Border::FixedSingle, false, false, false};

// A font by its Windows name (SetWindowsFont finds the host face for it).
struct WindowsFont
{
    QString name;
    double points;
    bool bold;
};
// The design font of labels, check boxes, buttons and fields.
inline const WindowsFont kDialogFont{QStringLiteral("MS Sans Serif"), 8.25, true};
// The font of the lists of names and messages.
inline const WindowsFont kListFont{QStringLiteral("Courier New"), 9, true};

// The alignment of the labels that stand right of nothing and left of a field.
inline constexpr Qt::Alignment kRightAligned = Qt::AlignRight | Qt::AlignTop;

// A transparent label with black text; the surface shows behind it. Its text
// is never taken as rich text and never wrapped: several labels show data.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const WindowsFont &font = kDialogFont,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// A check box on the window's own colours (not the lighter button colours),
// reached by the mouse only: the windows' Tab keys skip their check boxes.
QCheckBox *MakeCheckBox(QWidget *parent, const char *name, const QString &text, const WindowsFont &font = kDialogFont);

// Whether Tab stops at a push button. Either way Enter and Space press it
// while it has the focus, as on the platform the program comes from (Qt
// takes Enter only on a dialog's auto-default buttons), and it does not
// become a dialog's default button by taking the focus.
enum class TabStop { No, Yes };
QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, TabStop tabStop,
                        const WindowsFont &font = kDialogFont);

// A multi-line text field without a border, with a vertical scroll bar and
// no horizontal one; Tab moves on instead of typing a tab.
QPlainTextEdit *MakeTextField(QWidget *parent, const char *name, const QColor &background, const QColor &text,
                              const WindowsFont &font = kDialogFont);

// A list without a border, one line selected at a time; lines are cut at the
// list's edge, never elided, since what lies beyond it (an id, a file name)
// is data.
QListWidget *MakeList(QWidget *parent, const char *name, const QColor &background, const QColor &text,
                      const WindowsFont &font = kListFont);

// Names a control and gives it its field colours and font.
void StyleField(QWidget *field, const char *name, const QColor &background, const QColor &text,
                const WindowsFont &font = kDialogFont);

// Names a control for screen readers by the label beside it: the label
// becomes its buddy, by which Qt names fields (mnemonic and all) and relates
// the two on the accessibility bus ("labelled by"). Lists and drop-downs Qt
// names by their own accessible name only; they take the label's text as
// that name (on Linux a drop-down is named by its entry all the same, and
// the relation says what it is).
void NameByLabel(QWidget *control, QLabel *label);

// What a screen reader says of a window: its caption, also while it is
// minimized (Qt then says the icon text, which here follows the caption, as
// the icon title is the caption of a minimized window), and "window" for one
// built on a plain widget, which Qt would present as a mere pane.
void NameWindowForScreenReaders(QWidget *window);

// A separator of a menu, named like its items.
QAction *AddSeparator(QMenu *menu, const char *name);

// A 32 x 32 icon on a transparent ground, drawn by `draw` without
// antialiasing, so that it holds the 16 palette colours only.
QIcon PaletteIcon(const std::function<void(QPainter &)> &draw);
QImage PaletteImage(const std::function<void(QPainter &)> &draw);

// A window's colour table, one column at a time: a colour role of some
// controls with a palette number for each of the schemes 0-4; an empty
// number leaves the role as the window was created with it ("unchanged").
class SchemeNumbers
{
public:
    SchemeNumbers() = default;
    // The numbers of schemes 0, 1, 2, ... in order; {} for "unchanged".
    SchemeNumbers(std::initializer_list<std::optional<int>> numbers);
    // Empty for "unchanged" and for a scheme outside 0-4.
    std::optional<int> of(int scheme) const;

private:
    std::array<std::optional<int>, 5> m_numbers;
};

struct ColourColumn
{
    QList<QWidget *> controls;
    QPalette::ColorRole role;
    SchemeNumbers numbers;
};
// Applies scheme `scheme` of the table; a scheme outside 0-4 changes nothing.
void ApplyColourTable(int scheme, const QList<ColourColumn> &table);

// The hourglass pointer over a window while a command runs; done() (or the
// end of the scope) brings the normal pointer back. The window may be
// unloaded meanwhile.
class HourglassPointer
{
public:
    explicit HourglassPointer(QWidget *window);
    ~HourglassPointer() { done(); }
    HourglassPointer(const HourglassPointer &) = delete;
    HourglassPointer &operator=(const HourglassPointer &) = delete;
    void done();

private:
    QPointer<QWidget> m_window;
};

} // namespace parcelo
