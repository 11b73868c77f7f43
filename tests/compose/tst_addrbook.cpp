// SPDX-License-Identifier: MIT
// The address book: its list is the registry as start-up loads it, picking
// and cancelling leave their results in the session, the log-in dialog and
// the start-up preparation, and its colour table.
#include "compose/AddrBook.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "session/Session.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace parcelo;

namespace {

// A post office with users whose registry files sort otherwise than their
// names, loaded as start-up loads it.
struct Fixture
{
    // Members are destroyed in reverse order of declaration, so the book goes before the window
    // set and before the post office that owns the session it was built on. Keep this order.
    test::TestPostOffice po;
    WindowSet windows;
    std::unique_ptr<AddrBook> book;

    // Repeats the order of start-up: the session gets its window set and current user, the book is
    // built on it, the registry is scanned, and only then is the list filled.
    Fixture()
    {
        po.addUser(QStringLiteral("AAA"), QStringLiteral("Zander, Zoe"));
        po.addUser(QStringLiteral("JOHN"), QStringLiteral("Miller, John"));
        po.addUser(QStringLiteral("mm"), QStringLiteral("Mueller"));
        // 34 characters, longer than the 22 columns a registry line gives to the name, so this
        // user covers the cut; "Mueller" covers the padding.
        po.addUser(QStringLiteral("LONG"), QStringLiteral("Abercrombie-Fitzgerald, Maximilian"));
        po.addUser(QStringLiteral("ZZZ"), QStringLiteral("Adams, Al"));
        Session &s = po.session();
        s.windows = &windows;
        s.CurrentUserId = QStringLiteral("JOHN");
        book = std::make_unique<AddrBook>(s);
        windows.addrBook = book.get();
        // QFAIL in the callback records the failure but returns from the lambda only, so the scan
        // and the rest of the constructor still run after an error.
        store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &file, const QString &error) {
            QFAIL(qPrintable(file + QStringLiteral(": ") + error));
        });
        // The list takes its lines from the session's registry, so this must follow the scan.
        book->FillFromRegistry();
    }
    Session &s() { return po.session(); }

    // The texts of the list from top to bottom, in a form that compares directly with
    // Session::Registry.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < book->UserName->count(); ++i)
            out << book->UserName->item(i)->text();
        return out;
    }
    // Finds a row by the id at the end of its line, matching case exactly. Without a match it
    // gives -1, for which QListWidget::item() returns null; pick() checks for that before it
    // clicks.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < book->UserName->count(); ++i)
            if (store::RegistryLineId(book->UserName->item(i)->text()) == id)
                return i;
        return -1;
    }
};

// Reads the colour from the widget's palette, not from painted pixels, so the window need not be
// shown.
QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// The ways a user can end the dialog. A data row carries the value as an int, and pick() casts it
// back.
enum class Pick { OkButton, DoubleClick, EnterKey, CancelButton, EscapeKey };

} // namespace

