// SPDX-License-Identifier: MIT
// The resolver every sender goes through: an id decides when it is valid and
// names a registry entry or the user's own account, else the name decides
// (the first entry of it), else no one is named. The registry holds two
// users of one name, an entry registered under an id that is no valid id,
// and lacks the user's own entry, as start-up leaves it.
#include "session/Session.h"
#include "store/Recipient.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QTest>

using namespace parcelo;
using namespace parcelo::store;
using test::TestPostOffice;

class TestRecipient : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
};

void TestRecipient::resolve_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("resolvedName"); // the name the boxes show
    QTest::addColumn<QString>("resolvedId");   // the directory

    QTest::newRow("id of an entry, in another case") << "hmeier2"
                                                     << "" << true << "Meier, Hans"
                                                     << "HMEIER2";
    QTest::newRow("the id, not the name") << "JOHN"
                                          << "Meier, Hans" << true << "Miller, John"
                                          << "JOHN";
    QTest::newRow("the current user's id, not in the list") << "mary"
                                                            << "Miller, John" << true << "Schmidt, Mary"
                                                            << "MARY";
    QTest::newRow("namesakes: the second picked by id") << "HMEIER2"
                                                        << "Meier, Hans" << true << "Meier, Hans"
                                                        << "HMEIER2";
    QTest::newRow("namesakes by name: the first") << ""
                                                  << "Meier, Hans" << true << "Meier, Hans"
                                                  << "HMEIER";
    QTest::newRow("by name, named as given") << ""
                                             << "miller, john  " << true << "miller, john  "
                                             << "JOHN";
    QTest::newRow("an id not registered: by name") << "OTTO"
                                                   << "Miller, John" << true << "Miller, John"
                                                   << "JOHN";
    // Registered (by other means) under an id that could name a directory
    // outside the user's own: never taken by that id.
    QTest::newRow("an invalid id with a registered name") << "..\\JOHN"
                                                          << "Miller, John" << true << "Miller, John"
                                                          << "JOHN";
    QTest::newRow("an invalid id that is registered, by its name") << "J.DOE"
                                                                   << "Sonder, Fall" << true << "Sonder, Fall"
                                                                   << "J.DOE";
    QTest::newRow("an invalid id that is registered, no name") << "J.DOE"
                                                               << "" << false << ""
                                                               << "";
    QTest::newRow("unknown id and name") << "OTTO"
                                         << "Meir" << false << ""
                                         << "";
    QTest::newRow("nothing") << ""
                             << "" << false << ""
                             << "";
}

void TestRecipient::resolve()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QString, resolvedName);
    QFETCH(QString, resolvedId);
    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = QStringLiteral("MARY");
    s.CurrentUserName = QStringLiteral("Schmidt, Mary");
    for (const auto &[entryName, entryId] : {std::pair{QStringLiteral("Miller, John"), QStringLiteral("JOHN")},
                                             {QStringLiteral("Meier, Hans"), QStringLiteral("HMEIER")},
                                             {QStringLiteral("Meier, Hans"), QStringLiteral("HMEIER2")},
                                             {QStringLiteral("Sonder, Fall"), QStringLiteral("J.DOE")}})
        InsertRegistryLine(s.Registry, RegistryLine(entryName, entryId));

    const std::optional<RegisteredUser> to = ResolveRecipient(s, id, name);

    QCOMPARE(to.has_value(), known);
    if (to) {
        QCOMPARE(to->name, resolvedName);
        QCOMPARE(to->id, resolvedId);
    }
}

QTEST_GUILESS_MAIN(TestRecipient)
#include "tst_recipient.moc"
