// SPDX-License-Identifier: MIT
// The real dialog services over Qt's QMessageBox and QInputDialog. Each box is
// a top-level window of its own with the given caption, so that it can be
// found by its title from outside the program. Texts are shown as plain text
// (a user id like <JOHN> is not markup), and the carriage returns that the
// program puts between lines without a line feed break the line as they do
// on the systems the post office comes from.
#include "platform/GuiDialogs.h"
#include "platform/GuiWindowFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace parcelo::platform {

namespace {

// A message box and an input box have the frame of a fixed dialog with its
// control menu and close box, and no minimize or maximize box.
constexpr WindowFrame kBoxFrame{Border::FixedDialog, true, false, false};

QString displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Stop:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgResult GuiDialogs::messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon)
{
    const OpenBox open(*this);
    const bool yesNo = buttons == MsgButtons::YesNo;
    QMessageBox box(qtIcon(icon), title, displayText(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    setWindowFrame(&box, kBoxFrame);
    // The first button is the default, as the program's users know it; a Yes/No
    // box closed without a choice has answered No.
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    if (yesNo)
        box.setEscapeButton(QMessageBox::No);
    const int pressed = box.exec();
    if (!yesNo)
        return MsgResult::Ok;
    return pressed == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

QString GuiDialogs::inputBox(const QString &prompt, const QString &title, bool hidden)
{
    const OpenBox open(*this);
    QInputDialog dialog;
    setWindowFrame(&dialog, kBoxFrame);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void GuiDialogs::beep()
{
    QApplication::beep();
}

bool installGermanTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace parcelo::platform