// Each test builds its own post office and address book, so no choice, colour or removed entry
// carries over to the next test or data row. Qt Test pairs a slot with the rows of the slot of the
// same name plus "_data".
class TestAddrBook : public QObject
{
    Q_OBJECT

private slots:
    // Checks the book as its constructor leaves it: it is never shown here, so position, size and
    // colours must be set by then.
    void loadedWindow()
    {
        Fixture f;
        AddrBook &b = *f.book;
        QCOMPARE(b.windowTitle(), QStringLiteral("Empfänger"));
        QVERIFY(!(b.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!(b.windowFlags() & Qt::WindowSystemMenuHint));
        // The expected sizes pass through the same twips conversion as the window, so the test
        // holds at other screen resolutions. At 96 dpi a pixel is 15 twips, which makes this 210
        // by 289 pixels.
        QCOMPARE(b.size(), platform::twipsSize(3150, 4335));
        QCOMPARE(b.Label1->text(), QStringLiteral("Emailbenutzer:"));
        QCOMPARE(b.ID_OK->text(), QStringLiteral("&OK"));
        QCOMPARE(b.ID_CANCEL->text(), QStringLiteral("&Abbrechen"));
        QVERIFY(b.ID_OK->isDefault());
        // OK is the default button yet disabled, so Enter confirms nothing while no line is
        // chosen.
        QVERIFY(!b.ID_OK->isEnabled());
        QCOMPARE(b.UserName->geometry(), platform::twipsRect(240, 540, 2652, 2616));
        QCOMPARE(b.ID_CANCEL->geometry(), platform::twipsRect(1800, 3720, 1092, 372));
        // A fixed-width font keeps the ids in one column, since the names are padded with blanks.
        QCOMPARE(WindowsFontName(b.UserName), QStringLiteral("Courier New"));
        QVERIFY(b.UserName->font().bold());
        QCOMPARE(b.UserName->font().pointSizeF(), 9.0);
        QCOMPARE(colourOf(b.UserName, QPalette::Base), QColor(0, 255, 255));
        QCOMPARE(colourOf(b.UserName, QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(colourOf(&b, QPalette::Window), QColor(192, 192, 192));
        // Focus order: ID_CANCEL, ID_OK, UserName.
        QCOMPARE(b.ID_CANCEL->nextInFocusChain(), static_cast<QWidget *>(b.ID_OK));
        QCOMPARE(b.ID_OK->nextInFocusChain(), static_cast<QWidget *>(b.UserName));
        // Centred on the screen at load.
        const QPoint centre = CenteredPositionTwips(QSize(3150, 4335), platform::screenSizeTwips());
        QCOMPARE(b.pos(), QPoint(platform::twipsToPixelsX(centre.x()), platform::twipsToPixelsY(centre.y())));
    }

    // A registry line is the name cut or padded to 22 columns, followed by the id: "Adams, Al" has
    // 9 characters and gets 13 blanks before "ZZZ", while the longest name fills the column and
    // its id follows without a gap.
    void listIsTheSortedRegistry()
    {
        Fixture f;
        const QStringList expected{
            QStringLiteral("Abercrombie-FitzgeraldLONG"), QStringLiteral("Adams, Al             ZZZ"),
            QStringLiteral("Miller, John          JOHN"), QStringLiteral("Mueller               mm"),
            QStringLiteral("Zander, Zoe           AAA"),
        };
        QCOMPARE(f.lines(), expected);
        // The list and the registry hold the same lines in the same order, so a row number means
        // the same entry in both.
        QCOMPARE(f.s().Registry, expected);
        QVERIFY(!f.book->UserName->selectionModel()->hasSelection());
        QVERIFY(!f.book->ID_OK->isEnabled());
    }

    // Names as German readers file them: umlauts with their base letters, ß
    // as ss, whatever the order of the files.
    void germanOrder()
    {
        test::TestPostOffice po;
        // A comparison by character code would fail here: Ä and Ö come after Z, and ü after z,
        // which would put Müller behind Mzyk. With ß read as ss, Straub comes first, then Strauß,
        // Sabine before Strauss, Stefan, decided by the first names.
        const QList<QPair<QString, QString>> users{{"Z", "Zander, Zoe"},
                                                   {"AE", QStringLiteral("Ärger, Anna")},
                                                   {"MZ", "Mzyk, Max"},
                                                   {"MU", QStringLiteral("Müller, Mia")},
                                                   {"OE", QStringLiteral("Özdemir, Oya")},
                                                   {"PA", "Pabst, Paul"},
                                                   {"SS", QStringLiteral("Strauß, Sabine")},
                                                   {"ST", "Strauss, Stefan"},
                                                   {"SB", "Straub, Sven"}};
        for (const auto &[id, name] : users)
            po.addUser(id, name);
        AddrBook book(po.session());
        store::ScanRegistry(
            po.session(), store::EnterPostOffice(po.session()),
            [](const QString &file, const QString &error) { QFAIL(qPrintable(file + QStringLiteral(": ") + error)); });
        book.FillFromRegistry();
        QStringList names;
        for (int i = 0; i < book.UserName->count(); ++i)
            names << store::RegistryLineName(book.UserName->item(i)->text());
        QCOMPARE(names, QStringList({QStringLiteral("Ärger, Anna"), QStringLiteral("Müller, Mia"), "Mzyk, Max",
                                     QStringLiteral("Özdemir, Oya"), "Pabst, Paul", "Straub, Sven",
                                     QStringLiteral("Strauß, Sabine"), "Strauss, Stefan", "Zander, Zoe"}));
    }

    void selectingEnablesOk()
    {
        Fixture f;
        f.book->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.book.get()));
        QListWidget *list = f.book->UserName;
        // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
        // coordinates. Row 1 is "Adams, Al".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(f.book->ID_OK->isEnabled());

        // After start-up the last choice stays highlighted with OK disabled;
        // clicking that same line enables OK again.
        f.po.env().set(QStringLiteral("EMAS"), QStringLiteral("YES"));
        // With EMAS set to YES the user's own entry stays, so no row moves and row 1 is still the
        // line clicked before.
        PrepareAddressBook(f.s());
        QVERIFY(!f.book->ID_OK->isEnabled());
        QVERIFY(list->item(1)->isSelected());
        // Qt signals no change of selection when the selected line is clicked again, so OK must
        // react to the click itself and not only to such a change.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(f.book->ID_OK->isEnabled());
    }

    // Each row gives the way to end the dialog, the id of the line to click, and the name and id
    // the session must hold afterwards. The cancelling rows expect both empty although a line was
    // clicked.
    void pick_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pickedId");
        QTest::newRow("OK button") << int(Pick::OkButton) << "ZZZ"
                                   << "Adams, Al"
                                   << "ZZZ";
        QTest::newRow("double click") << int(Pick::DoubleClick) << "AAA"
                                      << "Zander, Zoe"
                                      << "AAA";
        QTest::newRow("Enter presses OK") << int(Pick::EnterKey) << "JOHN"
                                          << "Miller, John"
                                          << "JOHN";
        // The 15 blanks that pad "Mueller" to 22 columns must not end up in the picked name, and
        // the lower-case id must come back unchanged.
        QTest::newRow("name padded to column 22") << int(Pick::OkButton) << "mm"
                                                  << "Mueller"
                                                  << "mm";
        // The name is taken from the line and not from the user's file, so what lies beyond column
        // 22 is lost: ", Maximilian" is missing.
        QTest::newRow("name of 34 characters gives 22") << int(Pick::OkButton) << "LONG"
                                                        << "Abercrombie-Fitzgerald"
                                                        << "LONG";
        QTest::newRow("cancel button") << int(Pick::CancelButton) << "ZZZ"
                                       << ""
                                       << "";
        QTest::newRow("Esc cancels") << int(Pick::EscapeKey) << "ZZZ"
                                     << ""
                                     << "";
    }

