// SPDX-License-Identifier: MIT
// parcelo-gateway send: every outgoing\EMAILnnn.OGM, claimed, built into an
// RFC 5322 message with GMime and handed to the MTA.
//
// The claim: EMAILnnn.OGM is renamed to EMAILnnn.YTG<time><random> with a
// rename that never replaces. Of two gateways (or two runs) only one can
// rename the file away, so a message is never handed over twice at once;
// the claim keeps the number EMAILnnn, so no workstation's SendWAN takes it
// meanwhile. Once the MTA took the message (exit 0) the claim is removed; a
// refusal for good (EX_DATAERR, EX_NOUSER: the message or a recipient
// refused) puts a notice into the sender's mailbox and moves the file to
// outgoing\failed\; any other answer renames it back to EMAILnnn.OGM for
// the next run. A claim whose time is kStaleSendClaimSeconds old is
// left by a run that stopped (no submission takes that long: it is killed
// after kSubmitTimeoutSeconds; the time is the claiming machine's clock, so
// gateways that share a post office keep their clocks in step): a later
// run claims it anew and sends it. A message sent twice that way keeps its
// Message-ID, which is derived from the file's name, modification time and
// bytes, so the receiving side can tell the copies.
#include "gateway/Internal.h"

#include "platform/AnsiText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/Delivery.h"
#include "store/Outgoing.h"
#include "store/Recipient.h"
#include "store/Registry.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

#include <gmime/gmime.h>

#include <memory>
#include <sysexits.h>

