// SPDX-License-Identifier: MIT
// The distribution window: as it is loaded (layout, colours of both tables,
// the users it offers), choosing names with mouse and keyboard, clearing,
// confirming and cancelling with what each does to the editor, the window's
// life with and without fast mode, and its painted frames.
#include "EditorFixture.h"

#include "dialogs/WindowHelpers.h"
#include "platform/GuiUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

using namespace parcelo;
using test::EditorFixture;

namespace {

// Reads the palette and not the painted pixels, so it also works on a window that is loaded but
// not yet shown, as in loadColours().
QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// Rows are taken from top to bottom, so comparing the result with a QStringList checks the order
// of the names as well as the names themselves.
QStringList namesOf(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// An editor in distribution mode and its loaded, shown list window.
struct ListFixture : EditorFixture
{
    // Both pointers are filled in by the constructor and neither is deleted here. Without fast
    // mode d must not be used once the window has been unloaded and settle() has run.
    Editor *e = nullptr;
    Distribution *d = nullptr;

    explicit ListFixture(bool fastMode = false)
    {
        // The setting comes first, so that both windows are loaded with it already in place.
        s().FastMode = fastMode;
        e = &openEditor();
        // Ticking the box loads the list window and puts it into windows.distribution, which is
        // why d is read after this line. The box does not show the window, hence the show() that
        // follows.
        e->DistribCheck->setChecked(true);
        d = windows.distribution;
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            QTest::qFail("the distribution window is not shown", __FILE__, __LINE__);
    }

    void click(const QString &name)
    {
        // The match is on the whole text, so a name that is the beginning of another one cannot
        // pick the wrong row.
        const QList<QListWidgetItem *> found = d->UserName->findItems(name, Qt::MatchExactly);
        // Leaves click() before front() is called on an empty result. The return ends this helper,
        // not the test function that called it.
        QCOMPARE(found.size(), 1);
        // visualItemRect() answers in viewport coordinates, and the viewport is also the widget
        // that receives the mouse events of a list, so the click is sent there and not to the list
        // itself.
        QTest::mouseClick(d->UserName->viewport(), Qt::LeftButton, {},
                          d->UserName->visualItemRect(found.front()).center());
    }
};

} // namespace

// Each test builds its own fixture on the stack, so settings, users and windows do not carry over
// from one test or data row to the next.
class TestDistribution : public QObject
{
    Q_OBJECT

private slots:
    // Several tests hide or close the last visible window; with Qt's default that could ask the
    // application to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void loadedWindow()
    {
        ListFixture f;
        Distribution &d = *f.d;
        QCOMPARE(d.windowTitle(), QString("Verteiler Liste"));
        // The mask holds both bits, so the check passes when neither the minimize nor the maximize
        // button is asked for.
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
        // Sizes and places are written in twips, 1440 to the inch. At 96 dots per inch 15 twips
        // make a pixel, so 5805 by 4320 would be 387 by 288 pixels.
        QCOMPARE(d.size(), platform::twipsSize(5805, 4320));
        // Equal limits are what makes the window impossible to resize.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        // The QRect serves as a holder for x, y, width and height in twips; it is turned into
        // pixels in the loop below. The two lists share their top and size, and the three buttons
        // share one row.
        const QList<std::pair<QWidget *, QRect>> places{
            {d.Label2, {240, 240, 2412, 252}},       {d.Label1, {3000, 240, 2412, 252}},
            {d.UserName, {240, 540, 2532, 2616}},    {d.DistribList, {3000, 540, 2532, 2616}},
            {d.ClearButton, {240, 3720, 1692, 372}}, {d.CancelButton, {2040, 3720, 1692, 372}},
            {d.DoneButton, {3840, 3720, 1692, 372}},
        };
        for (const auto &[w, r] : places)
            QCOMPARE(w->geometry(), platform::twipsRect(r.x(), r.y(), r.width(), r.height()));
        QCOMPARE(d.Label2->text(), QStringLiteral("Empfänger:"));
        QCOMPARE(d.Label1->text(), QString("Verteiler:"));
        QCOMPARE(d.ClearButton->text(), QStringLiteral("Lösche Verteiler"));
        QCOMPARE(d.CancelButton->text(), QString("Abbrechen"));
        QCOMPARE(d.DoneButton->text(), QString("OK"));
        // With an empty list there is nothing to clear and nothing to confirm; choosing() follows
        // both buttons as names are added.
        QVERIFY(!d.ClearButton->isEnabled());
        QVERIFY(!d.DoneButton->isEnabled());
        // The colours from here to the lists are those of row 0 in loadColours_data(), so a change
        // to that scheme has to be made in both places.
        QCOMPARE(colourOf(&d, QPalette::Window), QColor(192, 192, 192));
        QCOMPARE(colourOf(d.UserName, QPalette::Base), QColor(0, 255, 255));
        QCOMPARE(colourOf(d.UserName, QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(colourOf(d.DistribList, QPalette::Base), QColor(128, 128, 128));
        QCOMPARE(colourOf(d.DistribList, QPalette::Text), QColor(0, 255, 255));
        for (QListWidget *l : {d.UserName, d.DistribList}) {
            QCOMPARE(WindowsFontName(l), QString("Courier New"));
            QCOMPARE(l->font().pointSizeF(), 9.0);
            QVERIFY(l->font().bold());
            QCOMPARE(l->frameShape(), QFrame::NoFrame);
        }
        // Focus order: DistribList, UserName, DoneButton, CancelButton, ClearButton.
        QList<QWidget *> order{d.DistribList};
        // The focus chain is a ring that also runs through widgets Tab does not stop at, such as
        // labels. The walk ends back at its start or as soon as five stops are found.
        for (QWidget *w = d.DistribList->nextInFocusChain(); w != d.DistribList && order.size() < 5;
             w = w->nextInFocusChain()) {
            // The policy is asked, not whether the widget is enabled, so DoneButton and
            // ClearButton count here although both are still disabled.
            if (w->focusPolicy() & Qt::TabFocus)
                order << w;
        }
        QCOMPARE(order, QList<QWidget *>({d.DistribList, d.UserName, d.DoneButton, d.CancelButton, d.ClearButton}));
        // Centred on the screen at load, with its frame (the offscreen
        // platform's is 2 pixels all round).
        const QRect outer = d.frameGeometry();
        // Without a frame the two rectangles would be equal, and the check below could not tell
        // centring the whole window from centring its inside.
        QVERIFY(outer != d.geometry());
        const QPoint off = outer.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // One pixel is allowed because QRect::center() rounds to whole pixels, so an even and an
        // odd size cannot share an exact centre. The message prints both offsets.
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    }

    // Every registered user but the current one, sorted, as the address book
    // lists them (the book still holds John's own line here).
    void usersOffered()
    {
        ListFixture f;
        // Makes sure first that the address book does hold John's line; his absence from the list
        // below then comes from leaving out the current user, not from missing data.
        QVERIFY(f.book->UserName->findItems("Miller, John", Qt::MatchStartsWith).size() == 1);
        QCOMPARE(namesOf(f.d->UserName),
                 QStringList({"Adams, Al", QStringLiteral("Müller, Mary"), "Schmidt, Anna", "Zander, Zoe"}));
        QVERIFY(namesOf(f.d->DistribList).isEmpty());
    }

    // A registered name longer than the name column is offered cut to it;
    // the current user's own line is left out all the same.
    void longNames()
    {
        EditorFixture f;
        // The two names agree in their first 22 characters, "Abercrombie-Fitzgerald", which is all
        // that the list shows of either. Comparing the cut text alone could not tell the current
        // user from his namesake.
        f.po.addUser("LONG", "Abercrombie-Fitzgerald, Maximilian");
        f.po.addUser("LANG", "Abercrombie-Fitzgerald, Marie-Luise");
        // The id is in small letters while the user is registered as LONG; the check of
        // CurrentUserName below shows that the two are still matched.
        f.s().CurrentUserId = "long";
        // The users were added after the fixture was built, so the registry is scanned again, then
        // the address book is filled from it, and then the editor is opened. The callback ignores
        // its two strings.
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), [](const QString &, const QString &) {});
        f.book->FillFromRegistry();
        QCOMPARE(f.s().CurrentUserName, QString("Abercrombie-Fitzgerald, Maximilian"));
        Editor &e = f.openEditor();
        e.DistribCheck->setChecked(true);
        const QStringList names = namesOf(f.windows.distribution->UserName);
        // Two would mean that the current user is offered to himself, none that Marie-Luise was
        // dropped along with him.
        QCOMPARE(names.count("Abercrombie-Fitzgerald"), 1); // Marie-Luise's line
        // John is no longer the current user here, so his line has to be offered like the others.
        QVERIFY(names.contains("Miller, John"));
    }

