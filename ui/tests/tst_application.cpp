// The application object: its title, its error box, and that no error escaping an
// event handler ends the program.
#include "Zavcalc_about.h"
#include "application.h"
#include "errorbox.h"
#include "modalwatch.h"
#include "zavcalc.h"

#include "zavcalc/errors.h"

#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

// Throws from its own event handler, not through a signal.
class Thrower : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw calc::EConvertError("'x' is not a valid floating point value");
        return QObject::event(event);
    }
};

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void title_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("as built") << "Zav_calc" << "Zav_calc";
        QTest::newRow("upper case with extension") << "ZAV_CALC.EXE" << "Zav_calc";
        QTest::newRow("first letter kept as it is") << "zavCalc" << "zavcalc";
        QTest::newRow("up to the first full stop") << "Zav.calc.exe" << "Zav";
        QTest::newRow("digits and signs untouched") << "ZAV-2_X" << "Zav-2_x";
        QTest::newRow("non-ASCII letters lowered too") << "ZÄV" << "Zäv";
        QTest::newRow("one letter") << "z" << "z";
    }

    void title()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QCOMPARE(ProgramTitle(fileName), title);
    }

    // The title follows the program file, whatever it is called: the test build also
    // runs a copy of this program named "TST_Application.Renamed".
    void titleIsTheProgramFilesName()
    {
        const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString expected = file == QLatin1String("TST_Application.Renamed")
                                     ? QStringLiteral("Tst_application")
                                     : QStringLiteral("tst_application");
        QCOMPARE(ProgramTitle(), expected);
        const SeenBox box = ReadMessageBox(
            [&] { Application->ShowException(calc::Exception("No distance unit")); });
        QCOMPARE(box.caption, expected);
    }

    void errorBoxText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "'abc' is not a valid floating point value"
                                << "'abc' is not a valid floating point value.";
        QTest::newRow("full stop already") << "Done." << "Done.";
        QTest::newRow("exclamation sorts below") << "Stop!" << "Stop!";
        QTest::newRow("comma sorts below") << "a," << "a,";
        QTest::newRow("hyphen sorts below") << "a-" << "a-";
        QTest::newRow("slash sorts above") << "a/" << "a/.";
        QTest::newRow("digit") << "error 42" << "error 42.";
        QTest::newRow("quote sorts below") << "'abc'" << "'abc'";
        QTest::newRow("blank sorts below") << "trailing " << "trailing ";
        QTest::newRow("non-ASCII") << "Höhe ä" << "Höhe ä.";
        QTest::newRow("empty") << "" << "";
        // A pasted text can hold U+0000; the whole of it is quoted, not just its start.
        const QString withNul = QStringLiteral("'1") + QChar(0) + QStringLiteral("5' is not a valid floating point value");
        QTest::newRow("NUL in the typed text") << withNul << withNul + QLatin1Char('.');
        QTest::newRow("typed markup stays text") << "'<b>x</b>' is not a valid floating point value"
                                                 << "'<b>x</b>' is not a valid floating point value.";
    }

    // The real error box, as ShowException opens it.
    void errorBoxText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        const SeenBox box = ReadMessageBox(
            [&] { Application->ShowException(calc::Exception(message.toStdString())); });
        QVERIFY(box.seen);
        QCOMPARE(box.text, shown);
        QVERIFY(box.plainText);
        QCOMPARE(box.caption, ProgramTitle());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{"OK"});
    }

    void errorFromAnEventHandlerIsShown()
    {
        Thrower thrower;
        const SeenBox box = ReadMessageBox([&] {
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &event);
        });
        QVERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("'x' is not a valid floating point value."));

        // Posted events go the same way.
        const SeenBox posted = ReadMessageBox([&] {
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            QTest::qWait(100);
        });
        QVERIFY(posted.seen);
    }

    // An error raised in a window's click handler is shown by the application; the
    // button is not left pressed and the next click works.
    void errorFromAClickHandlerIsShown()
    {
        TForm1 form;
        form.SetErrorPresenter([](const std::exception& error) { Application->ShowException(error); });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* button = form.findChild<QPushButton*>("Calcllbtn");
        form.findChild<QLineEdit*>("latd2")->setText(QStringLiteral("x"));

        const SeenBox box = ReadMessageBox([&] { QTest::mouseClick(button, Qt::LeftButton); });
        QVERIFY(box.seen);
        QCOMPARE(box.text, QStringLiteral("'x' is not a valid floating point value."));
        QCOMPARE(box.caption, ProgramTitle());
        QVERIFY(!button->isDown());

        form.findChild<QLineEdit*>("latd2")->setText(QStringLiteral("1"));
        const bool again = WithModal([&] { QTest::mouseClick(button, Qt::LeftButton); },
                                     [](QWidget* modal) { modal->close(); }, 500);
        QVERIFY(!again);
        QCOMPARE(form.findChild<QLineEdit*>("zavlat1")->text(), QStringLiteral("3600.0000"));
    }

    // Errors that are not ours show their what().
    void otherErrorsShowTheirText()
    {
        const SeenBox box = ReadMessageBox(
            [&] { Application->ShowException(std::runtime_error("out of range")); });
        QCOMPARE(box.text, QStringLiteral("out of range."));
    }

    // An error that arrives while a box is open is shown after it, not lost and not
    // stacked on top of it.
    void secondErrorWaitsForTheFirstBox()
    {
        QStringList shown;
        int openAtOnce = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const auto windows = QApplication::topLevelWidgets();
            openAtOnce = std::max(openAtOnce, int(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
                                      return qobject_cast<QMessageBox*>(w) && w->isVisible();
                                  })));
            shown << box->text();
            if (shown.size() == 1)
                Application->ShowException(calc::EOverflow());
            box->accept();
        });
        poll.start(20);
        ++ModalWatchers();
        Application->ShowException(calc::EConvertError("'a' is not a valid floating point value"));
        --ModalWatchers();
        QCOMPARE(shown, (QStringList{"'a' is not a valid floating point value.",
                                     "Floating point overflow."}));
        QCOMPARE(openAtOnce, 1);
    }

    // A text too wide for the screen is shortened in the middle, keeping its closing
    // quote and the reason in view; Ctrl+C still copies it whole.
    void longTextIsShortenedButCopiedWhole()
    {
        const QString digits(10000, QLatin1Char('7'));
        const QString message = "'" + digits + "' is not a valid floating point value";
        QString shownText;
        int boxWidth = 0;
        const bool seen = WithModal(
            [&] { Application->ShowException(calc::EConvertError(message.toStdString())); },
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                shownText = box->text();
                boxWidth = box->frameGeometry().width();
                QGuiApplication::clipboard()->clear();
                // The shortcut works in the active window, which a slow machine may not
                // have made the box yet.
                QVERIFY(QTest::qWaitForWindowActive(box));
                QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
                box->accept();
            });
        QVERIFY(seen);
        QVERIFY2(shownText.contains(QChar(0x2026)), qPrintable(shownText.left(80)));
        QVERIFY(shownText.startsWith("'777"));
        QVERIFY(shownText.endsWith("7' is not a valid floating point value."));
        QVERIFY(boxWidth <= QGuiApplication::primaryScreen()->availableGeometry().width());
        QCOMPARE(QGuiApplication::clipboard()->text(), message + ".");
    }

    // Start-up as Zav_calc does it, and the loop ending when the main window closes
    // from its Exit button.
    void runEndsWhenTheMainWindowCloses()
    {
        Application->CreateForm(Form1);
        Application->CreateForm(AboutBox);
        QVERIFY(Form1);
        QVERIFY(AboutBox);
        QCOMPARE(Application->MainForm(), static_cast<QWidget*>(Form1));
        QVERIFY(!AboutBox->isVisible());

        bool aboutHiddenWhileRunning = false;
        QTimer::singleShot(0, [&] {
            aboutHiddenWhileRunning = Form1->isVisible() && !AboutBox->isVisible();
            auto* exitButton = Form1->findChild<QPushButton*>("Button1");
            QTest::mouseClick(exitButton, Qt::LeftButton);
        });
        // Fails the test rather than hanging if the loop does not end.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);

        QCOMPARE(Application->Run(), 0);
        QVERIFY(aboutHiddenWhileRunning);
        QVERIFY(!Form1->isVisible());
    }
};

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    app.Initialize();
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