namespace parcelo::gateway {

using platform::ErrorKind;
using platform::SystemError;

namespace {

template <typename T> struct Unref
{
    void operator()(T *p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using Ref = std::unique_ptr<T, Unref<T>>;

struct OutgoingMessage
{
    QString to, from, subject, text; // text with LF line ends
};

// The file as SendWAN writes it: "An: ", "Von: ", "Subject: " lines, an empty
// line, the text; CR LF, Windows-1252. A head line of another kind is
// passed over.
OutgoingMessage parseOutgoing(const QByteArray &bytes)
{
    QString all = platform::fromAnsi(bytes);
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    OutgoingMessage m;
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = all.indexOf(u'\n', pos);
        if (end < 0)
            end = all.size();
        const QString line = all.mid(pos, end - pos);
        pos = end + 1;
        if (line.isEmpty())
            break;
        if (line.startsWith(QLatin1String("An:"), Qt::CaseInsensitive))
            m.to = line.mid(3).trimmed();
        else if (line.startsWith(QLatin1String("Von:"), Qt::CaseInsensitive))
            m.from = line.mid(4).trimmed();
        else if (line.startsWith(QLatin1String("Subject:"), Qt::CaseInsensitive))
            m.subject = line.mid(8).trimmed();
    }
    m.text = pos < all.size() ? all.mid(pos) : QString();
    return m;
}

// The registered user whose display name the Von: line gives; the gateway's
// own user among them. Registered names are kept cut to 22 characters in
// the list, so a name that long is read whole from its file.
store::RegisteredUser senderOf(Context &c, const store::PostOffice &po, const QString &von)
{
    Session &s = c.s;
    // The Von: line is read without the blanks around it ("Miller," shows
    // as " Miller").
    const auto shows = [&von](const QString &name) { return store::DisplayName(name).trimmed() == von; };
    if (!s.CurrentUserName.isEmpty() && shows(s.CurrentUserName))
        return {s.CurrentUserName, s.CurrentUserId};
    for (const QString &line : s.Registry) {
        const QString name = store::RegistryLineName(line);
        const QString id = store::RegistryLineId(line);
        if (shows(name))
            return {name, id};
        if (name.size() >= 22) {
            try {
                const QString whole = store::ReadRegistryName(s, po, id + QStringLiteral(".USR"));
                if (shows(whole))
                    return {whole, id};
            } catch (const SystemError &) {
            }
        }
    }
    return {};
}

QString addressOf(const Config &config, const QString &id)
{
    for (const auto &[address, entryId] : config.addresses) {
        if (entryId.compare(id, Qt::CaseInsensitive) == 0)
            return address;
    }
    return id.toLower() + u'@' + config.domain;
}

// The addresses of the An: line: a list as RFC 5322 writes it (commas, a
// name and <address>), or addresses separated by semicolons or blanks as
// people type them. Empty when any part names no plain address.
QStringList recipientsOf(const QString &to)
{
    QString list = to;
    if (!list.contains(u'<'))
        list.replace(u';', u',').replace(u' ', u',');
    const QByteArray utf8 = list.toUtf8();
    Ref<InternetAddressList> parsed(internet_address_list_parse(nullptr, utf8.constData()));
    QStringList out;
    if (!parsed)
        return out;
    for (int i = 0; i < internet_address_list_length(parsed.get()); ++i) {
        InternetAddress *a = internet_address_list_get_address(parsed.get(), i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(a))
            return {};
        const QString address = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
        if (!IsPlainAddress(address))
            return {};
        out.append(address);
    }
    return out;
}

QByteArray buildMessage(Context &c, const OutgoingMessage &m, const store::RegisteredUser &sender,
                        const QString &fromAddress, const QStringList &to, const QString &messageId)
{
    Ref<GMimeMessage> message(g_mime_message_new(TRUE));
    const QByteArray name = store::DisplayName(sender.name).toUtf8();
    const QByteArray from = fromAddress.toUtf8();
    internet_address_list_add(
        g_mime_message_get_from(message.get()),
        Ref<InternetAddress>(internet_address_mailbox_new(name.constData(), from.constData())).get());
    InternetAddressList *toList = g_mime_message_get_addresses(message.get(), GMIME_ADDRESS_TYPE_TO);
    for (const QString &address : to) {
        const QByteArray a = address.toUtf8();
        internet_address_list_add(toList,
                                  Ref<InternetAddress>(internet_address_mailbox_new(nullptr, a.constData())).get());
    }
    g_mime_message_set_subject(message.get(), m.subject.toUtf8().constData(), "UTF-8");
    const QDateTime now = c.s.sys.clock.now();
    GDateTime *date = g_date_time_new_from_unix_local(now.toSecsSinceEpoch());
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    g_mime_message_set_message_id(message.get(), messageId.toUtf8().constData());

    Ref<GMimeTextPart> body(g_mime_text_part_new_with_subtype("plain"));
    // The text as UTF-8 as it is (GMime's set_text would pick a charset of its own).
    const QByteArray text = m.text.toUtf8();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.constData(), size_t(text.size())));
    Ref<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(body.get()), content.get());
    g_mime_text_part_set_charset(body.get(), "UTF-8");
    g_mime_part_set_content_encoding(GMIME_PART(body.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(body.get()));

    char *built = g_mime_object_to_string(GMIME_OBJECT(message.get()), nullptr);
    QByteArray bytes(built);
    g_free(built);
    // A line of a single dot ends the input of a sendmail run without -oi:
    // in quoted-printable it may as well be written encoded, which every
    // reader decodes to the same dot.
    while (bytes.contains("\n.\n"))
        bytes.replace("\n.\n", "\n=2E\n");
    if (bytes.endsWith("\n."))
        bytes.replace(bytes.size() - 1, 1, "=2E");
    return bytes;
}

QString claimName(const QString &stem, const QDateTime &now)
{
    return stem + u'.' + kSendClaimExtension +
           QStringLiteral("%1").arg(quint32(now.toSecsSinceEpoch()), 8, 16, QChar(u'0')).toUpper() +
           QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(0x10000), 4, 16, QChar(u'0')).toUpper();
}

// The time a claim's name gives, or -1 when it is no claim of send.
qint64 claimTime(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = name.mid(dot + 1);
    if (dot < 0 || store::MessageNumberOf(name) < 0 || ext.size() != 3 + 12 ||
        !ext.startsWith(kSendClaimExtension, Qt::CaseInsensitive))
        return -1;
    bool ok = false;
    const qint64 t = ext.mid(3, 8).toLongLong(&ok, 16);
    return ok ? t : -1;
}