    // Names as German readers file them (umlauts with their base letters),
    // in the user list and in the list that the message goes out in.
    void germanOrder()
    {
        EditorFixture f;
        // By plain character codes these names would sort differently: Ä and Ö come after Z, and
        // the ü of Müller comes after the z of Mzyk. The expected order puts Müller before Mzyk
        // and Ärger right after Adams.
        f.po.addUser("OE", QStringLiteral("Özdemir, Oya"));
        f.po.addUser("AE", QStringLiteral("Ärger, Anna"));
        f.po.addUser("MZ", "Mzyk, Max");
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), [](const QString &, const QString &) {});
        f.book->FillFromRegistry();
        f.openEditor().DistribCheck->setChecked(true);
        Distribution &d = *f.windows.distribution;
        const QStringList sorted{"Adams, Al",  QStringLiteral("Ärger, Anna"),  QStringLiteral("Müller, Mary"),
                                 "Mzyk, Max",  QStringLiteral("Özdemir, Oya"), "Schmidt, Anna",
                                 "Zander, Zoe"};
        QCOMPARE(namesOf(d.UserName), sorted);
        // This test does not use ListFixture, so it shows the window itself; the clicks below need
        // rows that are laid out.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // All seven names are clicked once each in a mixed order, starting with the last one, so
        // the sorted result cannot come from the order of the clicks.
        for (const QString &name :
             {sorted.at(6), sorted.at(4), sorted.at(3), sorted.at(1), sorted.at(5), sorted.at(0), sorted.at(2)}) {
            const QList<QListWidgetItem *> found = d.UserName->findItems(name, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            QTest::mouseClick(d.UserName->viewport(), Qt::LeftButton, {},
                              d.UserName->visualItemRect(found.front()).center());
        }
        // The same sorted list is expected here as for the offered users, so both lists have to
        // sort by the same rule.
        QCOMPARE(d.Entries(), sorted);
    }

