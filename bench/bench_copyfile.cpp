// SPDX-License-Identifier: MIT
// The attachment copy against the system's cp, on one disk, in one run:
// a 1 GB file (PARCELO_BENCH_MB sets another size) copied with CopyFile,
// with `cp`, and with `cp` followed by `sync FILE` (CopyFile syncs its copy
// before it renames it into place, cp alone leaves the writing to the
// kernel). Each way runs several rounds, interleaved, each onto a fresh
// name; the medians and their ratios are printed.
//
//   bench_copyfile [DIR]    (default: a temporary directory in /tmp)
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "session/Session.h"
#include "store/Attachment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace parcelo;

namespace {

constexpr int kRounds = 5;

class FailingDialogs : public platform::DialogServices
{
public:
    platform::MsgResult messageBox(const QString &text, const QString &, platform::MsgButtons,
                                   platform::MsgIcon) override
    {
        qFatal("bench_copyfile: %s", qPrintable(text));
    }
    QString inputBox(const QString &, const QString &, bool) override { return QString(); }
    void beep() override {}
};

void run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("bench_copyfile: %s failed: %s", qPrintable(program), p.readAllStandardError().constData());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    bool sized = false;
    const qint64 mb = qEnvironmentVariableIntValue("PARCELO_BENCH_MB", &sized);
    const qint64 length = (sized && mb > 0 ? mb : 1000) * 1'000'000;

    const QString source = dir + QStringLiteral("/SOURCE.BIN");
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("bench_copyfile: cannot write %s", qPrintable(source));
        QByteArray block(1 << 20, Qt::Uninitialized);
        std::mt19937 random(7);
        for (char &c : block)
            c = char(random());
        for (qint64 at = 0; at < length; at += block.size())
            file.write(block.constData(), qMin<qint64>(block.size(), length - at));
    }
    // The source on the disk and in the page cache for every way alike.
    run(QStringLiteral("sync"), {source});
    {
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        while (file.read(block.data(), block.size()) > 0) {
        }
    }

    platform::FileSystem fs({{QChar(u'C'), QStringLiteral("/")}, {QChar(u'B'), dir}}, dir);
    FailingDialogs dialogs;
    platform::SystemClock clock;
    platform::FixedEnvironment env;
    Session s(platform::Services{fs, dialogs, clock, env});

    std::vector<double> copyFile, cp, cpSync;
    auto timed = [](const auto &f) {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e9;
    };
    for (int round = 0; round < kRounds; ++round) {
        const QString target = dir + QStringLiteral("/COPY.BIN");
        copyFile.push_back(timed([&] {
            if (!store::CopyFile(s, QStringLiteral("B:\\SOURCE.BIN"), QStringLiteral("B:\\COPY.BIN")).isDone())
                qFatal("bench_copyfile: CopyFile failed");
        }));
        QFile::remove(target);
        cp.push_back(timed([&] { run(QStringLiteral("cp"), {source, target}); }));
        QFile::remove(target);
        cpSync.push_back(timed([&] {
            run(QStringLiteral("cp"), {source, target});
            run(QStringLiteral("sync"), {target});
        }));
        QFile::remove(target);
        std::printf("round %d: CopyFile %.3f s, cp %.3f s, cp + sync %.3f s\n", round + 1, copyFile.back(), cp.back(),
                    cpSync.back());
        std::fflush(stdout);
    }
    QFile::remove(source);
    const double c = median(copyFile), p = median(cp), ps = median(cpSync);
    std::printf("%lld bytes, medians of %d rounds: CopyFile %.3f s (%.0f MB/s), cp %.3f s, cp + sync %.3f s\n"
                "CopyFile / cp = %.2f x, CopyFile / (cp + sync) = %.2f x\n",
                qlonglong(length), kRounds, c, double(length) / 1e6 / c, p, ps, c / p, c / ps);
    return 0;
}
