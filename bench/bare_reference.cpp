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
// With READS_IN_FLIGHT above 1 the files of each listing are read by that
// many threads at once (each takes the next file not yet taken), the floor
// of a program that keeps that many reads in flight on a share; the lists
// are the same.
//
// With PARCELO_EXIT_WHEN_SHOWN=1 it ends as soon as the window is shown, as the
// program does with the same setting (see startup_vs_bare.sh).
//   bare_reference POST_OFFICE_DIR USER_ID [READS_IN_FLIGHT]
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QListWidget>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    thread_local QStringDecoder decoder("windows-1252");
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

// The first count fields of each of the files in dir, on `threads` threads.
std::vector<QStringList> heads(const QByteArray &dir, const QStringList &files, int count, int threads)
{
    std::vector<QStringList> out(static_cast<size_t>(files.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < files.size();)
            out[static_cast<size_t>(i)] = head(dir + '/' + QFile::encodeName(files.at(i)), count);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &t : helpers)
        t.join();
    return out;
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
        std::fprintf(stderr, "usage: bare_reference POST_OFFICE_DIR USER_ID [READS_IN_FLIGHT]\n");
        return 2;
    }
    const QByteArray po = argv[1];
    const QString user = QString::fromLocal8Bit(argv[2]);
    const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;

    QHash<QString, QString> names;
    QStringList registry;
    const QStringList users = namesEndingIn(po, ".USR");
    const std::vector<QStringList> userHeads = heads(po, users, 1, threads);
    for (qsizetype u = 0; u < users.size(); ++u) {
        const QString &file = users.at(u);
        const QStringList &name = userHeads[static_cast<size_t>(u)];
        if (name.isEmpty())
            continue;
        const QString id = file.left(file.size() - 4);
        registry.append(name.at(0).trimmed().leftJustified(22, u' ', true) + id);
        names.insert(id.toUpper(), name.at(0).trimmed());
    }
    registry.sort(Qt::CaseInsensitive);

    const QByteArray box = po + '/' + QFile::encodeName(user);
    QStringList lines;
    const QStringList messages = namesEndingIn(box, ".YMM");
    const std::vector<QStringList> messageHeads = heads(box, messages, 3, threads);
    for (qsizetype m = 0; m < messages.size(); ++m) {
        const QString &file = messages.at(m);
        const QStringList &f = messageHeads[static_cast<size_t>(m)];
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
