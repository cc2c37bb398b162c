// The application object: start-up, the event loop, and the one place where errors
// raised by the window's handlers are shown.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Names the application after its program file and gives it its icon.
    void Initialize();

    // Creates a form owned by the application and stores it in `reference`. The first
    // form created is the main window: the loop ends when it closes. Forms are
    // destroyed, newest first, when the application is.
    template <class Form>
    void CreateForm(Form*& reference);

    // Shows the main window and runs the event loop until it closes.
    int Run();

    // The error box: the message (with a full stop added when it needs one), the
    // application's title as caption, an error icon and an "OK" button.
    void ShowException(const std::exception& error);

    // The program file's name up to its first full stop, every letter after the first
    // in lower case: "ZAV_CALC.EXE" gives "Zav_calc".
    QString Title() const;

    static QString TitleFromFileName(const QString& fileName);
    // A message as the error box shows it: a full stop is added when the last
    // character sorts above ".", so "...value" ends "...value." but "Done!" stays.
    static QString ErrorBoxText(const QString& message);

    // Runs one of our event handlers. Qt's signal and event code is not written to
    // have exceptions pass through it, so an exception leaving `handler` is held here
    // and rethrown from notify() once Qt has finished with the event; notify() then
    // shows it. Outside any event (a handler called directly) it is shown at once.
    void Handle(const std::function<void()>& handler) noexcept;

    bool notify(QObject* receiver, QEvent* event) override;

    QWidget* MainForm() const { return mainForm_; }

private:
    void AddForm(QWidget* form, std::function<void()> release);
    void ShowCurrentException() noexcept;

    QWidget* mainForm_ = nullptr;
    std::vector<std::function<void()>> releaseForms_;
    std::exception_ptr held_;
    int eventDepth_ = 0;
};

// The one application object, set while it exists.
extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& reference)
{
    auto form = std::make_unique<Form>(nullptr);
    reference = form.get();
    Form* created = form.release();
    AddForm(created, [&reference, created] {
        if (reference == created)
            reference = nullptr;
        delete created;
    });
}
