// SPDX-License-Identifier: MIT
// The drive, directory and file lists; see FileLists.h. Every change of
// path reads the directory once through the FileSystem; nothing here keeps
// host paths.
#include "dialogs/FileLists.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Wildcard.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>

namespace parcelo {

using platform::FileSystem;
using platform::SystemError;

namespace {

// What every list of the three shares with the program's other lists: no
// frame of its own (the windows paint it), one line at a time, lines cut at
// the edge, never elided.
void shapeList(QListWidget *list, const char *name)
{
    list->setObjectName(QLatin1String(name));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideNone);
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A directory and a name below it, without a doubled backslash at a root.
QString below(const QString &directory, const QString &name)
{
    return directory.endsWith(u'\\') ? directory + name : directory + u'\\' + name;
}

} // namespace

// --- DriveList ----------------------------------------------------------------------

DriveList::DriveList(QWidget *parent, FileSystem &fs, const char *name) : QComboBox(parent), m_fs(fs)
{
    setObjectName(QLatin1String(name));
    // What a screen reader says of it where no label names it otherwise. On
    // Linux Qt names a drop-down by the entry chosen and says what it is by
    // the label whose buddy it is; the description says it where none is.
    setAccessibleName(QStringLiteral("Laufwerk"));
    setAccessibleDescription(QStringLiteral("Laufwerk"));
    setFrame(false);
    for (const QChar letter : m_fs.driveLetters())
        addItem(QString(letter.toLower()) + QStringLiteral(":  ") + m_fs.driveRoot(letter), QVariant(letter));
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            emit driveChanged(drive());
    });
    // Enter or Esc in the open drop-down ends the choice there; the window
    // moves the focus on as after a key in the closed list.
    view()->installEventFilter(this);
}

QChar DriveList::drive() const
{
    const QVariant letter = currentData();
    return letter.isValid() ? letter.toChar() : QChar();
}

bool DriveList::setDrive(const QString &drive)
{
    if (drive.isEmpty())
        return false;
    const int index = findData(QVariant(drive.at(0).toUpper()));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void DriveList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keys that open the drop-down open it; the choice made there is
    // the key press the window hears of (eventFilter).
    // A modifier pressed alone is the start of a key, not one (Alt+Down,
    // Shift+Tab).
    if (key == Qt::Key_F4 || ((key == Qt::Key_Down || key == Qt::Key_Up) && event->modifiers() & Qt::AltModifier) ||
        key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
        key == Qt::Key_Meta) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (isEnter(key))
        event->accept(); // the drive shown is the drive chosen
    else
        QComboBox::keyPressEvent(event);
    emit keyPressed(key);
}

bool DriveList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The drop-down takes the key itself (Enter chooses its line and
        // closes it); the window hears of it once that is done.
        if (isEnter(key) || key == Qt::Key_Escape)
            QMetaObject::invokeMethod(
                this, [this, key] { emit keyPressed(key); }, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, event);
}

// --- DirList ------------------------------------------------------------------------

DirList::DirList(QWidget *parent, FileSystem &fs, const char *name) : QListWidget(parent), m_fs(fs)
{
    shapeList(this, name);
    setAccessibleName(QStringLiteral("Verzeichnisse"));
    setAccessibleDescription(QStringLiteral("Der Pfad des Verzeichnisses und seine Unterverzeichnisse"));
    // A press that makes its line current and its click are one click.
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!item)
            return;
        m_pressHighlighted = true;
        emit entryHighlighted(item->data(Qt::UserRole).toString());
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!m_pressHighlighted)
            emit entryHighlighted(item->data(Qt::UserRole).toString());
        m_pressHighlighted = false;
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { openHighlighted(); });
}

QString DirList::path() const
{
    return m_path;
}

void DirList::setPath(const QString &dosPath)
{
    const QString path = m_fs.absolute(dosPath);
    const QStringList subdirectories =
        m_fs.list(below(path, QStringLiteral("*.*")), FileSystem::EntryKind::Directories);

    // The path from the root down, one line per component, then what lies
    // below its last component; the last component is the line highlighted.
    {
        const QSignalBlocker quiet(this);
        clear();
        const QString root = path.left(3); // "C:\"
        const QStringList components = path.mid(3).split(u'\\', Qt::SkipEmptyParts);
        auto addLine = [this](const QString &text, int depth, const QString &full) {
            auto *item = new QListWidgetItem(QString(depth * 2, u' ') + text, this);
            item->setData(Qt::UserRole, full);
            return item;
        };
        QListWidgetItem *current = addLine(root.toLower(), 0, root);
        QString full = root;
        for (qsizetype i = 0; i < components.size(); ++i) {
            full = below(full, components.at(i));
            current = addLine(components.at(i), int(i) + 1, full);
        }
        for (const QString &name : subdirectories)
            addLine(name, int(components.size()) + 1, below(path, name));
        setCurrentItem(current);
    }

    const bool changed = path != m_path;
    m_path = path;
    if (changed)
        emit pathChanged(m_path);
}

