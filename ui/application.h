// The application object: start-up, the event loop, and the windows it owns.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class QWidget;

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    // Destroys the windows, newest first, while the application still exists.
    ~TApplication() override;

    // Gives the application its icon and its desktop file name. (No display name:
    // X11 desktops would append it to every window title.)
    void Initialize();

    // Creates a window owned by the application and stores it in `reference`. The
    // first window created is the main window: the loop ends when it closes. A window
    // that shows its own errors is given ShowException to show them with.
    template <class Form>
    void CreateForm(Form*& reference);

    // Shows the main window and runs the event loop until it closes; returns the
    // loop's exit code.
    int Run();

    // The error box (errorbox.h), over the active window, or the main window when none
    // of ours is active.
    void ShowException(const std::exception& error);

    // Our handlers catch and show their own errors. An exception thrown from any other
    // event handler ends here instead of in Qt's event code, and is shown the same way.
    bool notify(QObject* receiver, QEvent* event) override;

    QWidget* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

private:
    void AddForm(std::unique_ptr<QWidget> form);

    std::vector<std::unique_ptr<QWidget>> forms_;
};

// The one application object, set while it exists.
extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& reference)
{
    auto form = std::make_unique<Form>(nullptr);
    if constexpr (requires(Form& f) { f.SetErrorPresenter([](const std::exception&) {}); })
        form->SetErrorPresenter([this](const std::exception& error) { ShowException(error); });
    reference = form.get();
    AddForm(std::move(form));
}