    // RunLoginDialog() shows the book modally and the hook plays the user during that show; the
    // session is compared once the call has returned.
    void pick()
    {
        QFETCH(int, how);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, pickedId);
        Fixture f;
        // Left-over values from an earlier choice: without them the cancelling rows could not tell
        // a cleared result from one never written.
        f.s().PickedUserName = QStringLiteral("stale");
        f.s().PickedUserId = QStringLiteral("stale");
        AddrBook &b = *f.book;
        f.windows.modalHook = [&](QDialog &) {
            // The clicks below need the window really on screen, with its lines laid out.
            QVERIFY(QTest::qWaitForWindowExposed(&b));
            QListWidget *list = b.UserName;
            const QListWidgetItem *line = list->item(f.rowOf(id));
            QVERIFY(line);
            const QPoint at = list->visualItemRect(line).center();
            switch (Pick(how)) {
            case Pick::OkButton:
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseClick(b.ID_OK, Qt::LeftButton);
                break;
            case Pick::DoubleClick:
                // The plain click selects the line first, then the double click confirms it
                // without the OK button.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                break;
            case Pick::EnterKey:
                list->setFocus();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                // The key goes to the list, which has the focus, not to the button; it must still
                // act as OK.
                QTest::keyClick(list, Qt::Key_Return);
                break;
            case Pick::CancelButton:
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseClick(b.ID_CANCEL, Qt::LeftButton);
                break;
            case Pick::EscapeKey:
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::keyClick(&b, Qt::Key_Escape);
                break;
            }
            // Checked inside the hook, while the modal show is still running: it is the click or
            // key that hides the window, not the return of RunLoginDialog().
            QVERIFY2(!b.isVisible(), "OK and cancel hide the window");
        };
        RunLoginDialog(f.s());
        QCOMPARE(f.s().PickedUserName, name);
        QCOMPARE(f.s().PickedUserId, pickedId);
        // Hidden, never unloaded: the list and its selection stay.
        QCOMPARE(f.windows.addrBook, &b);
        QCOMPARE(b.UserName->count(), 5);
    }

    // The log-in borrows the address book under another caption. What holds only during the show
    // is copied in the hook and compared afterwards.
    void loginDialog()
    {
        Fixture f;
        Session &s = f.s();
        s.FrameHighlightColor = 0x000000;
        QString captionDuringShow;
        // Starts at a value that is neither the colour set above nor the expected white, so a hook
        // that never ran is noticed.
        quint32 highlightDuringShow = 1;
        int widthDuringShow = 0;
        f.windows.modalHook = [&](QDialog &d) {
            captionDuringShow = d.windowTitle();
            highlightDuringShow = s.FrameHighlightColor;
            widthDuringShow = d.width();
            // Calls the cancel handler directly, so this show needs no exposed window and no mouse
            // event.
            f.book->CancelClick();
        };
        RunLoginDialog(s);
        QCOMPARE(captionDuringShow, QStringLiteral("Parcelo Log-in"));
        QCOMPARE(highlightDuringShow, 0xFFFFFFu);
        // Fitted to the list's font before it was shown.
        QCOMPARE(widthDuringShow, platform::twipsToPixelsX(ControlRectTwips(f.book->UserName).width() + 630));
        // The caption of the log-in is taken back, since the same window serves as the address
        // book later.
        QCOMPARE(f.book->windowTitle(), QStringLiteral("Empfänger"));
        QVERIFY(s.PickedUserId.isEmpty());
    }

    // An empty "emas" leaves the variable unset. Only yes keeps the own entry, in either case of
    // letters; "no" counts as unset.
    void prepareAddressBook_data()
    {
        QTest::addColumn<QString>("emas");
        QTest::addColumn<QString>("currentName");
        QTest::addColumn<bool>("removed");
        QTest::newRow("no EMAS") << ""
                                 << "Miller, John" << true;
        QTest::newRow("EMAS=no") << "no"
                                 << "Miller, John" << true;
        QTest::newRow("EMAS=yes keeps it") << "yes"
                                           << "Miller, John" << false;
        QTest::newRow("EMAS=YES keeps it") << "YES"
                                           << "Miller, John" << false;
        // The own entry is the one of the user's id, however the name is written.
        QTest::newRow("known by the id") << ""
                                         << "miller, john" << true;
    }

    // Starts from the state a log-in leaves, with the own line selected and OK enabled, and checks
    // that registry and list change together.
    void prepareAddressBook()
    {
        QFETCH(QString, emas);
        QFETCH(QString, currentName);
        QFETCH(bool, removed);
        Fixture f;
        Session &s = f.s();
        if (!emas.isEmpty())
            f.po.env().set(QStringLiteral("EMAS"), emas);
        s.CurrentUserName = currentName;
        // After a log-in the list has a selection and OK is enabled.
        f.book->UserName->setCurrentRow(f.rowOf(QStringLiteral("JOHN")));
        QVERIFY(f.book->ID_OK->isEnabled());

        PrepareAddressBook(s);

        const QString own = QStringLiteral("Miller, John          JOHN");
        QCOMPARE(s.Registry.contains(own), !removed);
        QCOMPARE(f.lines().contains(own), !removed);
        // Registry and list must stay line for line the same after the removal, 4 of the 5 entries
        // being left.
        QCOMPARE(f.lines(), s.Registry);
        QCOMPARE(s.Registry.size(), removed ? 4 : 5);
        // OK was enabled before the call, so the preparation itself must have disabled it.
        QVERIFY(!f.book->ID_OK->isEnabled());
    }

    // A colleague registered under the same name keeps the entry: only the
    // user's own one leaves the list.
    void prepareAddressBookKeepsANamesake()
    {
        test::TestPostOffice po;
        WindowSet windows;
        po.addUser(QStringLiteral("JOHN"), QStringLiteral("Miller, John"));
        po.addUser(QStringLiteral("JMILLER"), QStringLiteral("Miller, John"));
        Session &s = po.session();
        s.windows = &windows;
        s.CurrentUserId = QStringLiteral("JOHN");
        AddrBook book(s);
        windows.addrBook = &book;
        store::ScanRegistry(s, store::EnterPostOffice(s), {});
        book.FillFromRegistry();
        // The two lines differ in the id alone, so a removal by name would take both or the wrong
        // one.
        QCOMPARE(s.Registry, QStringList({"Miller, John          JMILLER", "Miller, John          JOHN"}));

        PrepareAddressBook(s);

        QCOMPARE(s.Registry, QStringList{"Miller, John          JMILLER"});
        QCOMPARE(book.UserName->count(), 1);
        QCOMPARE(book.UserName->item(0)->text(), s.Registry.at(0));
        // The book is declared after the window set and destroyed before it, so the set gives up
        // its pointer first.
        windows.addrBook = nullptr;
    }

    // The preparation colours the book without the list background. Under scheme 1 this shows: the
    // window turns white while the list keeps the cyan it was loaded with.
    void prepareKeepsListBackgroundOfScheme1()
    {
        Fixture f;
        f.s().ColorScheme = 1;
        PrepareAddressBook(f.s());
        QCOMPARE(colourOf(f.book->UserName, QPalette::Base), QColor(0, 255, 255));
        QCOMPARE(colourOf(f.book.get(), QPalette::Window), QColor(255, 255, 255));
    }

    // The flag for the list background makes a difference in scheme 1 only: scheme 2 gives the
    // same red list with and without it. Scheme 4 is the one that turns the texts white.
    void colourScheme_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("withListBackground");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("listBackground");
        QTest::addColumn<QColor>("listText");
        QTest::addColumn<QColor>("labelText");
        const QColor grey(192, 192, 192), cyan(0, 255, 255), black(0, 0, 0), white(255, 255, 255);
        QTest::newRow("0 standard") << 0 << true << grey << cyan << black << black;
        QTest::newRow("1 black and white") << 1 << true << white << white << black << black;
        QTest::newRow("1 without list background") << 1 << false << white << cyan << black << black;
        QTest::newRow("2 reds") << 2 << true << QColor(128, 0, 0) << QColor(255, 0, 0) << black << black;
        QTest::newRow("2 reds, start-up") << 2 << false << QColor(128, 0, 0) << QColor(255, 0, 0) << black << black;
        QTest::newRow("3 greens") << 3 << true << QColor(0, 128, 0) << QColor(0, 255, 0) << black << black;
        QTest::newRow("4 blues") << 4 << true << QColor(0, 0, 128) << QColor(0, 0, 255) << white << white;
        // A scheme number outside the table leaves the colours of the freshly loaded window as
        // they are.
        QTest::newRow("9 applies nothing") << 9 << true << grey << cyan << black << black;
    }

    void colourScheme()
    {
        QFETCH(int, scheme);
        QFETCH(bool, withListBackground);
        QFETCH(QColor, window);
        QFETCH(QColor, listBackground);
        QFETCH(QColor, listText);
        QFETCH(QColor, labelText);
        // A fresh book for each row, so a colour the scheme does not set shows its value from
        // loading and not one from the row before.
        Fixture f;
        f.s().ColorScheme = scheme;
        f.book->ApplyColorScheme(withListBackground);
        QCOMPARE(colourOf(f.book.get(), QPalette::Window), window);
        QCOMPARE(colourOf(f.book->UserName, QPalette::Base), listBackground);
        QCOMPARE(colourOf(f.book->UserName, QPalette::Text), listText);
        QCOMPARE(colourOf(f.book->Label1, QPalette::WindowText), labelText);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAddrBook)
#include "tst_addrbook.moc"
