// The installed icons are the picture the program draws as its main window's
// icon while mail is waiting (the envelope with a letter and the raised flag):
// each PNG, sampled at the middle of every one of the picture's 32 x 32 grid
// cells, must give the program's own pixel there. A changed drawing in the
// program, or a PNG not made again from the SVG, shows here.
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
        QTest::newRow("32") << "parcelo-32.png" << 32;
        QTest::newRow("48") << "parcelo-48.png" << 48;
        QTest::newRow("256") << "parcelo-256.png" << 256;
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

        const double step = size / 32.0;
        QStringList wrong;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb got = png.pixel(int(x * step + step / 2), int(y * step + step / 2));
                const QRgb exp = want.pixel(x, y);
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