// Moves a claim to outgoing\failed\ under its message's name, or the next
// free one (EMAILnnn-2.OGM, ... EMAILnnn-999.OGM), or, when all of those are
// taken, one made of the claim's own time and random part
// (EMAILnnn-<claim>.OGM, then with -2, ...): a claim that stayed for want of
// a name would be taken back and refused again, and its sender told again,
// on every run.
void moveToFailed(platform::FileSystem &fs, const QString &claimPath, const QString &fileName)
{
    const QString dir = store::kOutgoingDirectory + u'\\' + kFailedDirectory;
    if (!fs.isDirectory(dir)) {
        try {
            fs.makeDirectory(dir);
        } catch (const SystemError &e) {
            if (e.kind() != ErrorKind::FileExists)
                throw;
        }
    }
    const QString stem = fileName.left(fileName.lastIndexOf(u'.'));
    const QString claimPart = claimPath.mid(claimPath.lastIndexOf(u'.') + 1 + kSendClaimExtension.size());
    for (int n = 1;; ++n) {
        const QString name = n == 1      ? fileName
                             : n <= 999  ? stem + QStringLiteral("-%1.OGM").arg(n)
                             : n == 1000 ? stem + u'-' + claimPart + QStringLiteral(".OGM")
                                         : stem + u'-' + claimPart + QStringLiteral("-%1.OGM").arg(n - 999);
        try {
            fs.rename(claimPath, dir + u'\\' + name);
            fs.flushDirectory(dir);
            return;
        } catch (const SystemError &e) {
            if (e.kind() != ErrorKind::FileExists)
                throw;
        }
    }
}

enum class Result { Sent, Deferred, Failed };

// The German notice of a message that cannot be delivered, from the
// gateway's user into the sender's mailbox.
void notify(Context &c, const store::PostOffice &po, const store::RegisteredUser &sender, const OutgoingMessage &m,
            const QString &reason)
{
    QString text = QStringLiteral("Ihre Nachricht konnte nicht zugestellt werden.\n\nAn: ") + m.to +
                   QStringLiteral("\nGrund: ") + reason + QStringLiteral("\n\n--- Ihre Nachricht ---\n") + m.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    const store::Outcome outcome =
        store::SendMail(c.s, po, sender, QStringLiteral("Unzustellbar: ") + m.subject, ToAnsiRepertoire(text));
    if (!outcome.isDone())
        c.message(QStringLiteral("notice to ") + sender.id + QStringLiteral(" not delivered: ") + outcome.text());
}

