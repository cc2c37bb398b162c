#include "application.h"

#include "formstyle.h"

#include "errors.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <stdexcept>
#include <utility>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    for (auto release = releaseForms_.rbegin(); release != releaseForms_.rend(); ++release)
        (*release)();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    InitFormResources();
    setApplicationDisplayName(Title());
    setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.xpm")));
    setDesktopFileName(QStringLiteral("io.github.zavcalc.ZavCalc"));
}

void TApplication::AddForm(QWidget* form, std::function<void()> release)
{
    if (!mainForm_) {
        mainForm_ = form;
        form->setAttribute(Qt::WA_QuitOnClose, true);
    } else {
        // Only the main window's closing ends the program.
        form->setAttribute(Qt::WA_QuitOnClose, false);
    }
    releaseForms_.push_back(std::move(release));
}

int TApplication::Run()
{
    if (!mainForm_)
        return 0;
    mainForm_->show();
    return exec();
}

QString TApplication::TitleFromFileName(const QString& fileName)
{
    QString title = fileName.section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString TApplication::Title() const
{
    return TitleFromFileName(QFileInfo(applicationFilePath()).fileName());
}

QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowException(const std::exception& error)
{
    QWidget* owner = activeWindow();
    if (!owner)
        owner = mainForm_;
    // what() stops at a NUL, which a pasted text may hold; our own errors know their
    // whole message.
    const auto* ours = dynamic_cast<const calc::Exception*>(&error);
    const QString message =
        ours ? QString::fromStdString(ours->message()) : QString::fromUtf8(error.what());
    QMessageBox box(QMessageBox::Critical, Title(), ErrorBoxText(message), QMessageBox::Ok, owner);
    // A message quotes what the user typed, which may look like markup.
    box.setTextFormat(Qt::PlainText);
    // The plain caption, without the "&" mnemonic Qt's own button text carries.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

void TApplication::ShowCurrentException() noexcept
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

void TApplication::Handle(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        if (eventDepth_ > 0)
            held_ = std::current_exception();
        else
            ShowCurrentException();
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    try {
        ++eventDepth_;
        try {
            result = QApplication::notify(receiver, event);
        } catch (...) {
            --eventDepth_;
            throw;
        }
        --eventDepth_;
        if (held_) {
            std::exception_ptr held = std::exchange(held_, nullptr);
            std::rethrow_exception(held);
        }
    } catch (...) {
        ShowCurrentException();
    }
    return result;
}
