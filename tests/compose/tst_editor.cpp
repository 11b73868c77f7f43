// SPDX-License-Identifier: MIT
// The editor window: its layout, menus and colours as it is loaded, the date
// line, the remote-mail box by EMAW, the keys of its one-line fields, the rules
// of its check boxes (also when the program changes a box), the edit menu and
// its keystrokes, the fixed font, the view menu, the recipient button, its
// accelerators, closing and opening again with and without fast mode, the
// question before typed text is thrown away (also when the program ends with
// the editor and the reply window open), and the painted frames.
#include "EditorFixture.h"
#include "Typing.h"
#include "compose/Reply.h"

#include "dialogs/WindowHelpers.h"
#include "platform/GuiUnits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace parcelo;
using test::EditorFixture;
using test::MsgButtons;
using test::MsgIcon;
using test::MsgResult;
using test::typeText;

namespace {

// Gives the colour a widget is set to use, whether or not it has been painted. Where the painted
// result matters, colourSchemes() and framesArePainted() grab the widget and read pixels instead.
QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// Looks the control up by its object name at any depth below the window and returns null if there
// is none. The data tables name controls this way, so renaming one in the editor breaks their
// rows.
QWidget *child(QWidget *window, const QString &name)
{
    return window->findChild<QWidget *>(name);
}

// Copies of one QIcon share their cache key, while two icons loaded separately differ even if they
// look alike. This therefore asks whether an icon was taken from a given member, not whether it
// has the same picture.
bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.cacheKey() == b.cacheKey();
}

// Runs a named action of the check-box tables.
void act(Editor &e, const QString &step)
{
    // The box is chosen by the end of the step, so "click Attach" and "set Attach" reach the same
    // one. Steps without a box, such as "reset" or "type Hans", leave it null and do not use it.
    QCheckBox *box = step.endsWith(u"Distrib")  ? e.DistribCheck
                     : step.endsWith(u"Attach") ? e.AttachCheck
                     : step.endsWith(u"WAN")    ? e.WANCheck
                                                : nullptr;
    if (step.startsWith(u"click ")) {
        // The point near the left end, at half height, lies where a check box draws its square, so
        // the click counts whatever the length of the caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    } else if (step.startsWith(u"set ")) {
        box->setChecked(true); // the program's own change
    } else if (step.startsWith(u"clear ")) {
        box->setChecked(false);
    } else if (step == u"reset") {
        e.Reset();
    } else if (step.startsWith(u"type ")) {
        // Cuts off the five characters of "type ", so "type a@b" puts "a@b" into the field. The
        // text is set at once, not typed key by key.
        e.MsgTo->setText(step.mid(5));
    } else {
        // A misspelt step in a table fails the row instead of being passed over in silence.
        QTest::qFail(qPrintable(QStringLiteral("no such step: ") + step), __FILE__, __LINE__);
    }
}

} // namespace

// Makes the list of answers usable as a column type in endingWithTypedText_data(). The macro has
// to stand outside every namespace, so the type is written out in full.
Q_DECLARE_METATYPE(QList<parcelo::platform::MsgResult>)

