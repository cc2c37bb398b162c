// Renders the main window after the typical use (a conversion and an offset), the
// About box and an error box to PNG files, for the README's pictures.
//   zavcalc_render <output-dir> [suffix]
#include "Zavcalc_about.h"
#include "application.h"
#include "zavcalc.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

template <class T>
T* Control(QWidget* window, const char* name)
{
    // findChild searches the whole tree below the window by object name and type. A control of
    // another type counts as missing, so callers get a usable pointer or an exception, never null.
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    if (!control)
        throw std::runtime_error(std::string("no control named ") + name);
    return control;
}

void Type(QWidget* window, const char* name, const QString& text)
{
    QLineEdit* field = Control<QLineEdit>(window, name);
    // With the old text selected, the first keystroke replaces it; otherwise the new text would be
    // added to what is there.
    field->selectAll();
    QTest::keyClicks(field, text);
}

void Pick(QWidget* window, const char* name, const QString& text)
{
    QComboBox* picker = Control<QComboBox>(window, name);
    // The text must match an entry exactly, case included: findText otherwise gives -1, which
    // leaves the picker with nothing selected.
    picker->setCurrentIndex(picker->findText(text));
}

void Click(QWidget* window, const char* name)
{
    // QAbstractButton is the common base of push buttons and radio buttons.
    QTest::mouseClick(Control<QAbstractButton>(window, name), Qt::LeftButton);
}

bool Save(QWidget* widget, const QString& path)
{
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED to write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output-dir> [suffix]\n", argv[0]);
        return 2;
    }
    TApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    bool ok = true;

    app.Initialize();
    app.CreateForm(Form1);
    app.CreateForm(AboutBox);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        return 1;

    // The typical use: 51 28 40 N, 0 0 5.31 W in DD MM SS, then 1 nautical mile at 90.
    Click(Form1, "ddmmss");
    Type(Form1, "latd1", "51");
    Type(Form1, "latm1", "28");
    Type(Form1, "lats", "40");
    Pick(Form1, "Lat_pickBox", "N");
    Type(Form1, "lond1", "0");
    Type(Form1, "lonm1", "0");
    Type(Form1, "lons", "5.31");
    Pick(Form1, "Lon_pickBox", "W");
    Click(Form1, "Calcllbtn");
    Click(Form1, "Miles_btn");
    Type(Form1, "off_brg", "90");
    Type(Form1, "off_dist", "1");
    Click(Form1, "offcalc_btn");
    // Lets the event loop run for 50 ms, so that pending updates are handled before the picture is
    // taken.
    QTest::qWait(50);
    // The &= keeps an earlier failure yet still calls Save, so one failed picture does not stop
    // the rest.
    ok &= Save(Form1, out.filePath("main-window" + suffix + ".png"));

    AboutBox->show();
    if (!QTest::qWaitForWindowExposed(AboutBox))
        return 1;
    ok &= Save(AboutBox, out.filePath("about-box" + suffix + ".png"));
    AboutBox->hide();

    // An error box, as a bad entry shows it.
    Type(Form1, "lonm1", "abc");
    // Must be armed before the click below: the box's exec() holds that click until the box
    // closes, and the timer fires inside its nested loop. The captured locals live until main
    // returns.
    QTimer::singleShot(200, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ok &= Save(box, out.filePath("error-box" + suffix + ".png"));
            box->close();
        } else {
            ok = false;
        }
    });
    Click(Form1, "Calcllbtn");
    return ok ? 0 : 1;
}