    void choosing_data()
    {
        // Each row gives the names clicked in order, the list expected afterwards, and whether
        // ClearButton and DoneButton are then enabled.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("done");
        QTest::newRow("none") << QStringList{} << QStringList{} << false << false;
        QTest::newRow("one name: OK stays off")
            << QStringList{"Zander, Zoe"} << QStringList{"Zander, Zoe"} << true << false;
        // Two clicks but one entry: a repeated name is not added again, and it does not count
        // towards the two names that OK needs.
        QTest::newRow("the same name twice")
            << QStringList{"Zander, Zoe", "Zander, Zoe"} << QStringList{"Zander, Zoe"} << true << false;
        QTest::newRow("a second name: OK")
            << QStringList{"Zander, Zoe", "Adams, Al"} << QStringList{"Adams, Al", "Zander, Zoe"} << true << true;
        // Five clicks give four entries, as Schmidt is clicked twice. Müller has to stand between
        // Adams and Schmidt.
        QTest::newRow("sorted, umlaut and all")
            << QStringList{"Zander, Zoe", "Schmidt, Anna", QStringLiteral("Müller, Mary"), "Adams, Al", "Schmidt, Anna"}
            << QStringList{"Adams, Al", QStringLiteral("Müller, Mary"), "Schmidt, Anna", "Zander, Zoe"} << true << true;
    }