class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    // endingWithTypedText() tells the end of the program by the value exec() returns. With Qt's
    // default, closing the last window could end the loop as well and blur that result.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // --- load ------------------------------------------------------------------------

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("text");
        // The text of this label is made when the editor opens, from the fixture's clock and
        // current user; dateLine() goes through its forms.
        QTest::newRow("Label1") << "Label1" << QRect(240, 240, 3732, 252) << "07/03/95, Von: John Miller";
        QTest::newRow("DistribCheck") << "DistribCheck" << QRect(5280, 360, 1572, 252) << "Zum Verteiler";
        QTest::newRow("Label3") << "Label3" << QRect(240, 600, 492, 252) << "An:";
        QTest::newRow("MsgTo") << "MsgTo" << QRect(840, 600, 3012, 252) << "";
        // The box is hidden without EMAW, but its place and caption are fixed all the same and can
        // be checked here.
        QTest::newRow("WANCheck") << "WANCheck" << QRect(3960, 600, 1092, 252) << "WAN";
        QTest::newRow("AttachCheck") << "AttachCheck" << QRect(5280, 660, 1572, 252) << "Verbinde Datei";
        QTest::newRow("KeepUpCheck") << "KeepUpCheck" << QRect(5280, 960, 2172, 252)
                                     << QStringLiteral("Editor geöffnet halten");
        QTest::newRow("Label4") << "Label4" << QRect(240, 1080, 480, 252) << "Betr.:";
        QTest::newRow("MsgSubj") << "MsgSubj" << QRect(840, 1080, 4212, 252) << "";
        // The right edge is 240 + 7212 = 7452, the same as that of KeepUpCheck (5280 + 2172) and
        // ExitButton (5160 + 2292). Moving one of them alone breaks the common edge.
        QTest::newRow("MsgText") << "MsgText" << QRect(240, 1500, 7212, 2952) << "";
        QTest::newRow("RecipientButton") << "RecipientButton" << QRect(240, 4860, 2292, 372)
                                         << QStringLiteral("Empfänger");
        QTest::newRow("SendButton") << "SendButton" << QRect(2640, 4860, 2412, 372) << "Senden";
        QTest::newRow("ExitButton") << "ExitButton" << QRect(5160, 4860, 2292, 372) << "Abbrechen";
    }

    // Every control where it belongs, with its design text, and still there
    // after the user has resized the window.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, text);
        EditorFixture f;
        Editor &e = f.openEditor();
        QWidget *w = child(&e, name);
        QVERIFY(w);
        const QRect expected = platform::twipsRect(twips.x(), twips.y(), twips.width(), twips.height());
        QCOMPARE(w->geometry(), expected);
        // The places in the table count from the corner of Surface. A control with another parent
        // could have the same numbers and still appear elsewhere.
        QCOMPARE(w->parentWidget(), static_cast<QWidget *>(e.Surface));
        QString shown;
        // Each kind of control keeps its text behind a different call. QAbstractButton covers push
        // buttons and check boxes together; a control of no listed kind would leave the text
        // empty.
        if (auto *l = qobject_cast<QLabel *>(w))
            shown = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            shown = b->text();
        else if (auto *t = qobject_cast<QLineEdit *>(w))
            shown = t->text();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            shown = p->toPlainText();
        QCOMPARE(shown, text);

        // First larger, then smaller than at the start: 150 wider, then 300 narrower, ends 150
        // below the loaded width. The controls must not move or stretch either way.
        e.resize(e.width() + 150, e.height() + 90);
        QCOMPARE(w->geometry(), expected);
        e.resize(e.width() - 300, e.height() - 200);
        QCOMPARE(w->geometry(), expected);
    }

    void loadedWindow()
    {
        EditorFixture f;
        Editor &e = f.openEditor();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCOMPARE(e.windowTitle(), QStringLiteral("Email Editor"));
        QVERIFY(e.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(e.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(e.minimumSize() != e.maximumSize()); // sizable
        QVERIFY(!e.windowIcon().isNull());
        // The editor needs an icon of its own, not one of the two that the main window holds for
        // mail and no mail.
        QVERIFY(!sameIcon(e.windowIcon(), f.mb->IsMail) && !sameIcon(e.windowIcon(), f.mb->NoMail));
        QCOMPARE(colourOf(e.Surface, QPalette::Window), QColor(192, 192, 192));
        // The element type is spelt out because the three fields are of different classes, from
        // which the compiler could not deduce a common one.
        for (QWidget *field : std::initializer_list<QWidget *>{e.MsgTo, e.MsgSubj, e.MsgText}) {
            QCOMPARE(colourOf(field, QPalette::Base), QColor(0, 255, 255));
            QCOMPARE(colourOf(field, QPalette::Text), QColor(0, 0, 0));
            QVERIFY(field->font().bold());
        }
        QVERIFY(!e.MsgTo->hasFrame());
        QVERIFY(!e.MsgSubj->hasFrame());
        QCOMPARE(e.MsgText->frameShape(), QFrame::NoFrame);
        // The scroll bar is there even for a short text. colourSchemes() depends on knowing this
        // when it picks the place to read a background from.
        QCOMPARE(e.MsgText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(e.Label3->alignment() & Qt::AlignRight);
        QVERIFY(e.Label4->alignment() & Qt::AlignRight);
        QVERIFY(e.Label1->testAttribute(Qt::WA_TranslucentBackground));
        for (QCheckBox *c : {e.DistribCheck, e.AttachCheck, e.KeepUpCheck, e.WANCheck}) {
            QVERIFY(!c->isChecked());
            QCOMPARE(colourOf(c, QPalette::Window), QColor(192, 192, 192));
            QCOMPARE(colourOf(c, QPalette::WindowText), QColor(0, 0, 0));
        }
        // isHidden() says that the box itself was hidden; isVisible() would also be false merely
        // because a window around it was not shown.
        QVERIFY(e.WANCheck->isHidden());
        QVERIFY(!f.s().DistributionMode);
        QVERIFY(!f.s().AttachMode);
        // Centred on the screen at load, with its frame (the offscreen
        // platform's is 2 pixels all round).
        const QRect outer = e.frameGeometry();
        // If the platform drew no frame, the centring check below would say nothing about whether
        // the frame was counted, so its presence is checked first.
        QVERIFY(outer != e.geometry());
        const QPoint off = outer.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // A pixel either way is allowed, since the centre of an even and of an odd length cannot
        // coincide in whole pixels.
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));
    }

    void menus_data()
    {
        // Each row gives the action's object name, its caption with the ampersand, its shortcut,
        // and the caption of the menu that holds it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("menu");
        QTest::newRow("ID_ADDRBOOK") << "ID_ADDRBOOK" << QStringLiteral("&Empfänger...")
                                     << QKeySequence(Qt::CTRL | Qt::Key_R) << "&Datei";
        QTest::newRow("ID_SEND") << "ID_SEND"
                                 << "&Senden" << QKeySequence(Qt::CTRL | Qt::Key_S) << "&Datei";
        // Ctrl+C belongs to leaving the editor here, not to copying; accelerators() checks that
        // this wins even in a field with a selection.
        QTest::newRow("ID_EXIT") << "ID_EXIT"
                                 << "&Abbrechen" << QKeySequence(Qt::CTRL | Qt::Key_C) << "&Datei";
        // The keys of the edit items are plain text inside the caption. The actions carry no
        // shortcut, so the key press itself is left to the field that has the focus.
        QTest::newRow("ID_CUT") << "ID_CUT"
                                << "&Ausschneiden   Umsch+Del" << QKeySequence() << QStringLiteral("&Ändern");
        QTest::newRow("ID_COPY") << "ID_COPY"
                                 << "&Kopieren             Strg+Ins" << QKeySequence() << QStringLiteral("&Ändern");
        QTest::newRow("ID_PASTE") << "ID_PASTE" << QStringLiteral("&Einfügen              Umsch+Ins") << QKeySequence()
                                  << QStringLiteral("&Ändern");
        QTest::newRow("ID_DEL") << "ID_DEL" << QStringLiteral("&Löschen               Del") << QKeySequence()
                                << QStringLiteral("&Ändern");
        QTest::newRow("ID_MAILBOX") << "ID_MAILBOX"
                                    << "&MailBox" << QKeySequence() << "Ansehen";
        QTest::newRow("ID_MAILFILES") << "ID_MAILFILES"
                                      << "Old Mail Messages" << QKeySequence() << "Ansehen";
        QTest::newRow("OptionsFixed") << "OptionsFixed" << QStringLiteral("&Feste Zeichengröße") << QKeySequence()
                                      << "&Optionen";
    }

    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, menu);
        EditorFixture f;
        Editor &e = f.openEditor();
        const QAction *a = e.findChild<QAction *>(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), shortcut);
        // The edit items are enabled too at this point, although nothing is selected: their state
        // is worked out when the menu is about to show, see editMenuEnabling().
        QVERIFY(a->isEnabled());
        QVERIFY(!a->isChecked());
        const QList<QAction *> bar = e.menuBar()->actions();
        // Finds the top-level entry whose menu directly holds the action. The test for m->menu()
        // skips entries of the bar that have no menu.
        const auto holder = std::find_if(
            bar.cbegin(), bar.cend(), [&](const QAction *m) { return m->menu() && m->menu()->actions().contains(a); });
        // Has to come before holder is dereferenced, as the search returns the end of the list
        // when no menu holds the action.
        QVERIFY(holder != bar.cend());
        QCOMPARE((*holder)->text(), menu);
    }

    void menuOrder()
    {
        EditorFixture f;
        Editor &e = f.openEditor();
        QStringList top;
        for (const QAction *m : e.menuBar()->actions())
            top << m->text();
        QCOMPARE(top, QStringList({"&Datei", QStringLiteral("&Ändern"), "Ansehen", "&Optionen"}));
        const QList<QAction *> file = e.ID_FILE->actions();
        // The separator is part of the list, so its place between sending and leaving is checked
        // along with the order of the commands.
        QCOMPARE(file, QList<QAction *>({e.ID_ADDRBOOK, e.ID_SEND, e.menuspace, e.ID_EXIT}));
        QVERIFY(e.menuspace->isSeparator());
        QCOMPARE(e.ID_EDIT->actions(), QList<QAction *>({e.ID_CUT, e.ID_COPY, e.ID_PASTE, e.ID_DEL}));
    }

    void emaw_data()
    {
        QTest::addColumn<QString>("emaw");
        QTest::addColumn<bool>("offered");
        // The comparison has to be exact: other letter cases and a trailing blank count as not set
        // to YES.
        QTest::newRow("YES") << "YES" << true;
        QTest::newRow("lower case") << "yes" << false;
        QTest::newRow("mixed case") << "Yes" << false;
        QTest::newRow("with a blank") << "YES " << false;
        QTest::newRow("unset") << "" << false;
    }

    // WANCheck is offered, and becomes a Tab stop, only with EMAW exactly YES.
    void emaw()
    {
        QFETCH(QString, emaw);
        QFETCH(bool, offered);
        EditorFixture f;
        // The variable is set before the editor opens, because that is when the box is offered or
        // not. For the empty row it is not set at all.
        if (!emaw.isEmpty())
            f.po.env().set("EMAW", emaw);
        Editor &e = f.openEditor();
        QCOMPARE(e.WANCheck->isVisible(), offered);
        // The flag is turned into a bool so that it can be compared with the column. A box that
        // was hidden but kept its Tab policy would fail here.
        QCOMPARE(bool(e.WANCheck->focusPolicy() & Qt::TabFocus), offered);
    }

    void tabOrder_data()
    {
        QTest::addColumn<bool>("wan");
        QTest::addColumn<QStringList>("order");
        // The list ends with the field it began with, which shows that the ring closes: no button
        // and no other check box lies in between.
        QTest::newRow("the three fields only") << false << QStringList{"MsgTo", "MsgSubj", "MsgText", "MsgTo"};
        QTest::newRow("and the remote box") << true << QStringList{"MsgTo", "MsgSubj", "MsgText", "WANCheck", "MsgTo"};
    }

    void tabOrder()
    {
        QFETCH(bool, wan);
        QFETCH(QStringList, order);
        EditorFixture f;
        if (wan)
            f.po.env().set("EMAW", "YES");
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.MsgTo->setFocus();
        // The start counts as the first entry, so the loop presses Tab one time less than the list
        // is long: three times for four names, four times for five.
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < order.size(); ++i) {
            // The key goes to whichever widget has the focus at that moment, so each press starts
            // from where the last one led.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
        QVERIFY(e.MsgText->toPlainText().isEmpty()); // Tab moved on, typed nothing
    }

    void dateLine_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("line");
        // The registered form "last, first" is turned round and the comma dropped. 7 March 1995
        // becomes 07/03/95: day, month and the last two digits of the year.
        QTest::newRow("comma and blank") << "Meier, Hans" << QDate(1995, 3, 7) << "07/03/95, Von: Hans Meier";
        QTest::newRow("comma without blank") << "Meier,Hans" << QDate(2026, 12, 31) << "31/12/26, Von: Hans Meier";
        // All blanks after the comma go, not just one, and the year 2000 is written as 00.
        QTest::newRow("several blanks") << "Meier,   Hans" << QDate(2000, 1, 2) << "02/01/00, Von: Hans Meier";
        // Without a comma there is nothing to turn round, and the name is used as it is.
        QTest::newRow("no comma") << "Hans" << QDate(1999, 11, 5) << "05/11/99, Von: Hans";
    }

    void dateLine()
    {
        QFETCH(QString, registered);
        QFETCH(QDate, today);
        QFETCH(QString, line);
        EditorFixture f;
        f.s().CurrentUserName = registered;
        // Name and clock are set before the opening, as the line is written then.
        f.po.clock().set(QDateTime(today, QTime(9, 0)));
        Editor &e = f.openEditor();
        QCOMPARE(e.Label1->text(), line);
    }

    // The date is the date of each opening, in fast mode too.
    void dateLineOfEachOpening()
    {
        EditorFixture f;
        f.s().FastMode = true;
        Editor &e = f.openEditor();
        QCOMPARE(e.Label1->text(), QString("07/03/95, Von: John Miller"));
        // Nothing was typed, so the editor closes without a question; in fast mode this hides it
        // and keeps it loaded.
        QTest::mouseClick(e.ExitButton, Qt::LeftButton);
        // One second past midnight is enough for a new date, which shows that the day is read
        // again and not taken over from the first opening.
        f.po.clock().set(QDateTime(QDate(1995, 3, 8), QTime(0, 0, 1)));
        // The same object comes back, so the new date below was written by the opening and not by
        // a fresh load of the window.
        QCOMPARE(&f.openEditor(), &e);
        QCOMPARE(e.Label1->text(), QString("08/03/95, Von: John Miller"));
    }

    void colourSchemes_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("checkBackground");
        QTest::addColumn<QColor>("checkText");
        QTest::addColumn<QColor>("labelText");
        QTest::addColumn<QColor>("fieldBackground");
        QTest::addColumn<QColor>("fieldText");
        const QColor grey(192, 192, 192), black(0, 0, 0), white(255, 255, 255), cyan(0, 255, 255);
        // In this and the other rows the check boxes have the background of the window, so they
        // must be coloured along with it; the fields have their own.
        QTest::newRow("0 standard") << 0 << grey << grey << black << black << cyan << black;
        QTest::newRow("1 black and white") << 1 << white << white << black << black << white << black;
        QTest::newRow("2 reds") << 2 << QColor(128, 0, 0) << QColor(128, 0, 0) << black << black << QColor(255, 0, 0)
                                << black;
        QTest::newRow("3 greens") << 3 << QColor(0, 128, 0) << QColor(0, 128, 0) << black << black << QColor(0, 255, 0)
                                  << black;
        // Scheme 4 is the one in which all text turns white: check boxes, labels and fields.
        QTest::newRow("4 blues") << 4 << QColor(0, 0, 128) << QColor(0, 0, 128) << white << white << QColor(0, 0, 255)
                                 << white;
    }

    void colourSchemes()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, window);
        QFETCH(QColor, checkBackground);
        QFETCH(QColor, checkText);
        QFETCH(QColor, labelText);
        QFETCH(QColor, fieldBackground);
        QFETCH(QColor, fieldText);
        EditorFixture f;
        f.s().ColorScheme = scheme;
        // EMAW is set so that the remote box is visible and its colours can be checked together
        // with those of the other three.
        f.po.env().set("EMAW", "YES");
        Editor &e = f.openEditor();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Backgrounds as they are painted, at a place no text reaches; text
        // colours as the widgets paint their text.
        const auto background = [](QWidget *w) {
            // Three pixels in from the bottom right corner. The widget is really painted for this,
            // so a palette that is set but not used for drawing is caught.
            return w->grab().toImage().pixelColor(w->width() - 3, w->height() - 3);
        };
        QCOMPARE(background(e.Surface), window);
        for (QCheckBox *c : {e.DistribCheck, e.AttachCheck, e.KeepUpCheck, e.WANCheck}) {
            QCOMPARE(background(c), checkBackground);
            // The role is asked of the widget because a widget may draw its text with a role other
            // than WindowText; comparing a fixed role could check a colour that is not used.
            QCOMPARE(colourOf(c, c->foregroundRole()), checkText);
        }
        for (QLabel *l : {e.Label1, e.Label3, e.Label4})
            QCOMPARE(colourOf(l, l->foregroundRole()), labelText);
        QCOMPARE(background(e.MsgTo), fieldBackground);
        QCOMPARE(background(e.MsgSubj), fieldBackground);
        // The viewport is grabbed and not the whole field, whose right edge is taken up by the
        // permanent scroll bar.
        QCOMPARE(background(e.MsgText->viewport()), fieldBackground);
        for (QWidget *t : std::initializer_list<QWidget *>{e.MsgTo, e.MsgSubj, e.MsgText})
            QCOMPARE(colourOf(t, QPalette::Text), fieldText);
    }

    void monitor8514()
    {
        EditorFixture f;
        f.s().Monitor8514Option = true;
        Editor &e = f.openEditor();
        // The option takes the bold type away from the three fields; the label and the button
        // checked below keep theirs.
        for (QWidget *field : std::initializer_list<QWidget *>{e.MsgTo, e.MsgSubj, e.MsgText})
            QVERIFY2(!field->font().bold(), qPrintable(field->objectName()));
        QVERIFY(e.Label1->font().bold());
        QVERIFY(e.SendButton->font().bold());
    }

    // --- keys in the one-line fields -----------------------------------------------------

    void oneLineKeys_data()
    {
        // In the typed column a line break stands for pressing Enter; the other characters are
        // sent as they are.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("Enter in MsgTo moves on") << "MsgTo"
                                                 << "Hans\n"
                                                 << "Hans"
                                                 << "MsgSubj";
        QTest::newRow("Enter in MsgSubj moves on") << "MsgSubj"
                                                   << "Gruss\n"
                                                   << "Gruss"
                                                   << "MsgText";
        // The exchange is made in the subject alone; the row after this one has the same character
        // stay in the recipient field.
        QTest::newRow("quote in MsgSubj becomes an apostrophe") << "MsgSubj"
                                                                << "Der \"Plan\""
                                                                << "Der 'Plan'"
                                                                << "MsgSubj";
        QTest::newRow("quote in MsgTo stays") << "MsgTo"
                                              << "\"Hans\""
                                              << "\"Hans\""
                                              << "MsgTo";
    }

    void oneLineKeys()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, focusAfter);
        EditorFixture f;
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // The cast is unchecked, so rows of this table may name the one-line fields MsgTo and
        // MsgSubj but not MsgText.
        auto *line = static_cast<QLineEdit *>(child(&e, field));
        line->setFocus();
        // The focus is asked for anew with each character, as it would be with a real keyboard:
        // after Enter, further keys would go to the next field.
        for (const QChar c : typed) {
            if (c == u'\n')
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
        QCOMPARE(line->text(), shown);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
        // Enter in the subject moves on to the message text; this checks that the line break
        // itself is not entered there.
        QVERIFY(e.MsgText->toPlainText().isEmpty());
    }

    // --- check boxes ----------------------------------------------------------------------------

    void checkBoxRules_data()
    {
        // Each row is a list of steps for act() and the full state expected after the last one. In
        // the steps, "click" is the user's mouse, "set" and "clear" are changes made by the
        // program.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("msgTo");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("ticked"); // D, A, W for the boxes ticked
        QTest::addColumn<bool>("enabled");   // DistribCheck, AttachCheck and RecipientButton
        QTest::addColumn<bool>("distribution");
        QTest::addColumn<bool>("attach");
        QTest::addColumn<bool>("listLoaded");

        // Ticking the box throws away a typed recipient, since the list takes its place, and the
        // button changes its caption to match.
        QTest::newRow("tick distribution") << QStringList{"type Hans", "click Distrib"} << ""
                                           << "Verteiler"
                                           << "D" << true << true << false << true;
        // Unticking empties the field and restores the button, but the list window stays loaded.
        QTest::newRow("untick distribution") << QStringList{"click Distrib", "type Verteiler", "click Distrib"} << ""
                                             << QStringLiteral("Empfänger") << "" << true << false << false << true;
        // A file can go to an ordinary recipient, so ticking attach leaves "Hans" in the field,
        // and no list window is loaded for it.
        QTest::newRow("tick attach") << QStringList{"type Hans", "click Attach"} << "Hans"
                                     << QStringLiteral("Empfänger") << "A" << true << false << true << false;
        QTest::newRow("untick attach") << QStringList{"click Attach", "click Attach"} << ""
                                       << QStringLiteral("Empfänger") << "" << true << false << false << false;
        // Remote mode excludes the others: both ticks go, "Verteiler" is emptied, and the two
        // boxes and the recipient button are disabled. The list window loaded by the first step
        // remains.
        QTest::newRow("tick WAN") << QStringList{"click Distrib", "click Attach", "type Verteiler", "click WAN"} << ""
                                  << QStringLiteral("Empfänger") << "W" << false << false << false << true;
        // Leaving remote mode enables the controls again but keeps the address that was typed; the
        // attach tick from the first step does not come back.
        QTest::newRow("untick WAN") << QStringList{"click Attach", "click WAN", "type a@b", "click WAN"} << "a@b"
                                    << QStringLiteral("Empfänger") << "" << true << false << false << false;
        // The user cannot click the disabled attach box in remote mode, but the program can tick
        // it. That ends remote mode: WAN is unticked and the controls are enabled again, with the
        // address kept.
        QTest::newRow("the program ticks attach in remote mode")
            << QStringList{"click WAN", "type a@b", "set Attach"} << "a@b" << QStringLiteral("Empfänger") << "A" << true
            << false << true << false;
        // The same result as for the click in the first row, so the rule has to hang on the change
        // of the box and not on the mouse click.
        QTest::newRow("the program ticks distribution") << QStringList{"type Hans", "set Distrib"} << ""
                                                        << "Verteiler"
                                                        << "D" << true << true << false << true;
        QTest::newRow("the program unticks distribution")
            << QStringList{"set Distrib", "type Verteiler", "clear Distrib"} << "" << QStringLiteral("Empfänger") << ""
            << true << false << false << true;
        // Three changes in a row without a click; the last one undoes the two before it, just as a
        // click on WAN does.
        QTest::newRow("the program ticks WAN") << QStringList{"set Distrib", "set Attach", "set WAN"} << ""
                                               << QStringLiteral("Empfänger") << "W" << false << false << false << true;
        // Taking the ticks away also has to clear both modes in the settings and restore the
        // button, not just change the look of the boxes.
        QTest::newRow("reset unticks through the rules")
            << QStringList{"click Distrib", "click Attach", "type Verteiler", "reset"} << ""
            << QStringLiteral("Empfänger") << "" << true << false << false << true;
        // The address is emptied, but WAN stays ticked and the controls it disables stay disabled,
        // so the next message starts in remote mode.
        QTest::newRow("reset keeps WAN") << QStringList{"click WAN", "type a@b", "reset"} << ""
                                         << QStringLiteral("Empfänger") << "W" << false << false << false << false;
    }

    void checkBoxRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, msgTo);
        QFETCH(QString, button);
        QFETCH(QString, ticked);
        QFETCH(bool, enabled);
        QFETCH(bool, distribution);
        QFETCH(bool, attach);
        QFETCH(bool, listLoaded);
        EditorFixture f;
        // Makes the remote box visible; without it the steps that click WAN would not reach a
        // usable box.
        f.po.env().set("EMAW", "YES");
        Editor &e = f.openEditor();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        for (const QString &step : steps)
            act(e, step);
        QCOMPARE(e.MsgTo->text(), msgTo);
        QCOMPARE(e.RecipientButton->text(), button);
        // The column is a set of letters: "W" means that WAN is ticked and that the other two must
        // not be.
        QCOMPARE(e.DistribCheck->isChecked(), ticked.contains(u'D'));
        QCOMPARE(e.AttachCheck->isChecked(), ticked.contains(u'A'));
        QCOMPARE(e.WANCheck->isChecked(), ticked.contains(u'W'));
        QCOMPARE(e.DistribCheck->isEnabled(), enabled);
        QCOMPARE(e.AttachCheck->isEnabled(), enabled);
        QCOMPARE(e.RecipientButton->isEnabled(), enabled);
        // The menu item has to follow the button; otherwise the address book could still be opened
        // through the menu or its shortcut in remote mode.
        QCOMPARE(e.ID_ADDRBOOK->isEnabled(), enabled);
        QCOMPARE(f.s().DistributionMode, distribution);
        QCOMPARE(f.s().AttachMode, attach);
        // Ticking "Zum Verteiler" loads the list window without showing it.
        QCOMPARE(f.windows.distribution != nullptr, listLoaded);
        // The window may be absent in rows that do not touch distribution, so the pointer is
        // checked before it is used.
        if (f.windows.distribution)
            QVERIFY(!f.windows.distribution->isVisible());
        // Loading the list window must not leave the waiting cursor behind.
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    // Ticking WAN puts the focus into the recipient field for the address.
    void wanFocusesRecipient()
    {
        EditorFixture f;
        f.po.env().set("EMAW", "YES");
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // The focus starts in the message text, so finding it in the recipient field afterwards is
        // the effect of ticking the box.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e.MsgText));
        e.WANCheck->setChecked(true);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e.MsgTo));
    }

    // In remote mode the address book is not offered: Ctrl+R does nothing,
    // and opens it again once the mode is left.
    void remoteModeOffersNoAddressBook()
    {
        EditorFixture f;
        f.po.env().set("EMAW", "YES");
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.WANCheck->setChecked(true);
        e.MsgTo->setText("h@x");
        QTest::keyClick(e.MsgTo, Qt::Key_R, Qt::ControlModifier);
        // No modal window was recorded, so the shortcut was dropped together with the disabled
        // menu item, and the typed address is untouched.
        QVERIFY(f.modalsShown.isEmpty());
        QCOMPARE(e.MsgTo->text(), QString("h@x"));
        e.WANCheck->setChecked(false);
        // The answer is arranged before the key press, because the address book is modal and has
        // to be closed while it is up.
        f.cancelAddressBook();
        QTest::keyClick(e.MsgTo, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(f.modalsShown, QStringList{"AddrBook"});
    }

    // --- edit menu ----------------------------------------------------------------------------------

    void editMenuEnabling_data()
    {
        // Cut, copy and delete depend on a selection in the message text alone, paste on a
        // clipboard that is not empty. The rows go through both conditions separately and
        // together.
        QTest::addColumn<bool>("textSelection");
        QTest::addColumn<bool>("subjectSelection");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("cutCopyDelete");
        QTest::addColumn<bool>("paste");
        QTest::newRow("nothing") << false << false << "" << false << false;
        QTest::newRow("clipboard only") << false << false << "x" << false << true;
        // The keystroke would act on the focused subject, but its selection does not enable the
        // items.
        QTest::newRow("subject selected: not counted") << false << true << "x" << false << true;
        QTest::newRow("text selected") << true << false << "" << true << false;
        QTest::newRow("text selected and clipboard") << true << true << "x" << true << true;
    }

    void editMenuEnabling()
    {
        QFETCH(bool, textSelection);
        QFETCH(bool, subjectSelection);
        QFETCH(QString, clipboard);
        QFETCH(bool, cutCopyDelete);
        QFETCH(bool, paste);
        EditorFixture f;
        Editor &e = f.openEditor();
        // The clipboard is shared by all tests in this program, so each row sets it, also to
        // empty, and does not rely on what an earlier test left.
        QApplication::clipboard()->setText(clipboard);
        e.MsgText->setPlainText("Zeile eins");
        e.MsgSubj->setText("Betreff");
        if (textSelection)
            e.MsgText->selectAll();
        if (subjectSelection) {
            e.MsgSubj->setFocus();
            e.MsgSubj->selectAll();
        }
        // The item states are worked out on this signal. Sending it by hand does what opening the
        // menu would do, without a popup that waits for the user.
        emit e.ID_EDIT->aboutToShow();
        QCOMPARE(e.ID_CUT->isEnabled(), cutCopyDelete);
        QCOMPARE(e.ID_COPY->isEnabled(), cutCopyDelete);
        QCOMPARE(e.ID_DEL->isEnabled(), cutCopyDelete);
        QCOMPARE(e.ID_PASTE->isEnabled(), paste);
    }

    void editMenuKeystrokes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("clipboard");
        // Each row gives the focused field, the menu item, that field's text afterwards, and the
        // clipboard. The field starts with "Hallo Welt" fully selected, the clipboard with "aus
        // der Ablage".
        QTest::newRow("cut from the text") << "MsgText"
                                           << "ID_CUT"
                                           << ""
                                           << "Hallo Welt";
        QTest::newRow("copy from the text") << "MsgText"
                                            << "ID_COPY"
                                            << "Hallo Welt"
                                            << "Hallo Welt";
        // The whole text is selected, so pasting replaces it and does not add to it.
        QTest::newRow("paste into the text") << "MsgText"
                                             << "ID_PASTE"
                                             << "aus der Ablage"
                                             << "aus der Ablage";
        // Deleting differs from cutting in the last column: the clipboard keeps what it held
        // before.
        QTest::newRow("delete in the text") << "MsgText"
                                            << "ID_DEL"
                                            << ""
                                            << "aus der Ablage";
        QTest::newRow("cut from the recipient") << "MsgTo"
                                                << "ID_CUT"
                                                << ""
                                                << "Hallo Welt";
        QTest::newRow("paste into the subject") << "MsgSubj"
                                                << "ID_PASTE"
                                                << "aus der Ablage"
                                                << "aus der Ablage";
        QTest::newRow("delete in the subject") << "MsgSubj"
                                               << "ID_DEL"
                                               << ""
                                               << "aus der Ablage";
    }

    // The items send the standard keystrokes to the field with the focus.
    void editMenuKeystrokes()
    {
        QFETCH(QString, field);
        QFETCH(QString, item);
        QFETCH(QString, after);
        QFETCH(QString, clipboard);
        EditorFixture f;
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QApplication::clipboard()->setText("aus der Ablage");
        QWidget *w = child(&e, field);
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            line->setText("Hallo Welt");
            line->selectAll();
        } else {
            e.MsgText->setPlainText("Hallo Welt");
            e.MsgText->selectAll();
        }
        w->setFocus();
        // Text is selected in the message text too, so that the menu offers
        // every item; the items act on the focused field all the same.
        if (w != e.MsgText) {
            e.MsgText->setPlainText("im Text");
            e.MsgText->selectAll();
        }
        // Updates the item states first, in the same order as for a user: the menu opens, then an
        // item is chosen.
        emit e.ID_EDIT->aboutToShow();
        e.findChild<QAction *>(item)->trigger();
        // Events still waiting in the queue are handled before the field and the clipboard are
        // read.
        QCoreApplication::processEvents();
        const QString text =
            qobject_cast<QLineEdit *>(w) ? static_cast<QLineEdit *>(w)->text() : e.MsgText->toPlainText();
        QCOMPARE(text, after);
        // The selected "im Text" would be cut or replaced if an item acted on the message text
        // instead of the focused field.
        if (w != e.MsgText)
            QCOMPARE(e.MsgText->toPlainText(), QString("im Text"));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }

    // --- fixed font -------------------------------------------------------------------------------------

    void fixedFontToggles()
    {
        EditorFixture f;
        Editor &e = f.openEditor();
        // A copy taken before the first switch, so that the last check can show that the subject's
        // font was left alone.
        const QFont subject = e.MsgSubj->font();
        QVERIFY(!e.OptionsFixed->isChecked());
        e.OptionsFixed->trigger();
        QVERIFY(e.OptionsFixed->isChecked());
        QCOMPARE(WindowsFontName(e.MsgText), QStringLiteral("Courier New"));
        // Both the family and the size change, from 9.6 points in Arial to 7 points in Courier New
        // and back; the bold type stays in either case.
        QCOMPARE(e.MsgText->font().pointSizeF(), 7.0);
        QVERIFY(e.MsgText->font().fixedPitch());
        QVERIFY(e.MsgText->font().bold());
        e.OptionsFixed->trigger();
        QVERIFY(!e.OptionsFixed->isChecked());
        QCOMPARE(WindowsFontName(e.MsgText), QStringLiteral("Arial"));
        QCOMPARE(e.MsgText->font().pointSizeF(), 9.6);
        QVERIFY(e.MsgText->font().bold());
        QCOMPARE(e.MsgSubj->font(), subject); // the text field only
    }

    // --- the recipient button ------------------------------------------------------------------------------

    void recipientButton_data()
    {
        // The first column chooses between the button and the menu item, the second whether a line
        // is picked or the address book is cancelled.
        QTest::addColumn<bool>("viaMenu");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("msgTo");
        QTest::newRow("picked") << false << true << "Schmidt, Anna";
        QTest::newRow("picked from the menu") << true << true << "Schmidt, Anna";
        QTest::newRow("cancelled") << false << false << "typed";
    }

    void recipientButton()
    {
        QFETCH(bool, viaMenu);
        QFETCH(bool, pick);
        QFETCH(QString, msgTo);
        EditorFixture f;
        // A scheme other than the standard is used, so that the red list background below can only
        // come from the scheme.
        f.s().ColorScheme = 2;
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.MsgTo->setText("typed");
        e.MsgSubj->setText("Betreff");
        // The cursor is moved away from the start, as position 0 after the dialog would otherwise
        // prove nothing.
        e.MsgSubj->setCursorPosition(4);
        QColor listBackground;
        // The step runs while the address book is up. It only records the colour, and the
        // comparison is left for later: a failing check in here would leave the lambda and not the
        // test.
        f.onModal([&](QDialog &) {
            listBackground = f.book->UserName->palette().color(QPalette::Base);
            if (pick)
                f.pickLine("ANNA");
            else
                QTest::mouseClick(f.book->ID_CANCEL, Qt::LeftButton);
        });
        if (viaMenu)
            e.ID_ADDRBOOK->trigger();
        else
            QTest::mouseClick(e.RecipientButton, Qt::LeftButton);
        // An unused step would mean that no modal window came up, in which case the recorded
        // colour would be worthless.
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(f.modalsShown, QStringList{"AddrBook"});
        // After a cancel the typed recipient has to survive, but the focus moves to the subject in
        // either case.
        QCOMPARE(e.MsgTo->text(), msgTo);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e.MsgSubj));
        QCOMPARE(e.MsgSubj->cursorPosition(), 0);
        QCOMPARE(listBackground, QColor(255, 0, 0)); // coloured by the scheme before it was shown
    }

    // In distribution mode the button shows the distribution window, coloured
    // by the editor's table; afterwards the focus is in the subject.
    void recipientButtonInDistributionMode()
    {
        EditorFixture f;
        // Scheme 4 is the one in which the editor's table gives the distribution list another
        // background than loading does, so it shows which of the two was applied last.
        f.s().ColorScheme = 4;
        Editor &e = f.openEditor();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QTest::mouseClick(e.DistribCheck, Qt::LeftButton, {}, QPoint(8, e.DistribCheck->height() / 2));
        QColor listBackground;
        f.onModal([&](QDialog &dialog) {
            // The cast is unchecked; that the window really was the distribution list is confirmed
            // below by its recorded name.
            auto &d = static_cast<Distribution &>(dialog);
            listBackground = d.DistribList->palette().color(QPalette::Base);
            // Two names are the fewest with which the OK button is enabled and takes the click.
            EditorFixture::clickNames(d, {"Adams, Al", "Zander, Zoe"});
            QTest::mouseClick(d.DoneButton, Qt::LeftButton);
        });
        QTest::mouseClick(e.RecipientButton, Qt::LeftButton);
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(f.modalsShown, QStringList{"Distribution"});
        // Blue is the editor's colour for the list; the window's own table would have left it dark
        // grey.
        QCOMPARE(listBackground, QColor(0, 0, 255));
        QCOMPARE(e.MsgTo->text(), QString("Verteiler"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e.MsgSubj));
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    // --- accelerators ------------------------------------------------------------------------------------------

    // Ctrl+C closes the editor like "Abbrechen", even in a field with a
    // selection; Ctrl+S sends and Ctrl+R opens the address book from a field.
    void accelerators_data()
    {
        // Each row sends one key with Ctrl to one field. The last column names the effect: the
        // editor closes, a message box comes up, or the address book opens.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expect"); // closed, box, addrbook
        QTest::newRow("Ctrl+C in the text") << "MsgText" << int(Qt::Key_C) << "closed";
        QTest::newRow("Ctrl+C in the recipient") << "MsgTo" << int(Qt::Key_C) << "closed";
        QTest::newRow("Ctrl+S in the subject") << "MsgSubj" << int(Qt::Key_S) << "box";
        QTest::newRow("Ctrl+R in the text") << "MsgText" << int(Qt::Key_R) << "addrbook";
    }

    void accelerators()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, expect);
        EditorFixture f;
        Editor &e = f.openEditor();
        // The main window is minimized first, so that its return shows that the editor was closed
        // in the regular way.
        f.mb->showMinimized();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // A known marker: if Ctrl+C copied the selected "Hallo", the clipboard would no longer
        // hold it.
        QApplication::clipboard()->setText("vorher");
        QWidget *w = child(&e, field);
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            line->setText("Hallo");
            line->selectAll();
        } else {
            e.MsgText->setPlainText("Hallo");
            e.MsgText->selectAll();
        }
        w->setFocus();
        // Sending with an empty message text gives this box, which proves that Ctrl+S reached the
        // send command without a message being sent.
        if (expect == u"box") {
            e.MsgText->clear();
            f.po.dialogs().expectMessage("Keine Mitteilung vorhanden.");
        }
        if (expect == u"addrbook")
            f.cancelAddressBook();
        // The field holds text at this point, so closing asks first. Like the other two cases, the
        // answer has to be arranged before the key is pressed.
        if (expect == u"closed")
            f.po.dialogs().expectMessage("Mitteilung verwerfen?", MsgResult::Yes);
        QPointer<Editor> editor(&e);
        QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(QApplication::clipboard()->text(), QString("vorher")); // nothing copied
        if (expect == u"closed") {
            // The shared pointer is cleared at once, but the object itself is checked after
            // settle(), since its deletion may still be waiting.
            QVERIFY(f.windows.editor == nullptr);
            QVERIFY(!f.mb->isMinimized());
            f.settle();
            QVERIFY(editor.isNull());
        } else {
            QVERIFY(e.isVisible());
        }
    }

    // --- closing and opening again -------------------------------------------------------------------------------

    void exitAndReopen_data()
    {
        // The first column decides whether the editor is hidden or destroyed on closing, the
        // second names the way it is closed.
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<QString>("how");
        QTest::newRow("Abbrechen, fast mode") << true << "button";
        QTest::newRow("Abbrechen") << false << "button";
        QTest::newRow("menu, fast mode") << true << "menu";
        QTest::newRow("window closed, fast mode") << true << "close";
        QTest::newRow("window closed") << false << "close";
    }

    void exitAndReopen()
    {
        QFETCH(bool, fastMode);
        QFETCH(QString, how);
        EditorFixture f;
        f.s().FastMode = fastMode;
        f.po.env().set("EMAW", "YES");
        f.message("EMAIL001.YMM");
        Editor &e = f.openEditor();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        f.mb->showMinimized();
        // The boxes are ticked by mouse before closing, because the second half of the test looks
        // at which ticks outlive the closing and the next opening.
        QTest::mouseClick(e.KeepUpCheck, Qt::LeftButton, {}, QPoint(8, 6));
        QTest::mouseClick(e.AttachCheck, Qt::LeftButton, {}, QPoint(8, 6));
        e.MsgTo->setText("Schmidt, Anna");
        e.MsgSubj->setText("Betreff");
        e.MsgText->setPlainText("Text");
        // Taken after the fields are filled and before the editor is closed, so that any file
        // written by the closing would show as a difference.
        const auto before = f.snapshot();
        QPointer<Editor> editor(&e);
        f.po.dialogs().expectMessage("Mitteilung verwerfen?", MsgResult::Yes);

        if (how == u"button")
            QTest::mouseClick(e.ExitButton, Qt::LeftButton);
        else if (how == u"menu")
            e.ID_EXIT->trigger();
        else
            e.close();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(!e.isVisible());
        QVERIFY(!f.mb->isMinimized());
        QCOMPARE(f.snapshot(), before); // nothing sent
        f.settle();
        // Without fast mode the editor is destroyed, with it the same object stays loaded; the
        // shared pointer has to agree in both cases.
        QCOMPARE(editor.isNull(), !fastMode);
        QCOMPARE(f.windows.editor, editor.data());
        // Reading e is allowed in this branch alone, because without fast mode it refers to a
        // destroyed window by now.
        if (fastMode) {
            // Hidden with every field, until the next opening resets it.
            QCOMPARE(e.MsgTo->text(), QString("Schmidt, Anna"));
            QCOMPARE(e.MsgText->toPlainText(), QString("Text"));
            QVERIFY(e.AttachCheck->isChecked());
            QVERIFY(f.s().AttachMode);
        }

        Editor &again = f.openEditor();
        // Fast mode brings the old window back, otherwise a new one is loaded. From here the two
        // have to look the same, except for KeepUpCheck.
        QCOMPARE(&again == editor.data(), fastMode);
        QVERIFY(again.isVisible());
        QVERIFY(again.MsgTo->text().isEmpty());
        QVERIFY(again.MsgSubj->text().isEmpty());
        QVERIFY(again.MsgText->toPlainText().isEmpty());
        QVERIFY(!again.AttachCheck->isChecked());
        QVERIFY(!f.s().AttachMode);
        // The reset at opening leaves this box alone, so a kept window still has the tick, while a
        // newly loaded one starts without it.
        QCOMPARE(again.KeepUpCheck->isChecked(), fastMode); // kept while loaded
    }

    // --- the question before typed text goes --------------------------------------------------------------------

    // Every way of closing the editor asks "Mitteilung verwerfen?" while a
    // field holds what the user typed; "Nein" leaves the window, its text
    // and the main window as they were, "Ja" closes as before. Without typed
    // text nothing is asked.
    void discardQuestion_data()
    {
        QTest::addColumn<QString>("how"); // button, menu, ctrl+c, close, view
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<QString>("typed"); // the field typed into: MsgTo, MsgSubj, MsgText; empty: none
        QTest::addColumn<bool>("keep");     // the answer is "Nein"
        // Rows with an empty third column expect no question; there the last column has no meaning
        // beyond saying that the editor closes.
        QTest::newRow("Abbrechen, nothing typed") << "button" << false << "" << false;
        QTest::newRow("Abbrechen, recipient typed, Nein") << "button" << false << "MsgTo" << true;
        QTest::newRow("Abbrechen, subject typed, Ja") << "button" << false << "MsgSubj" << false;
        QTest::newRow("Abbrechen, fast mode, Nein") << "button" << true << "MsgText" << true;
        QTest::newRow("Ctrl+C on a selection, Nein") << "ctrl+c" << false << "MsgText" << true;
        QTest::newRow("Ctrl+C on a selection, Ja") << "ctrl+c" << false << "MsgText" << false;
        QTest::newRow("Ctrl+C, nothing typed") << "ctrl+c" << true << "" << false;
        QTest::newRow("menu, fast mode, Ja") << "menu" << true << "MsgText" << false;
        QTest::newRow("close box, Nein") << "close" << false << "MsgText" << true;
        QTest::newRow("close box, fast mode, Ja") << "close" << true << "MsgSubj" << false;
        QTest::newRow("view menu, Nein") << "view" << false << "MsgText" << true;
        QTest::newRow("view menu, Ja") << "view" << false << "MsgTo" << false;
        QTest::newRow("view menu, nothing typed") << "view" << false << "" << false;
    }

    void discardQuestion()
    {
        QFETCH(QString, how);
        QFETCH(bool, fastMode);
        QFETCH(QString, typed);
        QFETCH(bool, keep);
        EditorFixture f;
        f.s().FastMode = fastMode;
        // One message of each kind is present, so that switching the view has something to show
        // and the list kind tells afterwards whether it happened.
        f.message("EMAIL001.YMM");
        f.message("EMAIL002.YMF");
        Editor &e = f.openEditor();
        f.mb->showMinimized();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        if (typed == u"MsgText") {
            typeText(e.MsgText, "Lieber Hans,\nanbei");
            // With everything selected, Ctrl+C would be a copy in an ordinary text field; here it
            // has to lead to the question all the same.
            e.MsgText->selectAll();
        } else if (!typed.isEmpty()) {
            typeText(child(&e, typed), "Hans");
        }
        // The shortcut is sent to this widget, so it is the field that was typed into, or the
        // message text when nothing was typed.
        QWidget *focus = typed.isEmpty() ? static_cast<QWidget *>(e.MsgText) : child(&e, typed);
        focus->setFocus();
        // The texts are copied before the command, so that "Nein" can be checked against what was
        // really in the fields.
        const QString to = e.MsgTo->text(), subject = e.MsgSubj->text(), text = e.MsgText->toPlainText();
        // The question is arranged before the command runs, as the box has to be answered while
        // the command is waiting for it.
        if (!typed.isEmpty())
            f.po.dialogs().expectMessage("Mitteilung verwerfen?", keep ? MsgResult::No : MsgResult::Yes);
        QPointer<Editor> editor(&e);

        if (how == u"button")
            QTest::mouseClick(e.ExitButton, Qt::LeftButton);
        else if (how == u"menu")
            e.ID_EXIT->trigger();
        else if (how == u"ctrl+c")
            QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        else if (how == u"close")
            e.close();
        else
            e.ID_MAILFILES->trigger();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (!typed.isEmpty()) {
            // Besides its text the box must have the program's title, the two buttons Yes and No,
            // and the question icon.
            const test::ShownBox &box = f.po.dialogs().shown().at(0);
            QCOMPARE(box.title, kProgramTitle);
            QCOMPARE(box.buttons, MsgButtons::YesNo);
            QCOMPARE(box.icon, MsgIcon::Question);
        }
        // Comes before the checks for "Nein" as well: a window already marked for deletion would
        // be gone after this, so the QPointer shows that it was really kept.
        f.settle();
        if (keep) {
            // The command did nothing else: the main window stays as it was.
            QVERIFY(editor);
            QVERIFY(e.isVisible());
            QCOMPARE(f.windows.editor, &e);
            QCOMPARE(e.MsgTo->text(), to);
            QCOMPARE(e.MsgSubj->text(), subject);
            QCOMPARE(e.MsgText->toPlainText(), text);
            QVERIFY(f.mb->isMinimized());
            // The view command asks before it switches the list. After "Nein" the main window
            // still shows the mailbox, even in the row that chose the archive.
            QCOMPARE(f.s().ListKind, QString("YMM"));
        } else {
            QCOMPARE(editor.isNull(), !fastMode);
            QCOMPARE(f.windows.editor, editor.data());
            // In fast mode the window still exists and must at least be hidden; without it there
            // is nothing left to ask.
            if (editor)
                QVERIFY(!editor->isVisible());
            QVERIFY(!f.mb->isMinimized());
            QCOMPARE(f.s().ListKind, QString(how == u"view" ? "YMF" : "YMM"));
        }
    }

    // What was sent is not typed text any more: after a send that delivered
    // with "Editor geöffnet halten", the cancel asks nothing; text typed then
    // is asked for again. A send that delivered nothing leaves the text
    // unsent.
    void discardQuestionAfterSend_data()
    {
        // The last column says whether the send reaches anyone; it decides both the box expected
        // at the send and whether leaving asks afterwards.
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("sent") << false << false << true;
        QTest::newRow("sent, fast mode") << true << false << true;
        QTest::newRow("written for remote mail") << false << true << true;
        QTest::newRow("written for remote mail, fast mode") << true << true << true;
        QTest::newRow("address book cancelled: nothing sent") << false << false << false;
    }

    void discardQuestionAfterSend()
    {
        QFETCH(bool, fastMode);
        QFETCH(bool, remote);
        QFETCH(bool, delivered);
        EditorFixture f;
        f.s().FastMode = fastMode;
        f.po.env().set("EMAW", "YES");
        f.message("EMAIL001.YMM");
        Editor &e = f.openEditor();
        // With this box ticked the editor stays open after a send, which is what allows leaving it
        // to be tried with the sent text still in place.
        QTest::mouseClick(e.KeepUpCheck, Qt::LeftButton, {}, QPoint(8, 6));
        if (remote)
            QTest::mouseClick(e.WANCheck, Qt::LeftButton, {}, QPoint(8, 6));
        // A remote address for WAN mode, a registered name for a delivery, or a name that nobody
        // has: that one brings up the address book, which is then cancelled.
        typeText(e.MsgTo, remote ? "hans@example.org" : delivered ? "Schmidt, Anna" : "Niemand");
        typeText(e.MsgSubj, "Betreff");
        typeText(e.MsgText, "Hallo");
        if (!delivered)
            f.cancelAddressBook();
        else
            f.po.dialogs().expectMessage(remote ? "Mitteilungen wurden zum Ausgangverzeichnis geschrieben."
                                                : "Mitteilung versendet.");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        // The window is open in all rows, either because it is kept open or because nothing was
        // sent.
        QVERIFY(e.isVisible());
        QPointer<Editor> editor(&e);

        // Unsent text still counts as typed, so the question comes and is answered with "Nein".
        // For delivered text no question is arranged.
        if (!delivered)
            f.po.dialogs().expectMessage("Mitteilung verwerfen?", MsgResult::No);
        QTest::mouseClick(e.ExitButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(e.isVisible(), !delivered);
        if (delivered) {
            // Opened again and typed into: asked for again.
            Editor &again = f.openEditor();
            // Typing into the reopened editor has to make the text count as unsent again, also in
            // fast mode, where it is the same window that sent the first message.
            typeText(again.MsgText, "Neu");
            f.po.dialogs().expectMessage("Mitteilung verwerfen?", MsgResult::No);
            QTest::mouseClick(again.ExitButton, Qt::LeftButton);
            QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
            QVERIFY(again.isVisible());
        }
    }

    // Ending the program asks for the editor's typed text, then for the
    // reply window's; a "Nein" to either keeps the program running with both
    // windows. Without typed text it ends as before.
    void endingWithTypedText_data()
    {
        // The first column chooses between the menu item and the close box of the main window, the
        // last says whether the program is then expected to end.
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<QList<MsgResult>>("answers"); // the editor's question first, then the reply window's
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("ends");
        using R = MsgResult;
        QTest::newRow("Beenden, nothing typed") << true << QList<R>{} << false << true;
        // One answer for two windows: after a "Nein" in the editor the reply window is not asked
        // any more.
        QTest::newRow("Beenden, editor Nein") << true << QList<R>{R::No} << true << false;
        // The editor's "Ja" must not close anything by itself, because the reply window can still
        // stop the ending, and then both texts have to be there.
        QTest::newRow("Beenden, editor Ja, reply Nein") << true << QList<R>{R::Yes, R::No} << true << false;
        QTest::newRow("Beenden, both Ja") << true << QList<R>{R::Yes, R::Yes} << true << true;
        QTest::newRow("close box, editor Nein") << false << QList<R>{R::No} << true << false;
        QTest::newRow("close box, both Ja") << false << QList<R>{R::Yes, R::Yes} << true << true;
        QTest::newRow("close box, nothing typed") << false << QList<R>{} << false << true;
    }

    void endingWithTypedText()
    {
        QFETCH(bool, viaExit);
        QFETCH(QList<MsgResult>, answers);
        QFETCH(bool, typed);
        QFETCH(bool, ends);
        EditorFixture f;
        // The messages are made before f.open(), so that the main window has one selected to which
        // the reply window can be opened.
        f.message("EMAIL001.YMM");
        f.message("EMAIL002.YMM");
        f.open();
        f.mb->show();
        Editor &e = f.openEditor();
        OpenReplyForSelectedMessage(f.s());
        QVERIFY(f.windows.reply);
        if (typed) {
            typeText(e.MsgText, "Entwurf");
            f.windows.reply->ReplyText->setPlainText("Antwort");
        }
        // The answers are arranged in the order in which the windows are asked; with an empty list
        // no question is expected.
        for (MsgResult answer : answers)
            f.po.dialogs().expectMessage("Mitteilung verwerfen?", answer);
        // The timer is started so that its state can be compared afterwards: it has to stop when
        // the program ends and go on when it does not.
        f.mb->Timer1->start(100);
        // Still running after a while: the program was kept.
        QTimer keptRunning;
        // The guard turns a program that goes on running into a result: after 200 milliseconds it
        // ends the loop with 7, a value that tells it apart from a regular end with 0.
        keptRunning.setSingleShot(true);
        connect(&keptRunning, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        // The command is run from inside the event loop, because a request to quit made before
        // exec() has started would have no effect.
        QTimer::singleShot(0, f.mb.get(), [&] {
            if (viaExit)
                f.mb->ID_EXIT->trigger();
            else
                f.mb->close();
            // Started after the command has returned, so that the time spent on the questions does
            // not count towards the 200 milliseconds.
            keptRunning.start(200);
        });
        // Blocks until the program ends by itself or the guard fires, so the checks below see the
        // state after the decision.
        QCOMPARE(QCoreApplication::exec(), ends ? 0 : 7);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.mb->Timer1->isActive(), !ends);
        if (!ends || !viaExit) // "Beenden" ends without hiding the window first
            QCOMPARE(f.mb->isVisible(), !ends);
        if (!ends) {
            // With "Ja" for the editor and "Nein" for the reply window this is the telling check:
            // the editor must still be open with its text.
            QVERIFY(e.isVisible());
            QCOMPARE(e.MsgText->toPlainText(), QString("Entwurf"));
            QVERIFY(f.windows.reply->isVisible());
            QCOMPARE(f.windows.reply->ReplyText->toPlainText(), QString("Antwort"));
        }
    }

    void openForNewMessage_data()
    {
        // The main window is minimized when its list is empty and left alone as soon as there is
        // one message in it.
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("mainMinimized");
        QTest::newRow("empty list: the main window goes") << QStringList{} << true;
        QTest::newRow("one message: it stays") << QStringList{"EMAIL001.YMM"} << false;
    }

    void openForNewMessage()
    {
        QFETCH(QStringList, messages);
        QFETCH(bool, mainMinimized);
        EditorFixture f;
        f.s().FastMode = true;
        for (const QString &m : messages)
            f.message(m);
        // The main window reads the list here, so the messages have to exist before this call.
        f.open();
        f.mb->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.mb.get()));
        Editor &e = LoadEditor(f.s());
        // Showing, minimizing and hiding leaves a hidden window that still remembers being
        // minimized. Opening it has to clear that state; a plain show() could bring it up
        // minimized.
        e.show();
        e.showMinimized();
        e.hide();
        OpenEditorForNewMessage(f.s());
        QVERIFY(e.isVisible());
        QVERIFY(!e.isMinimized());
        // The focus belongs in the message text after each opening, whatever the window had before
        // it was hidden.
        QCOMPARE(e.focusWidget(), static_cast<QWidget *>(e.MsgText));
        QCOMPARE(f.mb->isMinimized(), mainMinimized);
        QVERIFY(f.mb->cursor().shape() != Qt::WaitCursor);
    }

    // "Mitteilung versenden" clicked again in the restored main window while
    // the editor holds a message being written: the reset would empty it, so
    // "Mitteilung verwerfen?" comes first. "Nein" only brings the editor
    // forward as it is (fields, ticked boxes, the main window untouched);
    // "Ja" opens it for a new message as always.
    void openedAgainWithTypedText_data()
    {
        // Five switches, with the expectations worked out in the test from them. The answer column
        // matters in rows with typed text; in the others it is false, as the editor is reset
        // there.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("keep"); // the answer is "Nein"
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("editorMinimized");
        QTest::addColumn<bool>("emptyList"); // opening then minimizes the main window
        QTest::newRow("nothing typed: no question") << false << false << false << false << false;
        QTest::newRow("nothing typed, empty list") << false << false << true << false << true;
        QTest::newRow("typed, Ja") << true << false << false << false << false;
        QTest::newRow("typed, Nein") << true << true << false << false << false;
        QTest::newRow("typed, fast mode, Nein") << true << true << true << false << false;
        QTest::newRow("typed, editor minimized, Nein") << true << true << false << true << false;
        QTest::newRow("typed, editor minimized, Ja") << true << false << false << true << false;
        QTest::newRow("typed, empty list, Ja") << true << false << false << false << true;
        QTest::newRow("typed, empty list, Nein") << true << true << false << false << true;
    }

    void openedAgainWithTypedText()
    {
        QFETCH(bool, typed);
        QFETCH(bool, keep);
        QFETCH(bool, fastMode);
        QFETCH(bool, editorMinimized);
        QFETCH(bool, emptyList);
        EditorFixture f;
        f.s().FastMode = fastMode;
        // An empty list is what makes the opening minimize the main window, so the message is left
        // out for those rows.
        if (!emptyList)
            f.message("EMAIL001.YMM");
        f.open();
        f.mb->show();
        Editor &e = f.openEditor();
        // Confirms the starting state: the first opening has already minimized the main window if
        // the list is empty.
        QCOMPARE(f.mb->isMinimized(), emptyList);
        if (typed) {
            typeText(e.MsgTo, "Hans");
            typeText(e.MsgSubj, "Gruss");
            typeText(e.MsgText, "Lieber Hans,\nanbei");
            // A tick is part of the message being written, so it has to survive "Nein" and go with
            // "Ja", together with the mode in the settings.
            QTest::mouseClick(e.AttachCheck, Qt::LeftButton, {}, QPoint(8, 6));
            QVERIFY(f.s().AttachMode);
        }
        if (editorMinimized)
            e.showMinimized();
        // The user comes back to the main window.
        f.mb->showNormal();
        QPointer<Editor> editor(&e);
        if (typed)
            f.po.dialogs().expectMessage("Mitteilung verwerfen?", keep ? MsgResult::No : MsgResult::Yes);

        // The user's own way to the editor, so the question must come from this button and not
        // just from the commands that close the editor.
        QTest::mouseClick(f.mb->EditorButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (typed) {
            const test::ShownBox &box = f.po.dialogs().shown().at(0);
            QCOMPARE(box.title, kProgramTitle);
            QCOMPARE(box.buttons, MsgButtons::YesNo);
            QCOMPARE(box.icon, MsgIcon::Question);
        }
        f.settle();
        // The window is reused in all rows, with and without fast mode; neither answer may destroy
        // it and load another.
        QVERIFY(editor);
        QCOMPARE(f.windows.editor, &e);
        QVERIFY(e.isVisible());
        // A minimized editor has to come up in normal size for both answers, since "Nein" also
        // brings it forward.
        QVERIFY(!e.isMinimized());
        // The typed values are expected after "Nein" and empty fields otherwise, which covers both
        // "Ja" and the rows where nothing was typed.
        QCOMPARE(e.MsgTo->text(), QString(keep ? "Hans" : ""));
        QCOMPARE(e.MsgSubj->text(), QString(keep ? "Gruss" : ""));
        QCOMPARE(e.MsgText->toPlainText(), QString(keep ? "Lieber Hans,\nanbei" : ""));
        QCOMPARE(e.AttachCheck->isChecked(), keep);
        QCOMPARE(f.s().AttachMode, keep);
        // "Nein" leaves the main window as the user restored it.
        QCOMPARE(f.mb->isMinimized(), emptyList && !keep);
        QVERIFY(f.mb->cursor().shape() != Qt::WaitCursor);
    }

    // --- the view menu ----------------------------------------------------------------------------------------------

    void viewMenu_data()
    {
        // Each row gives the menu item, the mode, the one file expected in the list, and whether
        // the mailbox view is then on.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("mailboxView");
        QTest::newRow("archive") << "ID_MAILFILES" << false << "EMAIL002.YMF" << false;
        QTest::newRow("archive, fast mode") << "ID_MAILFILES" << true << "EMAIL002.YMF" << false;
        QTest::newRow("mailbox, from the archive") << "ID_MAILBOX" << false << "EMAIL001.YMM" << true;
    }

    void viewMenu()
    {
        QFETCH(QString, item);
        QFETCH(bool, fastMode);
        QFETCH(QString, listed);
        QFETCH(bool, mailboxView);
        EditorFixture f;
        f.s().FastMode = fastMode;
        // One message in the mailbox and one in the archive, so that a list of exactly one line
        // shows that the other kind was left out.
        f.message("EMAIL001.YMM", "Neu");
        f.message("EMAIL002.YMF", "Alt");
        Editor &e = f.openEditor();
        // The main window shows the other list, minimized.
        f.mb->SwitchView(mailboxView ? "YMF" : "YMM");
        f.mb->showMinimized();
        // Disabled by hand, so that finding it enabled afterwards shows that the switch of the
        // view set it again.
        f.mb->ReplyButton->setEnabled(false);
        QPointer<Editor> editor(&e);

        e.findChild<QAction *>(item)->trigger();

        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(f.selectedFile(), listed);
        // The list kind is the ending of the file names: "EMAIL002.YMF" gives "YMF".
        QCOMPARE(f.s().ListKind, listed.right(3));
        QCOMPARE(f.s().MailboxView, mailboxView);
        QVERIFY(!f.mb->isMinimized());
        // The window icon tells the view: the archive has an icon of its own, while the mailbox
        // shows the one for no mail here.
        QVERIFY(sameIcon(f.mb->windowIcon(), mailboxView ? f.mb->NoMail : f.mb->MailFiles));
        QVERIFY(f.mb->ReplyButton->isEnabled());
        QVERIFY(f.mb->DelButton->isEnabled());
        // Nothing was typed, so the view command closes the editor without a question. Fast mode
        // decides below whether it is hidden or destroyed.
        QVERIFY(!e.isVisible());
        f.settle();
        QCOMPARE(editor.isNull(), !fastMode);
        QCOMPARE(f.windows.editor, editor.data());
    }

    // The buttons follow the message pane, not the list: a message with an
    // empty text leaves them disabled.
    void viewMenuButtonsFollowThePane()
    {
        EditorFixture f;
        f.message("EMAIL001.YMF", "Leer", "");
        Editor &e = f.openEditor();
        e.ID_MAILFILES->trigger();
        // The message is listed in spite of its empty text, so the disabled buttons below cannot
        // be explained by an empty list.
        QCOMPARE(f.lines().size(), 1);
        QVERIFY(!f.mb->ReplyButton->isEnabled());
        QVERIFY(!f.mb->DelButton->isEnabled());
    }

    // --- painting
    // ------------------------------------------------------------------------------------------------------

    void framesArePainted_data()
    {
        // The second scheme has a highlight other than white, so a fixed white in the drawing code
        // would be noticed.
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QColor>("highlight");
        QTest::newRow("standard") << 0 << QColor(255, 255, 255);
        QTest::newRow("reds") << 2 << QColor(255, 0, 255);
    }

    void framesArePainted()
    {
        QFETCH(int, scheme);
        QFETCH(QColor, highlight);
        EditorFixture f;
        f.s().ColorScheme = scheme;
        f.open(); // the main window sets the highlight colour by the scheme
        Editor &e = f.openEditor();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Surface is grabbed and not the window, so the points count from the same corner as the
        // places in layout_data(), without the menu bar.
        const QImage image = e.Surface->grab().toImage();
        const auto at = [&](int x, int y) {
            return image.pixelColor(platform::twipsToPixelsX(x), platform::twipsToPixelsY(y));
        };
        const QColor black(0, 0, 0);
        // The group round the date line, fields and text: raised.
        QCOMPARE(at(3000, 120), highlight);
        QCOMPARE(at(120, 3000), highlight);
        QCOMPARE(at(3000, 4572), black);
        QCOMPARE(at(7572, 3000), black);
        // The button row: raised.
        QCOMPARE(at(3000, 4740), highlight);
        QCOMPARE(at(3000, 5352), black);
        // The check-box column, sunken, drawn after the first group: its
        // light right edge lies over that group's dark one.
        QCOMPARE(at(6000, 240), black);
        QCOMPARE(at(5160, 800), black);
        QCOMPARE(at(7572, 800), highlight);
        QCOMPARE(at(6000, 1332), highlight);
        // The sunken borders of the fields: dark top, light bottom.
        QCOMPARE(at(2000, 582), black);
        QCOMPARE(at(2000, 856), highlight);
        QCOMPARE(at(2000, 1062), black);
        // The same for the message text: it begins at 1500 and ends at 1500 + 2952 = 4452, with
        // the points at 1482 and 4456.
        QCOMPARE(at(3000, 1482), black);
        QCOMPARE(at(3000, 4456), highlight);
    }
};

// Creates the application the widgets need and runs the slots. The generated moc source is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
