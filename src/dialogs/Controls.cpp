// SPDX-License-Identifier: MIT
// The shared controls; see Controls.h.
#include "dialogs/Controls.h"

#include "dialogs/WindowHelpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace parcelo {

namespace {

void setFont(QWidget *w, const WindowsFont &font)
{
    SetWindowsFont(w, font.name, font.points, font.bold);
}

// Enter and Return on a focused push button click it. Qt takes Enter on a
// button only when it is an auto-default button, and in a dialog such a
// button also becomes the dialog's default, which would press it on Enter in
// any other control of the window too.
class EnterClicksButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

QObject *enterClicksButton()
{
    static auto *filter = new EnterClicksButton(QCoreApplication::instance());
    return filter;
}

// A window's icon text follows its caption.
class IconTextFollowsCaption : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowTitleChange && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            window->setWindowIconText(window->windowTitle());
        }
        return false;
    }
};

// Asked for each class of a widget from its own up, this answers for plain
// widgets that are windows of their own (not popups or dialogs).
QAccessibleInterface *plainWindowInterface(const QString &className, QObject *object)
{
    if (className != u"QWidget" || !object || !object->isWidgetType())
        return nullptr;
    auto *w = static_cast<QWidget *>(object);
    if (!w->isWindow() || w->windowType() != Qt::Window)
        return nullptr;
    return new QAccessibleWidget(w, QAccessible::Window);
}

} // namespace

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const WindowsFont &font,
                  Qt::Alignment alignment)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(false);
    l->setAlignment(alignment);
    SetColour(l, QPalette::WindowText, kBlack);
    setFont(l, font);
    return l;
}

QCheckBox *MakeCheckBox(QWidget *parent, const char *name, const QString &text, const WindowsFont &font)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    // Buttons fill with the Button role, which is lighter than the surface.
    c->setBackgroundRole(QPalette::Window);
    c->setForegroundRole(QPalette::WindowText);
    c->setAutoFillBackground(true);
    SetColour(c, QPalette::Window, kSurfaceColour);
    SetColour(c, QPalette::WindowText, kBlack);
    c->setFocusPolicy(Qt::ClickFocus);
    setFont(c, font);
    return c;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, TabStop tabStop,
                        const WindowsFont &font)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Space a focused button takes anyway; Enter it takes through the filter.
    // It never becomes a dialog's default by taking the focus: a window has
    // a default button only where it names one.
    b->setAutoDefault(false);
    b->installEventFilter(enterClicksButton());
    b->setFocusPolicy(tabStop == TabStop::Yes ? Qt::StrongFocus : Qt::ClickFocus);
    setFont(b, font);
    return b;
}

QPlainTextEdit *MakeTextField(QWidget *parent, const char *name, const QColor &background, const QColor &text,
                              const WindowsFont &font)
{
    auto *t = new QPlainTextEdit(parent);
    t->setFrameShape(QFrame::NoFrame);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setTabChangesFocus(true);
    StyleField(t, name, background, text, font);
    return t;
}

QListWidget *MakeList(QWidget *parent, const char *name, const QColor &background, const QColor &text,
                      const WindowsFont &font)
{
    auto *l = new QListWidget(parent);
    l->setFrameShape(QFrame::NoFrame);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setTextElideMode(Qt::ElideNone);
    StyleField(l, name, background, text, font);
    return l;
}

void StyleField(QWidget *field, const char *name, const QColor &background, const QColor &text, const WindowsFont &font)
{
    field->setObjectName(QLatin1String(name));
    SetColour(field, QPalette::Base, background);
    SetColour(field, QPalette::Text, text);
    setFont(field, font);
}

void NameWindowForScreenReaders(QWidget *window)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(plainWindowInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    window->setWindowIconText(window->windowTitle());
    window->installEventFilter(new IconTextFollowsCaption(window));
}

void NameByLabel(QWidget *control, QLabel *label)
{
    label->setBuddy(control);
    if (qobject_cast<QAbstractItemView *>(control) || qobject_cast<QComboBox *>(control)) {
        // The access letter's "&" is not said; "&&" is an ampersand.
        QString name = label->text();
        name.replace(QLatin1String("&&"), QChar(1)).remove(u'&').replace(QChar(1), u'&');
        control->setAccessibleName(name);
    }
}

QAction *AddSeparator(QMenu *menu, const char *name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    return a;
}

QImage PaletteImage(const std::function<void(QPainter &)> &draw)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    p.end();
    return image;
}

QIcon PaletteIcon(const std::function<void(QPainter &)> &draw)
{
    return QIcon(QPixmap::fromImage(PaletteImage(draw)));
}

SchemeNumbers::SchemeNumbers(std::initializer_list<std::optional<int>> numbers)
{
    Q_ASSERT(numbers.size() <= m_numbers.size());
    std::copy_n(numbers.begin(), std::min(numbers.size(), m_numbers.size()), m_numbers.begin());
}

std::optional<int> SchemeNumbers::of(int scheme) const
{
    if (scheme < 0 || scheme >= int(m_numbers.size()))
        return std::nullopt;
    return m_numbers[static_cast<size_t>(scheme)];
}

void ApplyColourTable(int scheme, const QList<ColourColumn> &table)
{
    for (const ColourColumn &column : table) {
        const std::optional<int> number = column.numbers.of(scheme);
        if (!number)
            continue;
        for (QWidget *control : column.controls)
            SetColour(control, column.role, PaletteColor(*number));
    }
}

HourglassPointer::HourglassPointer(QWidget *window) : m_window(window)
{
    if (m_window)
        m_window->setCursor(Qt::WaitCursor);
}

void HourglassPointer::done()
{
    if (m_window)
        m_window->unsetCursor();
    m_window = nullptr;
}

} // namespace parcelo
