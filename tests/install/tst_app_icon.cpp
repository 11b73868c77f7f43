// SPDX-License-Identifier: MIT
// The installed icons are the picture the program draws as its main window's
// icon while mail is waiting (the envelope with a letter and the raised flag):
// each PNG, sampled at the middle of every one of the picture's 32 x 32 grid
// cells, must give the program's own pixel there. A PNG smaller than that has
// fewer pixels than the picture has cells: each of its pixels must be the
// program's pixel under its middle, as the SVG's sharp edges draw it. A
// changed drawing in the program, or a PNG not made again from the SVG, shows
// here.
#include "dialogs/WindowHelpers.h"
#include "mainwindow/Icons.h"

#include <QImage>
#include <QString>
#include <QTest>

namespace {

// The picture as rows of palette numbers in hex (. transparent, ? no palette
// colour), for a readable failure.
QString art(const QImage &image, int cells)
{
    QString out;
    const double step = double(image.width()) / cells;
    for (int y = 0; y < cells; ++y) {
        out += QLatin1Char('\n');
        for (int x = 0; x < cells; ++x) {
            const QRgb p = image.pixel(int(x * step + step / 2), int(y * step + step / 2));
            QChar c = qAlpha(p) == 0 ? QLatin1Char('.') : QLatin1Char('?');
            for (int n = 0; n < 16 && qAlpha(p) == 255; ++n)
                if (parcelo::PaletteColor(n).rgb() == p)
                    c = QLatin1Char("0123456789ABCDEF"[n]);
            out += c;
        }
    }
    return out;
}

} // namespace

class AppIcon : public QObject
{
    Q_OBJECT

private slots:
    void pngMatchesTheProgramsPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QString::number(size))) << QStringLiteral("parcelo-%1.png").arg(size) << size;
    }

    void pngMatchesTheProgramsPicture()
    {
        QFETCH(QString, file);
        QFETCH(int, size);
        QImage png(QStringLiteral(PARCELO_ICON_DIR "/") + file);
        QVERIFY2(!png.isNull(), qPrintable(file + QStringLiteral(" does not load")));
        QCOMPARE(png.size(), QSize(size, size));
        png = png.convertToFormat(QImage::Format_ARGB32);
        const QImage want = parcelo::icons::IsMailImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(want.size(), QSize(32, 32));

        // The middles of a grid of n x n cells, in the PNG and in the picture.
        const int n = qMin(size, 32);
        const auto inPng = [&](int i) { return int((i + 0.5) * size / n); };
        const auto inPicture = [&](int i) { return int((i + 0.5) * 32 / n); };
        QStringList wrong;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QRgb got = png.pixel(inPng(x), inPng(y));
                const QRgb exp = want.pixel(inPicture(x), inPicture(y));
                const bool same = qAlpha(got) == 0 ? qAlpha(exp) == 0 : got == exp;
                if (!same)
                    wrong << QStringLiteral("(%1,%2) %3 != %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(got, 8, 16, QLatin1Char('0'))
                                 .arg(exp, 8, 16, QLatin1Char('0'));
            }
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 cells differ, first %2\nprogram:%3\npng:%4")
                                 .arg(wrong.size())
                                 .arg(wrong.mid(0, 5).join(QStringLiteral("; ")), art(want, 32), art(png, 32))));
    }
};

QTEST_MAIN(AppIcon)
#include "tst_app_icon.moc"
