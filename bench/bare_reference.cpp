// SPDX-License-Identifier: MIT
// The floor that start-up is measured against: a bare Qt Widgets program,
// none of the project's code, that does the least start-up must do. It lists
// the post office's registry files and reads each one (one quoted name,
// Windows-1252), lists the user's mailbox (*.YMM), reads the three fields the
// list shows of every message (date, sender, subject), and shows the list
// lines (sender names from the registry) in a QListWidget in a window shown
// minimized, as the program shows its main window. Written the plain way:
// one directory read per listing, one open and read per file.
//
// With PARCELO_EXIT_WHEN_SHOWN=1 it ends as soon as the window is shown, as the
// program does with the same setting (see startup_vs_bare.sh).
//   bare_reference POST_OFFICE_DIR USER_ID
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QListWidget>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

// Up to count quoted or bare fields of a record; fewer when the data ends.
QStringList fields(const QString &text, int count)
{
    QStringList out;
    qsizetype i = 0;
    while (out.size() < count && i < text.size()) {
        QString field;
        if (text.at(i) == u'"') {
            const qsizetype end = text.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            field = text.mid(i + 1, end - i - 1);
            i = end + 1;
        }
        qsizetype stop = i;
        while (stop < text.size() && text.at(stop) != u',' && text.at(stop) != u'\r' && text.at(stop) != u'\n')
            ++stop;
        if (field.isEmpty())
            field = text.mid(i, stop - i);
        out.append(field);
        i = stop + 1;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    static QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

// The names in a directory that end in the extension (any case), sorted
// without regard to case: one pass over the directory, no stat per name.
QStringList namesEndingIn(const QByteArray &dir, const char *extension)
{
    QStringList names;
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return names;
    const size_t extLength = std::strlen(extension);
    while (const dirent *e = ::readdir(d)) {
        const size_t length = std::strlen(e->d_name);
        // DT_UNKNOWN: a file system that does not tell the kind in the
        // listing; a directory of such a name fails when it is read.
        const bool file = e->d_type == DT_REG || e->d_type == DT_UNKNOWN;
        if (file && length > extLength && ::strcasecmp(e->d_name + length - extLength, extension) == 0)
            names.append(QFile::decodeName(e->d_name));
    }
    ::closedir(d);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The first fields of a file: read block by block until count are whole
// (the one after them has begun) or the file ends.
QStringList head(const QByteArray &path, int count)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    QStringList out;
    char block[512];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0) {
        bytes.append(block, n);
        out = fields(decode(bytes), count + 1);
        if (out.size() > count)
            break;
    }
    ::close(fd);
    return out.mid(0, count);
}

// The window counts as shown at the first word of the window system about
// it: the window manager has taken it (it reports the window's state, for a
// minimized window its being an icon) or the window is exposed.
class ExitWhenShown : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange ||
            (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bare_reference POST_OFFICE_DIR USER_ID\n");
        return 2;
    }
    const QByteArray po = argv[1];
    const QString user = QString::fromLocal8Bit(argv[2]);

    QHash<QString, QString> names;
    QStringList registry;
    for (const QString &file : namesEndingIn(po, ".USR")) {
        const QStringList name = head(po + '/' + QFile::encodeName(file), 1);
        if (name.isEmpty())
            continue;
        const QString id = file.left(file.size() - 4);
        registry.append(name.at(0).trimmed().leftJustified(22, u' ', true) + id);
        names.insert(id.toUpper(), name.at(0).trimmed());
    }
    registry.sort(Qt::CaseInsensitive);

    const QByteArray box = po + '/' + QFile::encodeName(user);
    QStringList lines;
    for (const QString &file : namesEndingIn(box, ".YMM")) {
        const QStringList f = head(box + '/' + QFile::encodeName(file), 3);
        if (f.size() < 3)
            continue;
        const QString &date = f.at(0);
        const QString listDate = date.left(2) + u'/' + date.mid(3, 2) + u'/' + date.right(2);
        lines.append(listDate.leftJustified(8, u' ', true) + u' ' +
                     names.value(f.at(1).toUpper()).leftJustified(20, u' ', true) + u' ' +
                     f.at(2).leftJustified(30, u' ', true) + file);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Mailbox"));
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget(&window);
    list->setFont(QFont(QStringLiteral("Courier New"), 10));
    list->addItems(lines);
    if (list->count() > 0)
        list->setCurrentRow(list->count() - 1);
    layout->addWidget(list);
    window.resize(500, 400);

    ExitWhenShown exitWhenShown;
    const bool exitSwitch = qEnvironmentVariable("PARCELO_EXIT_WHEN_SHOWN") == u"1";
    window.showMinimized();
    if (exitSwitch)
        window.windowHandle()->installEventFilter(&exitWhenShown);
    std::printf("%lld registry entries, %lld list lines\n", qsizetype(registry.size()), qsizetype(lines.size()));
    std::fflush(stdout);
    return app.exec();
}