Result sendClaimed(Context &c, const store::PostOffice &po, const QString &claimPath, const QString &fileName)
{
    platform::FileSystem &fs = c.s.sys.fs;
    const QByteArray bytes = fs.readAll(claimPath);
    const OutgoingMessage m = parseOutgoing(bytes);
    // The id is the file's: its name, its time and its bytes. The claim's
    // renames (and a later run's taking back a stale claim) keep the time,
    // so a message sent again keeps its id; numbers start again at EMAIL000
    // once outgoing\ is empty, and the time keeps the same text to the same
    // address written another day from sharing an id with it. In whole
    // seconds, read the same on every run whatever finer part a file
    // system keeps.
    const qint64 written = fs.entryLastModified(claimPath).toSecsSinceEpoch();
    const QString messageId =
        QString::fromLatin1(
            QCryptographicHash::hash(fileName.toUpper().toUtf8() + '\n' + QByteArray::number(written) + '\n' + bytes,
                                     QCryptographicHash::Sha256)
                .toHex()
                .left(32)) +
        QStringLiteral(".parcelo@") + c.config.domain;

    const store::RegisteredUser sender = senderOf(c, po, m.from);
    // The file leaves outgoing\ before the sender is told: a claim left
    // behind after the notice would be taken back, and told, again.
    const auto fail = [&](const QString &reason) {
        moveToFailed(fs, claimPath, fileName);
        if (sender.id.isEmpty())
            c.message(fileName + QStringLiteral(": no registered user \"") + m.from + QStringLiteral("\" to tell: ") +
                      reason);
        else
            notify(c, po, sender, m, reason);
        c.line({QStringLiteral("failed"), fileName, reason});
        return Result::Failed;
    };
    if (sender.id.isEmpty())
        return fail(QStringLiteral("Der Absender ist hier nicht angemeldet."));
    const QStringList to = recipientsOf(m.to);
    if (to.isEmpty())
        return fail(QStringLiteral("Die Zeile \"An:\" nennt keine gültige Adresse: ") + m.to);

    const QString fromAddress = addressOf(c.config, sender.id);
    const QByteArray message = buildMessage(c, m, sender, fromAddress, to, messageId);
    const Submission result =
        c.outside.submit(c.config.sendmail + QStringList{QStringLiteral("-f"), fromAddress} + to, message);
    if (result.started && result.exitCode == EX_OK) {
        fs.remove(claimPath);
        c.line({QStringLiteral("sent"), fileName, u'<' + messageId + u'>'});
        return Result::Sent;
    }
    // Only a refusal of the message or of a recipient is for good. Every
    // other code is a fault on the way that a later run may not meet: msmtp
    // exits EX_NOHOST for a provider whose name cannot be looked up,
    // EX_IOERR for a missing configuration file, EX_NOPERM for a refused
    // password, and EX_UNAVAILABLE for any refusal of the server, a
    // temporary 4xx as much as a 5xx; Postfix's sendmail exits EX_TEMPFAIL
    // on all of its faults.
    const bool refused = result.started && (result.exitCode == EX_DATAERR || result.exitCode == EX_NOUSER);
    const QString said = result.errorText.isEmpty() ? QStringLiteral("exit %1").arg(result.exitCode) : result.errorText;
    // msmtp gives a refusal for good after the text (a 554 of a spam
    // filter) the same code as a temporary one: a message the MTA has not
    // taken for as long as an MTA keeps one in its queue goes back to its
    // sender, as an MTA's would.
    if (!refused && c.s.sys.clock.now().toSecsSinceEpoch() - written >= kGiveUpSendSeconds)
        return fail(QStringLiteral("Der Mailserver hat die Nachricht in %1 Tagen nicht angenommen: ")
                        .arg(kGiveUpSendSeconds / 86400) +
                    said);
    if (!refused) {
        fs.rename(claimPath, store::kOutgoingDirectory + u'\\' + fileName);
        c.message(fileName + QStringLiteral(": left for the next run: ") + said);
        c.line({QStringLiteral("deferred"), fileName});
        return Result::Deferred;
    }
    return fail(QStringLiteral("Der Mailserver hat die Nachricht abgewiesen (%1)").arg(result.exitCode) +
                (result.errorText.isEmpty() ? QString() : QStringLiteral(": ") + result.errorText));
}

} // namespace

int SendAll(Context &c)
{
    Session &s = c.s;
    platform::FileSystem &fs = s.sys.fs;
    const store::PostOffice po = EnterGatewayPostOffice(s);
    EnterAsGatewayUser(c, po);

    const QString dir = store::kOutgoingDirectory + u'\\';
    if (!fs.isDirectory(store::kOutgoingDirectory))
        return EX_OK;
    const QStringList names = fs.list(dir + QStringLiteral("EMAIL???.*"), platform::FileSystem::EntryKind::Files);
    const qint64 now = s.sys.clock.now().toSecsSinceEpoch();
    bool deferred = false, broken = false;
    for (const QString &name : names) {
        const int number = store::MessageNumberOf(name);
        if (number < 0)
            continue;
        const QString stem = name.left(8);
        const QString fileName = stem + QStringLiteral(".OGM");
        const bool message = name.compare(fileName, Qt::CaseInsensitive) == 0;
        const qint64 claimed = claimTime(name);
        if (!message && (claimed < 0 || now - claimed < kStaleSendClaimSeconds))
            continue;
        const QString claim = dir + claimName(stem.toUpper(), s.sys.clock.now());
        try {
            fs.rename(dir + name, claim);
        } catch (const SystemError &e) {
            // Another gateway was first: the file is gone, or its claim is.
            if (e.kind() != ErrorKind::FileNotFound && e.kind() != ErrorKind::FileExists) {
                c.message(name + QStringLiteral(": ") + e.text());
                broken = true;
            }
            continue;
        }
        try {
            if (sendClaimed(c, po, claim, fileName) == Result::Deferred)
                deferred = true;
        } catch (const SystemError &e) {
            // The claim stays; a later run takes it back once it is stale.
            c.message(fileName + QStringLiteral(": ") + e.text());
            broken = true;
        }
    }
    return broken ? EX_IOERR : deferred ? EX_TEMPFAIL : EX_OK;
}

} // namespace parcelo::gateway
