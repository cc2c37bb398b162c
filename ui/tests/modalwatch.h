// Reading a modal window from a test: the window runs its own event loop inside the
// action that opens it, so it has to be looked at from a timer while it is open.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// How many WithModal calls are waiting for a modal window just now.
inline int& ModalWatchers()
{
    static int count = 0;
    return count;
}

// Closes any modal window nobody is waiting for, so that a test that opens one by
// mistake fails instead of waiting forever; `seen` collects what it closed.
class UnexpectedModalGuard {
public:
    UnexpectedModalGuard()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || ModalWatchers() > 0 || !modal->isVisible())
                return;
            QString what = modal->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                what += QLatin1String(": ") + box->text();
            seen << what;
            modal->close();
        });
        poll_.start(50);
    }
    QStringList seen;

private:
    QTimer poll_;
};

// Runs `action`. If a modal window opens meanwhile, `inspect` is called with it once
// (it should close it); a window still open `timeoutMs` later is closed so that a
// broken test fails instead of hanging. Returns whether a modal window opened.
inline bool WithModal(const std::function<void()>& action,
                      const std::function<void(QWidget*)>& inspect, int timeoutMs = 5000)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible())
            return;
        if (!seen) {
            seen = true;
            inspect(modal);
        } else if (clock.elapsed() > timeoutMs) {
            modal->close();
        }
    });
    poll.start();
    ++ModalWatchers();
    action();
    --ModalWatchers();
    poll.stop();
    return seen;
}

// What an error box showed.
struct SeenBox {
    bool seen = false;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal = false;
    bool plainText = false;
};

// Runs `action`, expecting a message box; reads it and closes it with its "OK" button,
// clicked with the mouse.
inline SeenBox ReadMessageBox(const std::function<void()>& action)
{
    SeenBox box;
    box.seen = WithModal(action, [&](QWidget* window) {
        auto* message = qobject_cast<QMessageBox*>(window);
        if (!message)
            return;
        box.caption = message->windowTitle();
        box.text = message->text();
        box.icon = message->icon();
        box.modal = message->isModal();
        box.plainText = message->textFormat() == Qt::PlainText;
        QAbstractButton* ok = nullptr;
        const auto buttons = message->buttons();
        for (QAbstractButton* button : buttons) {
            box.buttons << button->text();
            if (button->text() == QLatin1String("OK"))
                ok = button;
        }
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
    });
    return box;
}
