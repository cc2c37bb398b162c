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

QString ErrorBoxText(const QString& message)
{
    // One rule for every front end; UTF-8 keeps a NUL and compares the same way.
    return QString::fromStdString(calc::ErrorBoxText(message.toStdString()));
}

QString ErrorMessage(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const calc::Exception*>(&error))
        return QString::fromStdString(ours->message());
    return QString::fromUtf8(error.what());
}

namespace {

struct PendingError {
    QPointer<QWidget> owner;
    QString text;
};

// Errors waiting for the box that is open now to close.
std::deque<PendingError>& Waiting()
{
    static std::deque<PendingError> waiting;
    return waiting;
}
bool boxOpen = false;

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

void Present(QWidget* owner, const QString& text)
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
    Waiting().push_back({owner, ErrorBoxText(ErrorMessage(error))});
    if (boxOpen)
        return;  // the open box's loop below shows it next
    boxOpen = true;
    struct Closed {
        ~Closed() { boxOpen = false; }
    } closed;
    while (!Waiting().empty()) {
        PendingError next = std::move(Waiting().front());
        Waiting().pop_front();
        Present(next.owner, next.text);
    }
}