    void choosing()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, list);
        QFETCH(bool, clear);
        QFETCH(bool, done);
        ListFixture f;
        for (const QString &name : clicks)
            f.click(name);
        // The names the window hands out and the names it displays are compared separately, so the
        // two cannot drift apart unnoticed.
        QCOMPARE(f.d->Entries(), list);
        QCOMPARE(namesOf(f.d->DistribList), list);
        QCOMPARE(f.d->ClearButton->isEnabled(), clear);
        QCOMPARE(f.d->DoneButton->isEnabled(), done);
    }

    // Moving through the user list with the keyboard chooses as clicks do.
    void choosingByKeyboard()
    {
        ListFixture f;
        // Key presses follow the keyboard focus, which needs an active window, so activation is
        // awaited before the focus is set.
        f.d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.d));
        f.d->UserName->setFocus();
        QVERIFY(f.d->Entries().isEmpty()); // taking the focus chooses nothing
        QTest::keyClick(f.d->UserName, Qt::Key_Down);
        QTest::keyClick(f.d->UserName, Qt::Key_Down);
        // The first Down already reaches Müller, the second row: the focus had put the list on
        // Adams, the first row, without choosing it. Two steps therefore choose rows two and
        // three.
        QCOMPARE(f.d->Entries(), QStringList({QStringLiteral("Müller, Mary"), "Schmidt, Anna"}));
        QVERIFY(f.d->DoneButton->isEnabled());
    }

    // Clearing empties the list; the name still highlighted can be chosen
    // again with a click.
    void clearing()
    {
        ListFixture f;
        f.click("Zander, Zoe");
        f.click("Adams, Al");
        QTest::mouseClick(f.d->ClearButton, Qt::LeftButton);
        QVERIFY(f.d->Entries().isEmpty());
        QVERIFY(!f.d->ClearButton->isEnabled());
        QVERIFY(!f.d->DoneButton->isEnabled());
        // Adams is still the highlighted row, so this click does not change the current row. A
        // choice tied to row changes alone would miss it.
        f.click("Adams, Al");
        QCOMPARE(f.d->Entries(), QStringList{"Adams, Al"});
        QVERIFY(f.d->ClearButton->isEnabled());
    }

    void confirming()
    {
        ListFixture f;
        f.e->activateWindow();
        f.click("Zander, Zoe");
        f.click("Adams, Al");
        QTest::mouseClick(f.d->DoneButton, Qt::LeftButton);
        QVERIFY(!f.d->isVisible());
        QCOMPARE(f.windows.distribution, f.d); // hidden, not unloaded
        // The recipient field gets the fixed word and not the names; those stay in the hidden
        // window, which is why confirming must not unload it.
        QCOMPARE(f.e->MsgTo->text(), QString("Verteiler"));
        // Asked of the editor window and not of the application, this names the field that has the
        // focus within the editor, whichever window is active.
        QCOMPARE(f.e->focusWidget(), static_cast<QWidget *>(f.e->MsgSubj));
        QVERIFY(f.s().DistributionMode);
    }

    // OK with fewer than two names (only reachable by the program, as the
    // button is off then) keeps the window open with a message.
    void confirmingTooFew()
    {
        ListFixture f;
        f.click("Zander, Zoe");
        f.po.dialogs().expectMessage("Keine Verteiler Liste vorhanden!");
        // The slot is called directly because a disabled button takes no click; one name is chosen
        // at this point and two are needed.
        f.d->DoneButtonClick();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
        QVERIFY(f.d->isVisible());
        // The refused OK must not have written "Verteiler" into the editor, as no list was
        // accepted.
        QVERIFY(f.e->MsgTo->text().isEmpty());
    }

    void cancelling_data()
    {
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Abbrechen") << false << false;
        QTest::newRow("Abbrechen, fast mode") << true << false;
        QTest::newRow("Esc") << false << true;
    }

    void cancelling()
    {
        QFETCH(bool, fastMode);
        QFETCH(bool, escape);
        ListFixture f(fastMode);
        // The attach box and the recipient text are set so that the cancel has something to undo
        // in the editor besides the distribution box.
        f.e->AttachCheck->setChecked(true);
        f.e->MsgTo->setText("Verteiler");
        f.click("Zander, Zoe");
        f.click("Adams, Al");
        // The QPointer turns null when the window is destroyed, which tells unloading from mere
        // hiding further down.
        QPointer<Distribution> window(f.d);
        if (escape)
            QTest::keyClick(f.d, Qt::Key_Escape);
        else
            QTest::mouseClick(f.d->CancelButton, Qt::LeftButton);
        // The checks that read f.d have to stand before settle(): without fast mode the window
        // object is gone after it.
        QVERIFY(!f.d->isVisible());
        QVERIFY(f.d->Entries().isEmpty());
        QVERIFY(!f.d->DoneButton->isEnabled());
        QVERIFY(!f.s().DistributionMode);
        QVERIFY(!f.s().AttachMode);
        QVERIFY(!f.e->DistribCheck->isChecked());
        QVERIFY(!f.e->AttachCheck->isChecked());
        QVERIFY(f.e->MsgTo->text().isEmpty());
        QCOMPARE(f.e->RecipientButton->text(), QStringLiteral("Empfänger"));
        // Cancelling leads to the message text, whereas confirming leads to the subject.
        QCOMPARE(f.e->focusWidget(), static_cast<QWidget *>(f.e->MsgText));
        f.settle();
        QCOMPARE(window.isNull(), !fastMode);
        // Holds for both modes: the shared pointer is null once the window is unloaded, and still
        // names the same window when fast mode keeps it.
        QCOMPARE(f.windows.distribution, window.data());
    }

    // Each loading builds the user list anew; with fast mode the loaded
    // window keeps its list until it is cleared or cancelled.
    void reloadAfterUnload()
    {
        ListFixture f;
        f.click("Zander, Zoe");
        UnloadDistribution(f.s());
        f.settle();
        // From here on the returned reference is used and no longer f.d, which belonged to the
        // unloaded window. The four offered names must be there once, not added to an older list.
        Distribution &again = LoadDistribution(f.s());
        QVERIFY(again.Entries().isEmpty());
        QCOMPARE(again.UserName->count(), 4);
        QVERIFY(!again.ClearButton->isEnabled());
    }

    void loadColours_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("labels");
        QTest::addColumn<QColor>("userBackground");
        QTest::addColumn<QColor>("userText");
        QTest::addColumn<QColor>("listBackground");
        QTest::addColumn<QColor>("listText");
        const QColor grey(192, 192, 192), black(0, 0, 0), white(255, 255, 255), cyan(0, 255, 255),
            darkGrey(128, 128, 128);
        QTest::newRow("0") << 0 << grey << black << cyan << black << darkGrey << cyan;
        // In scheme 1 the distribution list is the reverse of the user list, white on black beside
        // black on white.
        QTest::newRow("1") << 1 << white << black << white << black << black << white;
        QTest::newRow("2") << 2 << QColor(128, 0, 0) << black << QColor(255, 0, 0) << black << darkGrey
                           << QColor(255, 0, 0);
        QTest::newRow("3") << 3 << QColor(0, 128, 0) << black << QColor(0, 255, 0) << black << darkGrey
                           << QColor(0, 255, 0);
        // Scheme 4 is the one row with white labels and white text in the user list; the other
        // schemes use black for both.
        QTest::newRow("4") << 4 << QColor(0, 0, 128) << white << QColor(0, 0, 255) << white << darkGrey
                           << QColor(0, 0, 255);
    }

    // The window's own table, when it is loaded.
    void loadColours()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(QColor, labels);
        QFETCH(QColor, userBackground);
        QFETCH(QColor, userText);
        QFETCH(QColor, listBackground);
        QFETCH(QColor, listText);
        EditorFixture f;
        // The scheme has to be set before the loading, as that is when the window takes its
        // colours.
        f.s().ColorScheme = scheme;
        Distribution &d = LoadDistribution(f.s());
        QCOMPARE(colourOf(&d, QPalette::Window), window);
        QCOMPARE(colourOf(d.Label1, QPalette::WindowText), labels);
        QCOMPARE(colourOf(d.Label2, QPalette::WindowText), labels);
        QCOMPARE(colourOf(d.UserName, QPalette::Base), userBackground);
        QCOMPARE(colourOf(d.UserName, QPalette::Text), userText);
        QCOMPARE(colourOf(d.DistribList, QPalette::Base), listBackground);
        QCOMPARE(colourOf(d.DistribList, QPalette::Text), listText);
    }

    void editorColours_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("labels");
        QTest::addColumn<QColor>("userBackground");
        QTest::addColumn<QColor>("userText");
        QTest::addColumn<QColor>("listBackground");
        QTest::addColumn<QColor>("listText");
        const QColor black(0, 0, 0), white(255, 255, 255), darkGrey(128, 128, 128);
        // On top of the load colours: scheme 1 changes only the window and
        // labels, scheme 4 gives the list the light blue of the other list.
        QTest::newRow("1") << 1 << white << black << white << black << black << white;
        QTest::newRow("2") << 2 << QColor(128, 0, 0) << black << QColor(255, 0, 0) << black << darkGrey
                           << QColor(255, 0, 0);
        // This is where the two tables differ: after loading, the list is blue on dark grey, and
        // the editor's table turns it into white on blue.
        QTest::newRow("4") << 4 << QColor(0, 0, 128) << white << QColor(0, 0, 255) << white << QColor(0, 0, 255)
                           << white;
    }

    // The editor's table, before its recipient button shows the window.
    void editorColours()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(QColor, labels);
        QFETCH(QColor, userBackground);
        QFETCH(QColor, userText);
        QFETCH(QColor, listBackground);
        QFETCH(QColor, listText);
        EditorFixture f;
        f.s().ColorScheme = scheme;
        Distribution &d = LoadDistribution(f.s());
        // Applied to a window that already has its load colours, so what this call leaves alone
        // keeps the value from loading, like both lists in scheme 1.
        d.ApplyEditorColorScheme();
        QCOMPARE(colourOf(&d, QPalette::Window), window);
        QCOMPARE(colourOf(d.Label1, QPalette::WindowText), labels);
        QCOMPARE(colourOf(d.UserName, QPalette::Base), userBackground);
        QCOMPARE(colourOf(d.UserName, QPalette::Text), userText);
        QCOMPARE(colourOf(d.DistribList, QPalette::Base), listBackground);
        QCOMPARE(colourOf(d.DistribList, QPalette::Text), listText);
    }

    void monitor8514()
    {
        EditorFixture f;
        // With this option both lists lose the bold type that loadedWindow() expects, but keep
        // their font family.
        f.s().Monitor8514Option = true;
        Distribution &d = LoadDistribution(f.s());
        QVERIFY(!d.UserName->font().bold());
        QVERIFY(!d.DistribList->font().bold());
        QCOMPARE(WindowsFontName(d.UserName), QString("Courier New"));
    }

    void framesArePainted()
    {
        ListFixture f;
        const QImage image = f.d->grab().toImage();
        // Takes twips from the window's top left corner and returns the painted colour there, so
        // the points below can be compared with the layout table.
        const auto at = [&](int x, int y) {
            return image.pixelColor(platform::twipsToPixelsX(x), platform::twipsToPixelsY(y));
        };
        const QColor white(255, 255, 255), black(0, 0, 0);
        // The group round labels and lists, raised.
        QCOMPARE(at(3000, 120), white);
        QCOMPARE(at(120, 2000), white);
        QCOMPARE(at(5652, 2000), black);
        QCOMPARE(at(3000, 3276), black);
        // The button row, raised.
        QCOMPARE(at(3000, 3600), white);
        QCOMPARE(at(3000, 4212), black);
        // The sunken borders of both lists.
        QCOMPARE(at(1000, 522), black);
        QCOMPARE(at(4000, 522), black);
        QCOMPARE(at(2776, 2000), white);
        QCOMPARE(at(1000, 3154), white);
    }
};

// The macro creates the application and runs the private slots; a slot that has a partner ending
// in _data is run once for each row of it.
QTEST_MAIN(TestDistribution)
#include "tst_distribution.moc"
