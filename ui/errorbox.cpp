#include "errorbox.h"

#include "zavcalc/errors.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <deque>
#include <utility>

QString ProgramTitle(const QString& fileName)
{
    QString title = fileName.section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString ProgramTitle()
{
    return ProgramTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

namespace {

struct PendingError {
    QPointer<QWidget> owner;
    QString text;
};

// The boxes are modal and shown one at a time: the errors waiting for the open box to
// close, and whether one is open.
struct ErrorBoxQueue {
    std::deque<PendingError> waiting;
    bool boxOpen = false;
};

ErrorBoxQueue& SharedQueue()
{
    static ErrorBoxQueue queue;
    return queue;
}

// At most this share of the screen's width for the message; a longer text (a pasted
// page, ten thousand digits) keeps its start and its end, with "…" between, so the
// closing quote and the reason stay in view.
constexpr double kMaxShareOfScreen = 0.6;

QString ShortenedToFit(const QString& text, const QFont& font, const QWidget* owner)
{
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int limit = screen ? int(screen->availableGeometry().width() * kMaxShareOfScreen) : 600;
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= limit)
        return text;
    return metrics.elidedText(text, Qt::ElideMiddle, limit);
}

// Shows one box and returns when it is closed.
void RunErrorBox(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ProgramTitle(), QString(), QMessageBox::Ok, owner);
    // A message quotes what the user typed, which may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ShortenedToFit(text, box.font(), owner));
    // The plain caption, without the "&" mnemonic Qt's own button text carries.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // Ctrl+C copies the message whole, even when the box shows it shortened.
    auto* copy = new QAction(&box);
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, &box,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    box.addAction(copy);
    box.exec();
}

}  // namespace

void ShowErrorBox(QWidget* owner, const std::exception& error)
{
    // UTF-8 keeps a NUL the message may hold, and the rule compares characters the same way.
    const QString text = QString::fromStdString(calc::ErrorBoxText(error));
    ErrorBoxQueue& queue = SharedQueue();
    queue.waiting.push_back({owner, text});
    if (queue.boxOpen)
        return;  // the open box's loop below shows it next
    queue.boxOpen = true;
    struct Closed {
        ErrorBoxQueue& queue;
        ~Closed() { queue.boxOpen = false; }
    } closed{queue};
    while (!queue.waiting.empty()) {
        PendingError next = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        RunErrorBox(next.owner, next.text);
    }
}
