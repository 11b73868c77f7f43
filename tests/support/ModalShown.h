// SPDX-License-Identifier: MIT
// Acting on a modal box of Qt's own dialogs (QMessageBox, QInputDialog)
// from a test: their exec() blocks the caller, so the test hands over what
// to do with the box before it calls the code that shows it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace parcelo::test {

// Runs act on the modal box as soon as it is shown. Gives up after a few
// seconds, so that a missing box cannot hang the test.
inline void whenModalShown(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 300)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(modal);
    });
    timer->start(10);
}

} // namespace parcelo::test