void DirList::mousePressEvent(QMouseEvent *event)
{
    m_pressHighlighted = false;
    QListWidget::mousePressEvent(event);
}

QString DirList::highlightedPath() const
{
    const QListWidgetItem *item = currentItem();
    return item ? item->data(Qt::UserRole).toString() : m_path;
}

void DirList::openHighlighted()
{
    const QString chosen = highlightedPath();
    try {
        const QString before = m_path;
        setPath(chosen);
        if (m_path == before)
            emit pathChanged(m_path); // read anew: what it holds may have changed
    } catch (const SystemError &e) {
        try {
            setPath(m_path);
        } catch (const SystemError &) {
            // The path shown has gone as well; the list keeps what it shows.
        }
        emit readFailed(e.text());
    }
}

void DirList::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event->key())) {
        event->accept();
        openHighlighted();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// --- FileList -----------------------------------------------------------------------

FileList::FileList(QWidget *parent, FileSystem &fs, const char *name) : QListWidget(parent), m_fs(fs)
{
    shapeList(this, name);
    setAccessibleName(QStringLiteral("Dateien"));
    setAccessibleDescription(QStringLiteral("Die Dateien des Verzeichnisses, die dem Muster entsprechen"));
    // A file is clicked when the user selects it, by mouse or keyboard (the
    // focus alone makes a line current, which selects nothing), and when a
    // click falls on the file already selected; a press that selects and its
    // click are one click.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedIndex() >= 0) {
            m_pressSelected = true;
            emit fileClicked();
        }
    });
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (!m_pressSelected)
            emit fileClicked();
        m_pressSelected = false;
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit fileActivated(); });
}

QString FileList::path() const
{
    return m_path;
}

void FileList::setPath(const QString &dosPath)
{
    m_path = m_fs.absolute(dosPath);
    {
        const QSignalBlocker quiet(this);
        clear();
    }
    reread();
}

void FileList::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    if (m_path.isEmpty())
        return;
    try {
        reread();
    } catch (const SystemError &) {
        // The directory has gone meanwhile: nothing to show.
    }
}

QString FileList::pattern() const
{
    return m_pattern;
}

void FileList::reread()
{
    const QSignalBlocker quiet(this);
    clear();
    QStringList parts;
    for (const QString &part : m_pattern.split(u';')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty() && platform::holdsOnlyNameCharacters(trimmed, true))
            parts << trimmed;
    }
    if (m_pattern.trimmed().isEmpty())
        parts << QStringLiteral("*.*");
    if (parts.isEmpty())
        return;
    // One listing, however many parts the pattern has.
    const QStringList names = m_fs.list(below(m_path, QStringLiteral("*.*")), FileSystem::EntryKind::Files);
    for (const QString &name : names) {
        for (const QString &part : parts) {
            if (platform::matchesDosPattern(name, part)) {
                addItem(name);
                break;
            }
        }
    }
}

QString FileList::fileName() const
{
    const QListWidgetItem *item = currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QStringList FileList::fileNames() const
{
    QStringList names;
    names.reserve(count());
    for (int i = 0; i < count(); ++i)
        names << item(i)->text();
    return names;
}

void FileList::selectFile(int index)
{
    const QSignalBlocker quiet(this);
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
    item(index)->setSelected(true);
}

void FileList::mousePressEvent(QMouseEvent *event)
{
    m_pressSelected = false;
    QListWidget::mousePressEvent(event);
}

int FileList::selectedIndex() const
{
    const QListWidgetItem *item = currentItem();
    return item && item->isSelected() ? row(item) : -1;
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (isEnter(key)) {
        event->accept();
        if (selectedIndex() >= 0)
            emit fileActivated();
        return;
    }
    // Taking the focus makes a line current without selecting it; the first
    // arrow or Space then selects that line, as a list the keyboard reaches
    // does (in a list of one file an arrow would otherwise select nothing).
    static constexpr int kSelectingKeys[] = {Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Home, Qt::Key_End,
                                             Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space};
    if (selectedIndex() < 0 && count() > 0 &&
        std::find(std::begin(kSelectingKeys), std::end(kSelectingKeys), key) != std::end(kSelectingKeys)) {
        event->accept();
        selectFile(currentRow() >= 0 ? currentRow() : 0);
        emit fileClicked();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace parcelo
