/*
 * Owns the program's windows and turns exceptions that escape event handlers into error boxes. The
 * first window added is the main one: Run shows it, and its closing ends the loop. notify wraps
 * event delivery and hands what it catches to ShowException, so the loop goes on.
 */
#include "application.h"

#include "errorbox.h"
#include "formstyle.h"

#include <QIcon>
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
    // A vector does not promise the order in which it destroys its elements, so they are popped
    // one by one.
    while (!forms_.empty())
        forms_.pop_back();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    InitFormResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.xpm")));
    setDesktopFileName(QStringLiteral("io.github.zavcalc.ZavCalc"));
}

void TApplication::AddForm(std::unique_ptr<QWidget> form)
{
    // Only the main window's closing ends the program.
    form->setAttribute(Qt::WA_QuitOnClose, forms_.empty());
    forms_.push_back(std::move(form));
}

int TApplication::Run()
{
    if (forms_.empty())
        return 0;
    forms_.front()->show();
    return exec();
}

void TApplication::ShowException(const std::exception& error)
{
    QWidget* owner = activeWindow();
    ShowErrorBox(owner ? owner : MainForm(), error);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
    return false;
}
