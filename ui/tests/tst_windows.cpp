// Drives the real main window and About box through their controls, by object name,
// with mouse clicks and key presses.
#include "Zavcalc_about.h"
#include "errorbox.h"
#include "formdriver.h"
#include "modalwatch.h"
#include "zavcalc.h"

#include "batch.h"
#include "tool.h"
#include "generated_cases.h"
#include "known_answers.h"
#include "zavcalc/position.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// The six entry fields of the DD MM SS style, greyed while DD MM.MM is chosen. The tests loop over
// this list together with kMinutesFields, so a new entry field belongs in exactly one of the two.
// The order within the list carries no meaning.
const QStringList kSecondsFields{"lond1", "latm1", "lonm1", "latd1", "lons", "lats"};
const QStringList kMinutesFields{"lond2", "latm2", "lonm2", "latd2"};
const QStringList kOffsetEntryFields{"off_brg", "off_dist"};
// In the order the offset handler writes them.
const QStringList kOffsetResultFields{"zav_off_lat", "zav_off_long", "GoutLatd", "GoutLatm",
                                      "GoutLats",    "GoutLond",     "GoutLonm", "GoutLons",
                                      "GoutLatns",   "GoutLonew"};
// The same fields in the order of the table of known answers: each coordinate's letter
// after its seconds.
const QStringList kTableOffsetFields{"zav_off_lat", "zav_off_long", "GoutLatd", "GoutLatm",
                                     "GoutLats",    "GoutLatns",    "GoutLond", "GoutLonm",
                                     "GoutLons",    "GoutLonew"};
// Listed in the order the buttons stand in their group, top to bottom. At start none of them is
// chosen, which startState checks through this list.
const QStringList kUnitOptions{"Feet_btn", "Metres_btn", "Miles_btn"};

// Relative luminance contrast, as the WCAG defines it.
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB encoding of one colour channel, given as 0 to 1. Very dark values follow
        // a straight line, the rest a power curve. The weights below apply to linear light, so
        // skipping this step would give wrong ratios.
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // is at least 1. Adding 0.05 keeps the divisor above zero: black on white gives 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Counts by collecting each pixel's value in a set. Alpha is part of the value, so a transparent
// pixel and an opaque one with the same red, green and blue count as two colours. An empty image
// gives 0.
int DistinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            colours.insert(argb.pixel(x, y));
    return int(colours.size());
}

// "latd1=51" and the like.
using Entries = QStringList;


}  // namespace

// Qt Test runs init, one test function and cleanup for each data row, so no window state passes
// from one row to the next. A slot ending in _data fills the table for the slot of the same name.
// The helpers above "private slots" are not run as tests; a helper placed among the slots must
// take parameters, as enterCommand does, or Qt Test would call it.
class WindowsTest : public QObject, private FormDriver {
    Q_OBJECT

private:
    // Owned here. The global AboutBox borrows this pointer during the aboutBox test and is cleared
    // in cleanup before the object goes.
    std::unique_ptr<TAboutBox> about_;
    // Lives longer than both windows: made before them in init and released after them in cleanup,
    // so that a box shown while they are built or destroyed is noticed too.
    std::unique_ptr<UnexpectedModalGuard> unexpected_;

    QWidget* client() const { return form_->centralWidget(); }
    // Gives a control's place relative to the central widget even when its parent is a group box,
    // so the tables can hold one set of coordinates. A button at (8, 16) inside the frame at (8,
    // 56) comes out at (16, 72).
    QRect clientRect(QWidget* widget) const
    {
        return QRect(widget->mapTo(client(), QPoint(0, 0)), widget->size());
    }

    // Asks for both signs of a greyed field, the disabled state and the colour, since either could
    // be changed without the other. The palette answers for the widget's present state, so a
    // disabled field is judged by its disabled colour.
    bool greyed(const QString& name) const
    {
        QLineEdit* f = field(name);
        return !f->isEnabled() && f->palette().color(QPalette::Base) == TForm1::GreyedColour;
    }
    // Not the opposite of greyed(): an enabled field in some other colour is neither. That is why
    // the tests assert open() and greyed() separately instead of negating one of them.
    bool open(const QString& name) const
    {
        QLineEdit* f = field(name);
        return f->isEnabled() && f->palette().color(QPalette::Base) == TForm1::OpenColour;
    }

    // Enters the texts in list order. The name is what stands before the first "=" and the value
    // is all that follows it, so "latd2=" empties the field. Names ending in "pickBox" go to
    // pick() with the text unchanged; other values pass through Local() first.
    void typeAll(const Entries& entries)
    {
        for (const QString& entry : entries) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString value = entry.section(QLatin1Char('='), 1);
            if (name.endsWith(QLatin1String("pickBox")))
                pick(name, value);
            else
                type(name, Local(value));
        }
    }

    // Everything a user could see change in the window, one line per control.
    QStringList look() const
    {
        QStringList lines;
        // An editable picker has a line edit of its own inside it. It is skipped here because the
        // picker's text is recorded in the loop over the combo boxes.
        for (QLineEdit* f : client()->findChildren<QLineEdit*>()) {
            if (qobject_cast<QComboBox*>(f->parentWidget()))
                continue;
            lines << QStringLiteral("%1 '%2' %3 %4")
                         .arg(f->objectName(), f->text(),
                              f->isEnabled() ? "enabled" : "disabled",
                              f->palette().color(QPalette::Base).name());
        }
        for (QComboBox* c : client()->findChildren<QComboBox*>())
            lines << QStringLiteral("%1 '%2' %3 items").arg(c->objectName(), c->currentText()).arg(c->count());
        for (QAbstractButton* b : client()->findChildren<QAbstractButton*>())
            lines << QStringLiteral("%1 %2 %3").arg(b->objectName(),
                                                    b->isChecked() ? "checked" : "unchecked",
                                                    b->isDown() ? "down" : "up");
        // The reference position is not visible, but an action that silently moved it would change
        // the next offset, so it belongs in the snapshot. Seventeen significant digits are enough
        // to tell any two different doubles apart.
        lines << QStringLiteral("reference %1 %2")
                     .arg(form_->Reference().latitude, 0, 'g', 17)
                     .arg(form_->Reference().longitude, 0, 'g', 17);
        // Sorting makes two snapshots comparable even if the order in which findChildren returns
        // the controls changes between them.
        lines.sort();
        return lines;
    }

private slots:
    void init()
    {
        // The guard comes first so that it is already watching while the two windows are
        // constructed.
        unexpected_ = std::make_unique<UnexpectedModalGuard>();
        form_ = std::make_unique<TForm1>();
        about_ = std::make_unique<TAboutBox>();
        form_->show();
        form_->activateWindow();
        // Key presses in the tests go to QApplication::focusWidget(), which needs an active
        // window. Without this wait the first keys of a test could be sent before any widget has
        // the focus.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup()
    {
        // Cleared before about_ is released, so that the global never points at a destroyed
        // window. It is done for each test, whether or not the test set it.
        AboutBox = nullptr;
        about_.reset();
        form_.reset();
        // The list is copied out before the guard is released, and the check comes last: a failing
        // QVERIFY2 returns at once, and by then both windows and the guard are already gone.
        const QStringList unexpected = unexpected_->seen;
        unexpected_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable("unexpected box: " + unexpected.join(" / ")));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("rect");
        struct Row {
            const char* name;
            const char* kind;
            const char* caption;
            int x, y, w, h;
        };
        // Positions and sizes in pixels, relative to the central widget. This holds for the radio
        // buttons as well, although their parents are the group boxes: ddmmss at (16, 72) lies
        // inside degrees, which starts at (8, 56). The caption stays empty for edit fields and
        // pickers, where controls() does not compare it.
        const Row rows[] = {
            {"Label16", "QLabel", "Zav! Offset Calculator", 224, 8, 170, 24},
            {"Label2", "QLabel", "Deg", 192, 48, 20, 13},
            {"Label3", "QLabel", "Min", 240, 48, 17, 13},
            {"Label4", "QLabel", "Sec", 288, 48, 19, 13},
            {"Label5", "QLabel", "Deg", 368, 48, 20, 13},
            {"Label6", "QLabel", "Min", 432, 48, 17, 13},
            {"Lattitude", "QLabel", "Lattitude", 128, 72, 41, 13},
            {"Label1", "QLabel", "Longitude", 128, 96, 47, 13},
            {"Label7", "QLabel", "Zav! Lattitude", 216, 136, 60, 13},
            {"Label8", "QLabel", "Zav! Longitude", 392, 136, 66, 13},
            {"Label12", "QLabel", "Zav! Co-ordinates", 360, 184, 78, 13},
            {"Label20", "QLabel", "Geographic Offset Position", 488, 184, 126, 13},
            {"Label9", "QLabel", "Offsets", 208, 192, 41, 16},
            {"Label13", "QLabel", "for offset position", 360, 200, 80, 13},
            {"Label17", "QLabel", "Deg", 496, 200, 20, 13},
            {"Label18", "QLabel", "Min", 536, 200, 17, 13},
            {"Label19", "QLabel", "Sec", 576, 200, 19, 13},
            {"Label10", "QLabel", "True Brg", 152, 224, 41, 13},
            {"Label14", "QLabel", "Zav! Lattitude", 272, 232, 60, 13},
            {"Label11", "QLabel", "Distance", 152, 264, 42, 13},
            {"Label15", "QLabel", "Zav! Longitude", 272, 264, 66, 13},
            {"latd1", "QLineEdit", "", 184, 64, 33, 21},
            {"latm1", "QLineEdit", "", 232, 64, 33, 21},
            {"lats", "QLineEdit", "", 280, 64, 33, 21},
            {"lond1", "QLineEdit", "", 184, 96, 33, 21},
            {"lonm1", "QLineEdit", "", 232, 96, 33, 21},
            {"lons", "QLineEdit", "", 280, 96, 33, 21},
            {"latd2", "QLineEdit", "", 360, 64, 33, 21},
            {"latm2", "QLineEdit", "", 408, 64, 81, 21},
            {"lond2", "QLineEdit", "", 360, 96, 33, 21},
            {"lonm2", "QLineEdit", "", 408, 96, 81, 21},
            {"zavlat1", "QLineEdit", "", 200, 152, 105, 21},
            {"zavlon1", "QLineEdit", "", 368, 152, 113, 21},
            {"off_brg", "QLineEdit", "", 216, 224, 41, 21},
            {"off_dist", "QLineEdit", "", 216, 256, 41, 21},
            {"zav_off_lat", "QLineEdit", "", 352, 224, 113, 21},
            {"zav_off_long", "QLineEdit", "", 352, 256, 113, 21},
            {"GoutLatd", "QLineEdit", "", 488, 224, 33, 21},
            {"GoutLond", "QLineEdit", "", 488, 256, 33, 21},
            {"GoutLatm", "QLineEdit", "", 528, 224, 33, 21},
            {"GoutLonm", "QLineEdit", "", 528, 256, 33, 21},
            {"GoutLats", "QLineEdit", "", 568, 224, 33, 21},
            {"GoutLons", "QLineEdit", "", 568, 256, 33, 21},
            {"GoutLatns", "QLineEdit", "", 608, 224, 17, 21},
            {"GoutLonew", "QLineEdit", "", 608, 256, 17, 21},
            {"Lat_pickBox", "QComboBox", "", 320, 64, 33, 21},
            {"Lon_pickBox", "QComboBox", "", 320, 96, 33, 21},
            {"degrees", "QGroupBox", "Degrees Style", 8, 56, 113, 65},
            {"ddmmss", "QRadioButton", "DD MM SS", 16, 72, 89, 17},
            {"ddmmmm", "QRadioButton", "DD MM.MM", 16, 96, 89, 17},
            {"RadioGroup1", "QGroupBox", "Distance Style", 8, 200, 129, 105},
            {"Feet_btn", "QRadioButton", "Feet", 24, 224, 89, 17},
            {"Metres_btn", "QRadioButton", "Metres", 24, 248, 81, 17},
            {"Miles_btn", "QRadioButton", "Naut. Miles", 24, 272, 89, 17},
            {"Calcllbtn", "QPushButton", "Calculate", 520, 64, 75, 25},
            {"Reset_btn", "QPushButton", "Reset", 520, 104, 75, 25},
            {"offcalc_btn", "QPushButton", "Calculate", 176, 288, 65, 25},
            {"Button1", "QPushButton", "Exit", 272, 328, 65, 25},
        };
        // The control's name doubles as the row's tag, so a failure names the control and a single
        // one can be run by giving its tag on the command line.
        for (const Row& row : rows)
            QTest::newRow(row.name) << QString(row.name) << QString(row.kind)
                                    << QString(row.caption) << QRect(row.x, row.y, row.w, row.h);
    }

    // Every control where the design puts it, with its caption. Labels may be wider
    // than designed (never narrower) so that the fallback font is not cut off.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QRect, rect);
        QWidget* widget = control(name);
        QVERIFY(widget->inherits(qPrintable(kind)));
        QVERIFY(widget->isVisible());
        const QRect actual = clientRect(widget);
        // Position and height must match exactly for each kind of control. Width is checked below,
        // because labels have a looser rule for it than the others.
        QCOMPARE(actual.topLeft(), rect.topLeft());
        QCOMPARE(actual.height(), rect.height());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), caption);
            QVERIFY2(actual.width() >= rect.width(), qPrintable(QString::number(actual.width())));
        } else {
            QCOMPARE(actual.width(), rect.width());
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                QCOMPARE(button->text(), caption);
            if (auto* frame = qobject_cast<QGroupBox*>(widget))
                QCOMPARE(frame->title(), caption);
        }
    }

    // No caption is cut off and no control covers another, at the window's own font.
    void nothingClippedOrOverlapping()
    {
        QList<QWidget*> leaves;
        for (QWidget* w : client()->findChildren<QWidget*>()) {
            // Takes the controls placed directly on the window or inside a group box. Deeper
            // widgets, such as the edit field within a picker, are left out; they naturally lie on
            // top of their owner and would be reported as overlaps.
            const bool placed = w->parentWidget() == client() ||
                                qobject_cast<QGroupBox*>(w->parentWidget());
            // Group boxes are dropped from the list because they enclose their radio buttons on
            // purpose. Their titles are checked on their own at the end.
            if (!placed || qobject_cast<QGroupBox*>(w))
                continue;
            leaves << w;
        }
        // Guards against an empty or short list, with which the loops below would pass without
        // checking anything. The table in controls_data holds 56 controls that are not group
        // boxes, so a few may be removed before this needs changing.
        QVERIFY(leaves.size() > 50);
        for (QWidget* w : leaves) {
            if (auto* label = qobject_cast<QLabel*>(w))
                QVERIFY2(label->width() >= label->sizeHint().width(),
                         qPrintable(label->objectName() + " is clipped"));
            // Compares the button with the width of its text alone, not with its size hint, which
            // would also count the style's padding and the round indicator of a radio button.
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                         qPrintable(button->objectName() + " is clipped"));
            QVERIFY2(client()->rect().contains(clientRect(w)),
                     qPrintable(w->objectName() + " is outside the window"));
        }
        // Starting j at i + 1 tests each pair once and never a control against itself. Controls
        // may touch: one whose last pixel column is 352 and a neighbour starting at 353 do not
        // intersect.
        for (int i = 0; i < leaves.size(); ++i)
            for (int j = i + 1; j < leaves.size(); ++j)
                QVERIFY2(!clientRect(leaves[i]).intersects(clientRect(leaves[j])),
                         qPrintable(leaves[i]->objectName() + " overlaps " +
                                    leaves[j]->objectName()));
        for (QGroupBox* frame : client()->findChildren<QGroupBox*>()) {
            const int titleWidth = frame->fontMetrics().horizontalAdvance(frame->title());
            // The title must leave more than 8 pixels of the frame's width free. "Degrees Style"
            // in its frame 113 wide has to be narrower than 105.
            QVERIFY2(titleWidth < frame->width() - 8, qPrintable(frame->objectName()));
        }
    }

    void windowLook()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Zav Offset Calculator V1.0b"));
        QCOMPARE(client()->size(), QSize(636, 370));
        // This position holds where the screen has room for the whole window, as keptOnScreen
        // works out; on a smaller screen the window is moved and this comparison would not hold.
        QCOMPARE(form_->pos(), QPoint(234, 151));

        // Sizes are fixed in pixels rather than points, so the captions keep their size whatever
        // resolution the screen reports. The layout is in pixels too and depends on this.
        QCOMPARE(form_->font().pixelSize(), 11);
        QCOMPARE(control<QLabel>("Label16")->font().pixelSize(), 19);
        QCOMPARE(control<QLabel>("Label9")->font().pixelSize(), 13);
        QCOMPARE(form_->font().families().value(0), QStringLiteral("MS Sans Serif"));
        // The line above checks the font asked for; QFontInfo tells which font the system really
        // picked. The first is the same everywhere, while the second may be the fallback on a
        // machine without that font.
        const QString family = QFontInfo(control<QLabel>("Lattitude")->font()).family();
        QVERIFY2(family == "MS Sans Serif" || family == "Liberation Sans", qPrintable(family));

        const QImage icon(QStringLiteral(":/icons/MAINICON.xpm"));
        QCOMPARE(icon.size(), QSize(32, 32));
        QVERIFY(DistinctColours(icon) <= 16);
        QVERIFY(!form_->windowIcon().isNull());
        // Both sides are brought to one format first, because images in different formats do not
        // compare equal even when their pixels show the same colours.
        QCOMPARE(form_->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                 icon.convertToFormat(QImage::Format_ARGB32));

        // Greyed fields must still be readable.
        const QPalette greyed = field("latd1")->palette();
        // latd1 is greyed here because the window starts in the DD MM.MM style. The Disabled
        // colours are named explicitly, and 4.5 is the WCAG's minimum contrast for text of normal
        // size.
        QVERIFY(Contrast(greyed.color(QPalette::Disabled, QPalette::Text),
                         greyed.color(QPalette::Disabled, QPalette::Base)) >= 4.5);
        // With equal colours, greyed() and open() would differ by the enabled state alone, and a
        // user would see no difference between the two sorts of field.
        QVERIFY(TForm1::GreyedColour != TForm1::OpenColour);
    }

    void startState()
    {
        QVERIFY(control<QRadioButton>("ddmmmm")->isChecked());
        QVERIFY(!control<QRadioButton>("ddmmss")->isChecked());
        for (const QString& unit : kUnitOptions)
            QVERIFY2(!control<QRadioButton>(unit)->isChecked(), qPrintable(unit));

        // DD MM.MM is the style at start, so its four fields are open and the six of the other
        // style are greyed. Both sorts already hold "0", which lets a conversion run before
        // anything is typed.
        for (const QString& name : kMinutesFields) {
            QVERIFY2(open(name), qPrintable(name));
            QCOMPARE(text(name), QStringLiteral("0"));
        }
        for (const QString& name : kSecondsFields) {
            QVERIFY2(greyed(name), qPrintable(name));
            QCOMPARE(text(name), QStringLiteral("0"));
        }
        QCOMPARE(texts(kOffsetEntryFields), QStringList({"0", "0"}));
        QCOMPARE(texts({"zavlat1", "zavlon1"}), QStringList({"", ""}));
        // The first eight result fields are empty; the last two are the letter fields, checked
        // separately below. This relies on the letters standing at the end of kOffsetResultFields.
        QCOMPARE(texts(kOffsetResultFields.mid(0, 8)), QStringList(8, QString()));
        // The letter fields keep their design blank.
        QCOMPARE(texts({"GoutLatns", "GoutLonew"}), QStringList({" ", " "}));

        // Fields never greyed or opened keep the default field colour.
        const QColor plain = QLineEdit().palette().color(QPalette::Base);
        for (const QString& name : kOffsetEntryFields + kOffsetResultFields + QStringList{"zavlat1", "zavlon1"}) {
            QVERIFY2(field(name)->isEnabled(), qPrintable(name));
            QCOMPARE(field(name)->palette().color(QPalette::Base), plain);
        }

        auto* lat = control<QComboBox>("Lat_pickBox");
        auto* lon = control<QComboBox>("Lon_pickBox");
        QVERIFY(lat->isEditable() && lon->isEditable());
        QCOMPARE(lat->currentText(), QStringLiteral("N"));
        QCOMPARE(lon->currentText(), QStringLiteral("E"));
        QStringList latItems, lonItems;
        for (int i = 0; i < lat->count(); ++i)
            latItems << lat->itemText(i);
        for (int i = 0; i < lon->count(); ++i)
            lonItems << lon->itemText(i);
        // The third item differs between the pickers: a single space for latitude, an empty text
        // for longitude. The comparison is exact, so swapping one for the other fails here.
        QCOMPARE(latItems, QStringList({"N", "S", " "}));
        QCOMPARE(lonItems, QStringList({"E", "W", ""}));

        // Pressing "Calculate" straight away converts 0 0 N, 0 0 E.
        click("Calcllbtn");
        QCOMPARE(texts({"zavlat1", "zavlon1"}), Local({"0.0000", "0.0000"}));
    }

    void styleSwitchResetsFieldsButNotChoices()
    {
        // A conversion, an offset and typing in every kind of field first.
        click("Miles_btn");
        // South is chosen so that the letter result becomes S, which is not the picker's start
        // value. After the style switch, a letter that was kept can then be told from one that was
        // set again.
        typeAll({"latd2=33", "latm2=56.32", "Lat_pickBox=S", "lond2=151", "lonm2=10.62"});
        click("Calcllbtn");
        typeAll({"off_brg=0", "off_dist=1"});
        click("offcalc_btn");
        QCOMPARE(text("GoutLatns"), QStringLiteral("S"));
        // Held as a separate value, since the window's own reference is read again after the
        // switch and has to be equal to this earlier one.
        const calc::ReferencePosition reference = form_->Reference();

        click("ddmmss");
        QVERIFY(control<QRadioButton>("ddmmss")->isChecked());
        QVERIFY(!control<QRadioButton>("ddmmmm")->isChecked());
        for (const QString& name : kSecondsFields)
            QVERIFY2(open(name), qPrintable(name));
        for (const QString& name : kMinutesFields)
            QVERIFY2(greyed(name), qPrintable(name));
        // All ten coordinate fields and the two offset entries go back to "0", those of the newly
        // opened style and those just greyed alike.
        for (const QString& name : kSecondsFields + kMinutesFields + kOffsetEntryFields)
            QCOMPARE(text(name), QStringLiteral("0"));
        QCOMPARE(texts({"zavlat1", "zavlon1"}), QStringList({"", ""}));
        // The eight number results are emptied, while the two letters stay as the offset left
        // them. The expected list is therefore eight empty texts followed by "S" and "E".
        QCOMPARE(texts(kOffsetResultFields), (QStringList(8, QString()) << "S" << "E"));
        QCOMPARE(control<QComboBox>("Lat_pickBox")->currentText(), QStringLiteral("S"));
        QVERIFY(control<QRadioButton>("Miles_btn")->isChecked());
        QCOMPARE(form_->Reference().latitude, reference.latitude);
        QCOMPARE(form_->Reference().longitude, reference.longitude);

        // Switching back is tested as well, since the window starts in DD MM.MM and would not
        // otherwise show that this style's fields can be opened again.
        click("ddmmmm");
        for (const QString& name : kMinutesFields)
            QVERIFY2(open(name), qPrintable(name));
        for (const QString& name : kSecondsFields)
            QVERIFY2(greyed(name), qPrintable(name));
    }

    void selectedStyleClickedAgainChangesNothing()
    {
        // A conversion is made first so that there is something to lose: the window now holds 12,
        // 3.5 and two results, and a click that ran the style switch again would clear them.
        typeAll({"latd2=12", "latm2=3.5"});
        click("Calcllbtn");
        const QStringList before = look();
        click("ddmmmm");
        QCOMPARE(look(), before);
    }

    void resetKeepsStyleChoicesLettersAndReference()
    {
        click("ddmmss");
        click("Feet_btn");
        // The start lies 5.31 seconds west of the zero meridian, roughly 100 m. The offset of
        // 10000 feet at 45 degrees goes about 2.1 km east and so crosses it, which is why the
        // result letter expected later is E while the picker still says W.
        typeAll({"latd1=51", "latm1=28", "lats=40", "lond1=0", "lonm1=0", "lons=5.31",
                 "Lon_pickBox=W"});
        click("Calcllbtn");
        typeAll({"off_brg=45", "off_dist=10000"});
        click("offcalc_btn");
        const QStringList offsetBefore = texts(kOffsetResultFields);
        // Changed after the offset, so that picker and result letter disagree (S and N). The
        // checks below can then show that Reset leaves both alone and does not copy one to the
        // other.
        pick("Lat_pickBox", "S");
        const calc::ReferencePosition reference = form_->Reference();

        click("Reset_btn");
        QVERIFY(control<QRadioButton>("ddmmss")->isChecked());
        QVERIFY(control<QRadioButton>("Feet_btn")->isChecked());
        for (const QString& name : kSecondsFields) {
            QVERIFY2(open(name), qPrintable(name));
            QCOMPARE(text(name), QStringLiteral("0"));
        }
        for (const QString& name : kMinutesFields) {
            QVERIFY2(greyed(name), qPrintable(name));
            QCOMPARE(text(name), QStringLiteral("0"));
        }
        QCOMPARE(texts({"zavlat1", "zavlon1"}), QStringList({"", ""}));
        QCOMPARE(texts(kOffsetResultFields), (QStringList(8, QString()) << "N" << "E"));
        QCOMPARE(control<QComboBox>("Lat_pickBox")->currentText(), QStringLiteral("S"));
        QCOMPARE(control<QComboBox>("Lon_pickBox")->currentText(), QStringLiteral("W"));
        QCOMPARE(form_->Reference().latitude, reference.latitude);
        QCOMPARE(form_->Reference().longitude, reference.longitude);

        // The offset still starts from the position converted before the reset.
        pick("Lat_pickBox", "N");
        // The picker was first set back to N because an offset takes its hemisphere from there,
        // and the entries are typed again to match the first run. With the same inputs, equal
        // results show that the reference survived Reset.
        typeAll({"off_brg=45", "off_dist=10000"});
        click("offcalc_btn");
        QCOMPARE(texts(kOffsetResultFields), offsetBefore);
    }

    void unitAndStyleAreIndependent()
    {
        // The two option groups must be separate: if the five radio buttons shared one group,
        // choosing a unit would uncheck the style. Each click is followed by a check on the other
        // group.
        click("ddmmss");
        click("Feet_btn");
        QVERIFY(control<QRadioButton>("ddmmss")->isChecked());
        click("Metres_btn");
        QVERIFY(!control<QRadioButton>("Feet_btn")->isChecked());
        QVERIFY(control<QRadioButton>("ddmmss")->isChecked());
        // And the conversion still reads the DD MM SS fields.
        typeAll({"latd1=10", "latm1=30", "lats=0"});
        click("Calcllbtn");
        // 10 degrees and 30 minutes are 10 * 3600 + 30 * 60 = 37800 seconds. The DD MM.MM fields
        // hold "0", so reading the wrong style would show 0.0000.
        QCOMPARE(text("zavlat1"), Local("37800.0000"));
        click("ddmmmm");
        QVERIFY(control<QRadioButton>("Metres_btn")->isChecked());
    }

    // Types a command of the table of known answers into the window, as a user would:
    // the style or unit chosen, each text typed into its field or picker; numbers with
    // the regional separator, or exactly as written when `asWritten`.
    void enterCommand(const QStringList& command, bool asWritten = false)
    {
        // The first word is the kind and the second the form: "dms" or anything else for a
        // conversion, the distance unit for an offset. The values after them have to stand in the
        // order of the names chosen below.
        const QString kind = command.value(0), form = command.value(1);
        QStringList names;
        if (kind == "convert" && form == "dms") {
            selectStyle("ddmmss");
            names = {"latd1", "latm1", "lats", "Lat_pickBox", "lond1", "lonm1", "lons", "Lon_pickBox"};
        } else if (kind == "convert") {
            selectStyle("ddmmmm");
            names = {"latd2", "latm2", "Lat_pickBox", "lond2", "lonm2", "Lon_pickBox"};
        } else {
            click(form == "ft" ? "Feet_btn" : form == "m" ? "Metres_btn" : "Miles_btn");
            names = {"off_brg", "off_dist", "Lat_pickBox"};
        }
        // A conversion in DD MM SS has 8 values, one in DD MM.MM has 6 and an offset has 3, plus
        // the two leading words. The check comes before the loop so that command[i + 2] stays
        // within the list.
        QCOMPARE(command.size(), names.size() + 2);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& value = command[i + 2];
            if (names[i].endsWith(QLatin1String("pickBox")))
                pick(names[i], value);
            else
                type(names[i], asWritten ? value : Local(value));
        }
    }

    // Every case of the table of known answers, typed into a fresh window. An offset
    // first converts the position it starts from (the last successful conversion above
    // it in the table), so each row stands alone.
    void knownAnswers_data()
    {
        QTest::addColumn<QStringList>("from");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("expected");
        // Carries the last successful conversion from row to row while the table is read. It stays
        // empty until there is one, and knownAnswers() then skips the preparation.
        QStringList from;
        for (const auto& c : known_answers::load(ZAVCALC_KNOWN_ANSWERS)) {
            const auto list = [](const std::vector<std::string>& texts) {
                QStringList out;
                for (const std::string& t : texts)
                    out << QString::fromStdString(t);
                return out;
            };
            // The row is added before "from" is updated, so a conversion gets the one before it,
            // not itself. Its window then already shows results, and an error row can prove that
            // they are left alone.
            QTest::newRow(c.where().c_str()) << from << list(c.command) << list(c.expected);
            // A conversion that ends in an error does not become the start of later rows, because
            // it leaves the window's reference where it was.
            if (c.isConvert() && !c.expectsError())
                from = list(c.command);
        }
    }

    void knownAnswers()
    {
        QFETCH(QStringList, from);
        QFETCH(QStringList, command);
        QFETCH(QStringList, expected);
        if (!from.isEmpty()) {
            enterCommand(from);
            click("Calcllbtn");
        }
        const bool convert = command.first() == "convert";
        // The table puts N or S straight after the latitude seconds, so kTableOffsetFields is used
        // for comparing with it. The before and after snapshots use the other order, which is fine
        // as they are compared with each other.
        const QStringList results = convert ? QStringList{"zavlat1", "zavlon1"} : kTableOffsetFields;
        const QString button = convert ? "Calcllbtn" : "offcalc_btn";
        enterCommand(command);
        // Taken after the command is entered, not before: entering it may switch the style, and a
        // switch clears the results. What must stay unchanged is what stood there just before the
        // click.
        const QStringList before = texts({"zavlat1", "zavlon1"}) + texts(kOffsetResultFields);

        // An expected error is a single text starting with "ERROR: ". Those 7 characters are cut
        // off to get the message itself.
        if (expected.size() == 1 && expected.first().startsWith("ERROR: ")) {
            const QString message = expected.first().mid(7);
            // The click is handed over as a function because it does not return while the box is
            // open; ReadMessageBox has to run it and deal with the box meanwhile.
            const SeenBox box = ReadMessageBox([&] { click(button); });
            QVERIFY(box.seen);
            // The box adds a full stop after a message ending in a letter.
            QVERIFY(message.back().isLetter());
            QCOMPARE(box.text, message + ".");
            QCOMPARE(texts({"zavlat1", "zavlon1"}) + texts(kOffsetResultFields), before);
            return;
        }
        click(button);
        QCOMPARE(texts(results), Local(expected));
        // A result wider than its field shows its beginning, where it is read from, and
        // the whole text on hover.
        for (const QString& name : results) {
            // Setting a text leaves a line edit's cursor at its end, which scrolls a long result
            // so that its first digits are hidden. Cursor position 0 shows that the field was put
            // back to its beginning.
            QCOMPARE(field(name)->cursorPosition(), 0);
            QCOMPARE(field(name)->toolTip(), field(name)->text());
        }
        if (!convert) {
            // The conversion's results stay, and offsets do not accumulate: the same
            // click again gives the same results.
            QCOMPARE(texts({"zavlat1", "zavlon1"}), before.mid(0, 2));
            click("offcalc_btn");
            QCOMPARE(texts(results), Local(expected));
        }
    }

    // The command-line tool gives the texts the window shows: a sample of generated
    // commands typed into one window, one after the other, and run through the tool's
    // line processor beside it, both keeping their reference from command to command.
    void commandLineToolShowsTheWindowsTexts()
    {
        const std::string separator = QString(QLocale::system().decimalPoint()).toStdString();
        // The tool's default separator is the one this window uses.
        QCOMPARE(cli::SystemDecimalSeparator(), separator);
        // The window's rule: an offset after a failed conversion starts from the reference
        // kept, as the user has seen the error box.
        cli::BatchOptions windowRule{calc::NumberFormat{separator}, false};
        // Must be set before the processor is built from these options. With the rule on, the tool
        // would treat an offset after a failed conversion differently from the window and the two
        // would part ways.
        windowRule.offsetsNeedTheirConversion = false;
        cli::LineProcessor tool(windowRule);
        // The seed is fixed, so each run types the same 60 commands and a failure can be repeated.
        // The separator is passed in so that the generated numbers are already written the
        // regional way.
        generated::CaseGenerator generate(20261216, separator);
        int failures = 0;
        for (int n = 0; n < 60; ++n) {
            std::vector<std::string> fields = generate.next();
            // An offset without a hemisphere takes the last conversion's in the tool; the
            // window takes its picker's text, so type that.
            if (fields[0] == "offset" && fields.size() == 4)
                fields.push_back(tool.latHemisphere());
            // The views point into the strings held by fields, so they are made after the
            // hemisphere may have been added: growing the vector can move its strings and leave
            // earlier views dangling.
            std::vector<std::string_view> views(fields.begin(), fields.end());
            // The tool goes first because its result decides whether the window is expected to
            // show a box. Both must process the same commands in the same order, since each keeps
            // its own reference between them.
            const cli::LineResult line = tool.processFields(views);

            QStringList command;
            for (const std::string& f : fields)
                command << QString::fromStdString(f);
            const QString what = command.join(QLatin1Char('|'));
            // Typed as written, since the generator has already used the regional separator and
            // some of its texts are meant to be invalid. Converting them could change which error
            // they cause.
            enterCommand(command, true);
            const bool convert = fields[0] == "convert";
            const QString button = convert ? "Calcllbtn" : "offcalc_btn";
            const QStringList results = convert ? QStringList{"zavlat1", "zavlon1"} : kTableOffsetFields;
            const QString toolSays = QString::fromStdString(line.text);
            if (line.failed()) {
                ++failures;
                const SeenBox box = ReadMessageBox([&] { click(button); });
                QVERIFY2(box.seen, qPrintable(what));
                QCOMPARE(box.text, QString::fromStdString(line.errorBoxText));
            } else {
                click(button);
                // The tool puts its results on one line with tabs between them. Joining the
                // window's fields the same way compares the texts, their number and their order in
                // one step.
                QCOMPARE(texts(results).join(QLatin1Char('\t')), toolSays);
            }
        }
        // The sample holds errors as well as results.
        QVERIFY(failures > 0 && failures < 60);
    }

    // Whatever is in the fields of the style not selected is never read.
    void otherStyleFieldsAreIgnored()
    {
        typeAll({"latd2=1", "lond2=2"});
        // The text is set directly because these fields are greyed and take no typing. "junk" is
        // no number, so reading any one of them would bring up an error box, and the guard would
        // fail the test in cleanup.
        for (const QString& name : kSecondsFields)
            field(name)->setText(QStringLiteral("junk"));
        click("Calcllbtn");
        QCOMPARE(texts({"zavlat1", "zavlon1"}), Local({"3600.0000", "7200.0000"}));

        // Switching the style sets the coordinate fields back to "0", which also removes the first
        // junk. The new junk therefore has to be written after the switch, into the fields that
        // have now become greyed.
        click("ddmmss");
        // 3 degrees are 3 * 3600 = 10800 seconds and 4 degrees are 14400. These differ from the
        // values of the first half, so a result left over from it would be noticed.
        typeAll({"latd1=3", "lond1=4"});
        for (const QString& name : kMinutesFields)
            field(name)->setText(QStringLiteral("junk"));
        click("Calcllbtn");
        QCOMPARE(texts({"zavlat1", "zavlon1"}), Local({"10800.0000", "14400.0000"}));
    }

    // The typical use with the keyboard alone: Tab between controls, arrows within an
    // option group, Space to press.
    void typicalUseFromTheKeyboard()
    {
        // The focused widget is looked up afresh for each key, as Tab moves the focus. Sending the
        // keys to a fixed widget would bypass the tab order that this test is about.
        auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        auto typeHere = [](const QString& value) {
            QTest::keyClicks(QApplication::focusWidget(), Local(value));
        };
        // Stops after 40 presses, so a control that Tab cannot reach gives false instead of an
        // endless loop. It presses nothing when the control has the focus already.
        auto tabTo = [&](const QString& name) {
            for (int i = 0; i < 40 && !control(name)->hasFocus(); ++i)
                key(Qt::Key_Tab);
            return control(name)->hasFocus();
        };

        QVERIFY(tabTo("ddmmmm"));
        // The two style options stand one above the other with ddmmss on top, so one Up from
        // ddmmmm chooses it. This opens the fields that are filled in next.
        key(Qt::Key_Up);
        QVERIFY(control<QRadioButton>("ddmmss")->isChecked());
        QVERIFY(tabTo("latd1"));
        // Each value is followed by one Tab, so the list has to match the tab order of this style:
        // degrees, minutes, seconds and letter for latitude, then the same for longitude.
        for (const char* value : {"51", "28", "40", "N", "0", "0", "5.31", "W"}) {
            typeHere(value);
            key(Qt::Key_Tab);
        }
        QVERIFY(tabTo("Calcllbtn"));
        key(Qt::Key_Space);
        // 51 * 3600 + 28 * 60 + 40 = 185320. Longitude counts eastwards through the full circle of
        // 1296000 seconds, so 5.31 seconds west becomes 1296000 - 5.31 = 1295994.69.
        QCOMPARE(texts({"zavlat1", "zavlon1"}), Local({"185320.0000", "1295994.6900"}));

        QVERIFY(tabTo("Feet_btn"));
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Space);
        QVERIFY(control<QRadioButton>("Miles_btn")->isChecked());
        QVERIFY(tabTo("off_brg"));
        typeHere("90");
        key(Qt::Key_Tab);
        typeHere("1");
        key(Qt::Key_Tab);
        QVERIFY(control("offcalc_btn")->hasFocus());
        key(Qt::Key_Space);
        // One nautical mile east at this latitude is about 96.34 seconds of longitude, 60 divided
        // by the cosine of 51.48 degrees. Starting 5.31 seconds west leaves 91.03 east, shown as 0
        // degrees, 1 minute and 31.03 seconds with the letter E.
        QCOMPARE(texts(kOffsetResultFields),
                 Local({"185320.0000", "91.0263", "51", "28", "40.0058", "0", "1", "31.0263", "N", "E"}));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters in DD MM SS minutes")
            << "ddmmss" << "Miles_btn" << Entries{"latm1=abc"} << "Calcllbtn"
            << "'abc' is not a valid floating point value.";
        QTest::newRow("empty degrees")
            << "ddmmmm" << "Miles_btn" << Entries{"latd2="} << "Calcllbtn"
            << "'' is not a valid floating point value.";
        // The seconds are spoilt before the degrees, yet the degrees must be reported: what counts
        // is the order in which the button reads the fields, not the order of typing.
        QTest::newRow("first bad field in reading order")
            << "ddmmss" << "Miles_btn" << Entries{"lats=x2", "latd1=x1"} << "Calcllbtn"
            << "'x1' is not a valid floating point value.";
        // Both entries are bad and the distance is the one reported, although the bearing stands
        // above it in the window. The row fixes this reading order.
        QTest::newRow("distance before bearing")
            << "ddmmmm" << "Feet_btn" << Entries{"off_brg=b?", "off_dist=d?"} << "offcalc_btn"
            << "'d?' is not a valid floating point value.";
        // The empty unit makes errors() skip its preparing offset. Choosing a unit there could not
        // be undone, as a click on a chosen radio button does not clear it.
        QTest::newRow("no distance unit")
            << "ddmmmm" << "" << Entries{"off_brg=90", "off_dist=1"} << "offcalc_btn"
            << "No distance unit is selected: choose Feet, Metres or Naut. Miles.";
        // 1e39 is a proper number for a double but lies above the largest single-precision value,
        // about 3.4e38. It therefore passes as a number and fails later with a different message.
        QTest::newRow("too big for single precision")
            << "ddmmmm" << "Metres_btn" << Entries{"lonm2=1e39"} << "Calcllbtn"
            << "Floating point overflow.";
    }

    // An error shows the box and leaves the window exactly as it was.
    void errors()
    {
        QFETCH(QString, style);
        QFETCH(QString, unit);
        QFETCH(Entries, entries);
        QFETCH(QString, button);
        QFETCH(QString, message);
        selectStyle(style);
        typeAll(style == "ddmmss" ? Entries{"latd1=51", "latm1=28", "lats=40", "lond1=1"}
                                  : Entries{"latd2=51", "latm2=28.5", "lond2=1"});
        click("Calcllbtn");
        // Rows with a unit also make an offset first, so that the offset results hold something.
        // Empty fields staying empty would say little about whether an error clears them.
        if (!unit.isEmpty()) {
            click(unit);
            typeAll({"off_brg=30", "off_dist=2"});
            click("offcalc_btn");
            QVERIFY(!text("GoutLatd").isEmpty());
        }
        QVERIFY(!text("zavlat1").isEmpty());
        typeAll(entries);
        // The snapshot is taken with the bad texts already in their fields. They must still be
        // there after the box is closed, so that the user can correct them.
        const QStringList before = look();

        const SeenBox box = ReadMessageBox([&] { click(button); });
        QVERIFY2(box.seen, "no error box appeared");
        QCOMPARE(box.text, message);
        QCOMPARE(box.caption, ProgramTitle());
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{"OK"});
        QVERIFY(box.modal);
        QCOMPARE(look(), before);
        QVERIFY(form_->isVisible());

        // The window carries on working.
        typeAll(style == "ddmmss" ? Entries{"latd1=1", "latm1=0", "lats=0", "lonm1=0", "lons=0"}
                                  : Entries{"latd2=1", "latm2=0", "lonm2=0"});
        // The entries just typed replace each coordinate text that a row may have spoilt. The bad
        // offset entries may remain, because this button does not read them. One degree gives
        // 3600.
        click("Calcllbtn");
        QCOMPARE(text("zavlat1"), Local("3600.0000"));
    }

    void greyedFieldsTakeNoTypingResultFieldsAreNotRead()
    {
        // A disabled field drops the key presses, so the "0" stays. This is also why other tests
        // use setText to put something into a greyed field.
        QTest::keyClicks(field("latd1"), "42");
        QCOMPARE(text("latd1"), QStringLiteral("0"));

        typeAll({"latd2=10"});
        // The result fields do accept typing. The values put in here are meant to be plainly
        // wrong, so that a calculation reading any of them would not reach the expected numbers.
        type("zavlat1", "999");
        type("zav_off_lat", "999");
        type("GoutLatns", "S");
        click("Calcllbtn");
        QCOMPARE(text("zavlat1"), Local("36000.0000"));
        click("Miles_btn");
        typeAll({"off_brg=0", "off_dist=60"});
        type("zavlat1", "-5");
        click("offcalc_btn");
        // 60 nautical miles due north are one degree: 36000 + 3600 = 39600, or 11 0 0. The -5
        // typed into zavlat1 has no effect because the offset starts from the stored reference,
        // not from the displayed text.
        QCOMPARE(texts(kOffsetResultFields),
                 Local({"39600.0000", "0.0000", "11", "0", "0.0000", "0", "0", "0.0000", "N", "E"}));
    }

    void enterAndEscPressNothing_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QList<int>>("keys");
        // The keys are tried one after the other in the same window. The button rows below use Esc
        // alone, since Enter on a focused button does press it, as enterPressesTheFocusedButton
        // shows.
        const QList<int> all{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
        QTest::newRow("in an entry field") << "latd2" << all;
        QTest::newRow("in the distance field") << "off_dist" << all;
        QTest::newRow("in a hemisphere picker") << "Lat_pickBox" << all;
        QTest::newRow("Esc on a Calculate button") << "Calcllbtn" << QList<int>{Qt::Key_Escape};
        QTest::newRow("Esc on the Exit button") << "Button1" << QList<int>{Qt::Key_Escape};
    }

    // The window has no default or cancel button: Enter in a field and Esc anywhere
    // press nothing.
    void enterAndEscPressNothing()
    {
        QFETCH(QString, focus);
        QFETCH(QList<int>, keys);
        // Bad texts, so that a Calculate pressed by mistake would show an error box.
        click("Miles_btn");
        typeAll({"latd2=x", "off_dist=y"});
        QWidget* target = control(focus);
        target->setFocus();
        // Focus can arrive a little later through the event loop, so the test waits for it. The
        // keys go to the focused widget and would otherwise reach the wrong one.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        const QStringList before = look();
        const bool boxOpened = WithModal(
            [&] {
                for (int key : keys)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
                // Gives a box that opens with a delay time to appear before the snapshot is
                // compared. Without the wait, such a box would go unnoticed by this test.
                QTest::qWait(50);
            },
            [](QWidget* modal) { modal->close(); });
        QVERIFY(!boxOpened);
        QCOMPARE(look(), before);
        QVERIFY(form_->isVisible());
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return on Calculate") << "Calcllbtn" << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        // A real keypad Enter arrives with the keypad modifier set, and the test sends it the same
        // way so that code looking at the modifiers sees what a user's key would send.
        QTest::newRow("keypad Enter on Calculate")
            << "Calcllbtn" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Return on the offset's Calculate") << "offcalc_btn" << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("Return on Reset") << "Reset_btn" << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter on Exit")
            << "Button1" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    }

    // Enter or keypad Enter on a focused button presses it, as Space does.
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        click("Miles_btn");
        // The coordinates are typed but not converted. The Calculate row expects 51 * 3600 + 30 *
        // 60 = 185400. The offset row still starts from the initial reference on the equator,
        // where one mile east is 60 seconds; from 51.5 degrees it would be about 96.
        typeAll({"latd2=51", "latm2=30", "off_brg=90", "off_dist=1"});
        QWidget* target = control(button);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        if (button == "Calcllbtn")
            QCOMPARE(text("zavlat1"), Local("185400.0000"));
        else if (button == "offcalc_btn")
            QCOMPARE(text("zav_off_long"), Local("60.0000"));
        else if (button == "Reset_btn")
            QCOMPARE(text("latd2"), QStringLiteral("0"));
        else
            QTRY_VERIFY(!form_->isVisible());
    }

    // A text that is one of a picker's items but for its case becomes the item when the
    // picker is left or Enter is pressed ("n" is N); while it is typed it stays as typed,
    // and a text that is no item stays too. The page's pickers do the same.
    void typedLetterBecomesItsItem()
    {
        auto* lat = control<QComboBox>("Lat_pickBox");
        auto* lon = control<QComboBox>("Lon_pickBox");
        lat->setFocus();
        QTRY_VERIFY(lat->lineEdit()->hasFocus());
        // The text must still be "n" right after typing. Correcting it at this stage would
        // interfere with someone who is about to type more characters.
        pick("Lat_pickBox", "n");
        QCOMPARE(lat->currentText(), QStringLiteral("n"));
        QTest::keyClick(lat->lineEdit(), Qt::Key_Tab);
        QCOMPARE(lat->currentText(), QStringLiteral("N"));
        lon->setFocus();
        QTRY_VERIFY(lon->lineEdit()->hasFocus());
        pick("Lon_pickBox", "w");
        // Enter is the second way to confirm, tested on the other picker, which keeps the focus.
        // The first picker was corrected by leaving it with Tab.
        QTest::keyClick(lon->lineEdit(), Qt::Key_Return);
        QCOMPARE(lon->currentText(), QStringLiteral("W"));
        lat->setFocus();
        QTRY_VERIFY(lat->lineEdit()->hasFocus());
        // "nx" begins like an item but is none. It has to stay as typed, so the correction must
        // compare whole texts and not just their beginnings.
        pick("Lat_pickBox", "nx");
        QTest::keyClick(lat->lineEdit(), Qt::Key_Tab);
        QCOMPARE(lat->currentText(), QStringLiteral("nx"));
    }

    // A letter typed into a hemisphere picker and confirmed with Enter is the picker's
    // text, not a new item: the lists stay as designed.
    void pickerListsStayAsDesigned()
    {
        for (const auto& [name, items] : {std::pair{QStringLiteral("Lat_pickBox"), QStringList{"N", "S", " "}},
                                          std::pair{QStringLiteral("Lon_pickBox"), QStringList{"E", "W", ""}}}) {
            auto* picker = control<QComboBox>(name);
            pick(name, "Q");
            // By default an editable Qt combo box adds the typed text to its list on Enter. "Q"
            // and "x" are no items, so either would show up in the list if that behaviour were on.
            // Both Enter keys are tried.
            QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
            pick(name, "x");
            QTest::keyClick(picker->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
            QStringList listed;
            for (int i = 0; i < picker->count(); ++i)
                listed << picker->itemText(i);
            QCOMPARE(listed, items);
            QCOMPARE(picker->currentText(), QStringLiteral("x"));
        }
    }

    // A screen reader announces a hemisphere picker by what it is for, whatever letter it
    // holds; the letter is its value. (Qt's own combo box interface gives its text as
    // its name on Linux.)
    void pickersAnnouncedByPurpose()
    {
        for (const auto& [name, letters] :
             {std::pair{QStringLiteral("Lat_pickBox"), QStringList{"N", "S", "x"}},
              std::pair{QStringLiteral("Lon_pickBox"), QStringList{"E", "W", "y"}}}) {
            auto* picker = control<QComboBox>(name);
            // Qt keeps and owns this interface, so it is not deleted here. It is fetched once,
            // before the letters are changed, and must then report each new letter and not the one
            // it started with.
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(picker);
            QVERIFY(spoken);
            QCOMPARE(spoken->role(), QAccessible::ComboBox);
            QVERIFY(!picker->accessibleName().isEmpty());
            // The last letter in each list is not an item of the picker, which shows that the
            // value comes from the edit text and not from the chosen list entry.
            for (const QString& letter : letters) {
                pick(name, letter);
                QCOMPARE(spoken->text(QAccessible::Name), picker->accessibleName());
                QCOMPARE(spoken->text(QAccessible::Value), letter);
            }
            // Its list and its edit field, as with any editable combo box.
            QCOMPARE(spoken->childCount(), 2);
            // Interfaces are compared through the widgets behind them. The list comes first and
            // the edit field second, and the child's index and parent must agree with that, since
            // a screen reader moves in both directions.
            QCOMPARE(spoken->child(0)->object(), static_cast<QObject*>(picker->view()));
            QCOMPARE(spoken->child(1)->object(), static_cast<QObject*>(picker->lineEdit()));
            QCOMPARE(spoken->indexOfChild(spoken->child(1)), 1);
            QCOMPARE(spoken->child(1)->parent()->object(), static_cast<QObject*>(picker));
            QVERIFY(spoken->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        }
    }

    // With no unit chosen yet (as at start) the arrow keys choose, as they do once one
    // is; Tab alone chooses nothing.
    void arrowsChooseInAGroupWithNothingChosen()
    {
        auto* feet = control<QRadioButton>("Feet_btn");
        auto* metres = control<QRadioButton>("Metres_btn");
        auto* miles = control<QRadioButton>("Miles_btn");
        feet->setFocus();
        QTRY_VERIFY(feet->hasFocus());
        // Confirms that giving the focus to a radio button does not choose it. If it did, the
        // arrow keys below would start from a chosen group and the special case would go untested.
        QVERIFY(!feet->isChecked() && !metres->isChecked() && !miles->isChecked());
        // Down moves on from the focused option and chooses the next one, so the first press gives
        // Metres, not Feet. Focus must move along with the choice, because the next key is sent to
        // metres.
        QTest::keyClick(feet, Qt::Key_Down);
        QVERIFY(metres->isChecked());
        QVERIFY(metres->hasFocus());
        QTest::keyClick(metres, Qt::Key_Down);
        QVERIFY(miles->isChecked());
        QTest::keyClick(miles, Qt::Key_Up);
        QVERIFY(metres->isChecked());
        QVERIFY(!miles->isChecked());
        // The style group is untouched by all this.
        QVERIFY(control<QRadioButton>("ddmmmm")->isChecked());
    }

    // Up from the first option wraps to the last, as in a chosen group.
    void arrowUpFromTheFirstOptionWraps()
    {
        auto* feet = control<QRadioButton>("Feet_btn");
        feet->setFocus();
        QTRY_VERIFY(feet->hasFocus());
        QTest::keyClick(feet, Qt::Key_Up);
        QVERIFY(control<QRadioButton>("Miles_btn")->isChecked());
    }

    // At the designed position where the window fits its screen, moved onto the screen
    // where it does not (a small or scaled screen).
    void keptOnScreen()
    {
        const QRect available = form_->screen()->availableGeometry();
        // The place and outer size of the whole window, 8 pixels wider and 46 taller than the
        // central widget checked in windowLook. It decides which of the two rules below applies.
        const QRect designed(QPoint(234, 151), QSize(644, 416));
        if (available.contains(designed)) {
            QCOMPARE(form_->pos(), designed.topLeft());
            return;
        }
        const QRect frame = form_->frameGeometry();
        QVERIFY2(frame.left() >= available.left() && frame.top() >= available.top(),
                 qPrintable(QStringLiteral("frame at %1,%2").arg(frame.left()).arg(frame.top())));
        // QRect::right() is left + width - 1, hence the + 1. A window wider than the screen cannot
        // fit, so its left edge has to line up with the screen's: with 640 pixels available, the
        // designed 644 take that branch.
        if (designed.width() <= available.width())
            QVERIFY(frame.left() + designed.width() <= available.right() + 1);
        else
            QCOMPARE(frame.left(), available.left());
        // There is no branch for a window that is too tall, because the check above already makes
        // sure that its top edge is on the screen.
        if (designed.height() <= available.height())
            QVERIFY(frame.top() + designed.height() <= available.bottom() + 1);
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("stops");
        // These stops are common to both styles and follow the coordinate fields. The offset
        // entries stand between the buttons because Tab reaches them there.
        const QStringList buttons{"Calcllbtn", "Reset_btn", "off_brg", "off_dist", "offcalc_btn",
                                  "Button1"};
        const QStringList results{"GoutLatd", "GoutLond", "GoutLatm", "GoutLonm",
                                  "GoutLats", "GoutLons", "GoutLatns", "GoutLonew"};
        const QStringList secondsStyle{"latd1", "latm1", "lats", "Lat_pickBox",
                                       "lond1", "lonm1", "lons", "Lon_pickBox"};
        // Here the pickers come before the number fields, unlike in the other style. They keep
        // their places in one fixed order, and the fields of the greyed style drop out around
        // them.
        const QStringList minutesStyle{"Lat_pickBox", "Lon_pickBox", "latd2", "latm2",
                                       "lond2", "lonm2"};
        QTest::newRow("DD MM SS")
            << "ddmmss" << ""
            << secondsStyle + buttons + QStringList{"ddmmss", "Feet_btn"} + results;
        // With no unit chosen, Tab stops at the first option, Feet_btn. The row after this one
        // chooses metres and expects the stop at Metres_btn instead.
        QTest::newRow("DD MM.MM")
            << "ddmmmm" << ""
            << minutesStyle + buttons + QStringList{"ddmmmm", "Feet_btn"} + results;
        QTest::newRow("DD MM.MM, metres")
            << "ddmmmm" << "Metres_btn"
            << minutesStyle + buttons + QStringList{"ddmmmm", "Metres_btn"} + results;
    }

    // Tab visits the open fields and controls in the designed order, skips the greyed
    // fields and the four simulator-coordinate result fields, stops once in each option
    // group, and wraps round.
    void tabOrder()
    {
        QFETCH(QString, style);
        QFETCH(QString, unit);
        QFETCH(QStringList, stops);
        selectStyle(style);
        if (!unit.isEmpty())
            click(unit);
        QWidget* first = control(stops.first());
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QStringList visited;
        // Runs once more than there are stops, so that the last name recorded shows where Tab
        // leads after the final stop. It must be the first one again.
        for (int i = 0; i <= stops.size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            // An editable picker's inner edit field counts as the picker.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentWidget();
            // A missing focus is recorded as "(none)", so the comparison at the end shows at which
            // stop the order broke.
            visited << (focused ? focused->objectName() : QStringLiteral("(none)"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, stops + QStringList{stops.first()});
    }

    void menusAndAccelerators()
    {
        auto* bar = control<QMenuBar>("MainMenu1");
        QCOMPARE(form_->menuBar(), bar);
        auto* file = control<QMenu>("File1");
        auto* help = control<QMenu>("Help1");
        // Compares the menu bar's entries as a whole, which fixes their order and also fails if a
        // third menu is added.
        QCOMPARE(bar->actions(), (QList<QAction*>{file->menuAction(), help->menuAction()}));
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(help->title(), QStringLiteral("&Help"));
        QCOMPARE(file->actions(), QList<QAction*>{control<QAction>("Exit1")});
        QCOMPARE(help->actions(), QList<QAction*>{control<QAction>("About1")});
        QCOMPARE(control<QAction>("Exit1")->text(), QStringLiteral("E&xit"));
        QCOMPARE(control<QAction>("About1")->text(), QStringLiteral("About"));

        // Alt+letter opens a menu only when no other control uses the same letter.
        QStringList letters;
        // Finds the letter after a single "&", which Qt underlines and uses with Alt: "&File"
        // gives f. The letters are lowered because Alt does not distinguish case.
        const QRegularExpression mnemonic(QStringLiteral("&([^&])"));
        QStringList captions{file->title(), help->title()};
        for (QAbstractButton* b : client()->findChildren<QAbstractButton*>())
            captions << b->text();
        for (QLabel* l : client()->findChildren<QLabel*>())
            captions << l->text();
        for (QGroupBox* g : client()->findChildren<QGroupBox*>())
            captions << g->title();
        for (const QString& caption : captions) {
            const auto match = mnemonic.match(caption);
            if (match.hasMatch())
                letters << match.captured(1).toLower();
        }
        // A set drops duplicates, so its size is smaller than the list's as soon as two captions
        // share a letter. Menu items are not collected, since their letters work only while their
        // menu is open.
        QCOMPARE(letters.size(), QSet<QString>(letters.begin(), letters.end()).size());

        QTest::keyClick(form_.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(file));
        // Esc must close the menu and nothing else, so the window is checked to be still visible
        // afterwards.
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
        QVERIFY(form_->isVisible());
    }

    void exit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Exit button") << "button";
        QTest::newRow("File > Exit from the keyboard") << "menu";
    }

    void exit()
    {
        QFETCH(QString, how);
        if (how == "button") {
            click("Button1");
        } else {
            QTest::keyClick(form_.get(), Qt::Key_F, Qt::AltModifier);
            // The menu has to be open before X is sent, because X is the mnemonic of its "E&xit"
            // item and would do nothing useful in the main window.
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
        }
        QTRY_VERIFY(!form_->isVisible());
    }

    void aboutBox_data()
    {
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<bool>("global");
        QTest::newRow("OK clicked") << "click" << true;
        QTest::newRow("Enter, OK being the default") << "enter" << true;
        QTest::newRow("close box") << "close" << true;
        QTest::newRow("the window's own, without the global one") << "click" << false;
    }

    // Help > About, from the keyboard, shows the About box modally; it closes again
    // and the main window is as it was.
    void aboutBox()
    {
        QFETCH(QString, closeBy);
        QFETCH(bool, global);
        // Set after init, since the main window must read the global at the time Help > About is
        // chosen. A null value stands for a program that never created a global About box.
        AboutBox = global ? about_.get() : nullptr;
        typeAll({"latd2=5"});
        const QStringList before = look();
        bool wasModal = false, wasAboutBox = false;
        QString caption;
        QPoint offCentre;
        // The first function opens the box and is held up while it is open. The second one runs
        // meanwhile with the open box. It stores what it sees for checking afterwards, because a
        // box made by the window itself may be gone by then.
        const bool opened = WithModal(
            [&] {
                QTest::keyClick(form_.get(), Qt::Key_H, Qt::AltModifier);
                QTRY_VERIFY(QApplication::activePopupWidget());
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            },
            [&](QWidget* modal) {
                // With the global set, it must be that very object that opens. Without it, any
                // window of the right class will do, as the test has no pointer to compare with.
                wasAboutBox = global ? modal == about_.get() : qobject_cast<TAboutBox*>(modal) != nullptr;
                wasModal = modal->isModal();
                caption = modal->windowTitle();
                offCentre = modal->frameGeometry().center() -
                            modal->screen()->availableGeometry().center();
                auto* ok = modal->findChild<QPushButton*>("OKButton");
                if (closeBy == "click" && ok)
                    QTest::mouseClick(ok, Qt::LeftButton);
                else if (closeBy == "enter")
                    QTest::keyClick(modal, Qt::Key_Return);
                else if (closeBy == "close")
                    modal->close();
            });
        QVERIFY(opened);
        QVERIFY(wasAboutBox);
        QVERIFY(wasModal);
        QCOMPARE(caption, QStringLiteral("About ZavCalc"));
        // Within a window frame's width of the centre (the main window is far off it).
        QVERIFY2(offCentre.manhattanLength() <= 10, "not centred on the screen");
        // Shows that the box has really been closed and no longer blocks the main window,
        // whichever of the three ways was used.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(look(), before);
    }

    void aboutBoxContents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("rect");
        // Positions are relative to the parent: the About box for Panel1 and OKButton, Panel1 for
        // the rest. ProgramIcon and Panel1 can therefore both be at (8, 8).
        QTest::newRow("Panel1") << "Panel1" << "" << QRect(8, 8, 281, 161);
        QTest::newRow("ProgramIcon") << "ProgramIcon" << "" << QRect(8, 8, 65, 57);
        QTest::newRow("ProductName") << "ProductName" << "Product Name" << QRect(88, 16, 68, 13);
        QTest::newRow("Label1") << "Label1" << "ZavCalc" << QRect(168, 16, 34, 13);
        QTest::newRow("Version") << "Version" << "Version" << QRect(88, 40, 35, 13);
        QTest::newRow("Comments") << "Comments" << "Comments" << QRect(8, 104, 49, 13);
        QTest::newRow("Label4") << "Label4" << "Comments, bug reports, cash etc. to:-" << QRect(72, 104, 176, 13);
        QTest::newRow("Label5") << "Label5" << "" << QRect(72, 128, 153, 13);
        QTest::newRow("OKButton") << "OKButton" << "OK" << QRect(111, 180, 75, 25);
    }

    void aboutBoxContents()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, rect);
        QWidget* widget = about_->findChild<QWidget*>(name);
        QVERIFY(widget);
        // Labels and the picture are placed within Panel1.
        QWidget* frame = name == "Panel1" || name == "OKButton" ? about_.get()
                                                                : about_->findChild<QWidget*>("Panel1");
        QCOMPARE(widget->parentWidget(), frame);
        QCOMPARE(widget->pos(), rect.topLeft());
        QCOMPARE(widget->height(), rect.height());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label may be wider than designed but not narrower. It must also hold its whole
            // text in one line unless it wraps, and end before the panel's last pixel column:
            // below 280 in a panel 281 wide.
            QVERIFY(widget->width() >= rect.width());
            QVERIFY(widget->width() >= label->sizeHint().width() || label->wordWrap());
            QVERIFY2(widget->geometry().right() < frame->width() - 1, "runs past the panel");
            // The picture and Label5 have an empty caption in the table and skip this comparison.
            // The text of Label5 is checked in aboutBoxWindow.
            if (!caption.isEmpty())
                QCOMPARE(label->text(), caption);
        } else {
            QCOMPARE(widget->width(), rect.width());
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(button->isDefault());
        }
    }

    void aboutBoxWindow()
    {
        QCOMPARE(about_->windowTitle(), QStringLiteral("About ZavCalc"));
        QVERIFY(!about_->isVisible());
        // Equal minimum and maximum sizes are what stops the user from resizing the box, so both
        // have to be changed together.
        QCOMPARE(about_->minimumSize(), QSize(298, 213));
        QCOMPARE(about_->maximumSize(), QSize(298, 213));
        QVERIFY(!(about_->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(about_->font().pixelSize(), 11);

        auto* picture = about_->findChild<QLabel*>("ProgramIcon");
        QVERIFY(picture->hasScaledContents());
        const QImage image = picture->pixmap().toImage();
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(DistinctColours(image) <= 16);
        // A bitmap, unlike the icon: no transparent pixels.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                QCOMPARE(qAlpha(argb.pixel(x, y)), 255);

        auto* mail = about_->findChild<QLabel*>("Label5");
        // Without this setting a QLabel merely emits a signal when a link is clicked, and the mail
        // program would not open.
        QVERIFY(mail->openExternalLinks());
        QVERIFY(mail->text().contains(QRegularExpression(
            QStringLiteral("href=\"mailto:[^\"@]+@example\\.(org|com|net)\""))));
        for (const char* name : {"Label2", "Label3", "Copyright"})
            QVERIFY2(!about_->findChild<QLabel*>(name)->text().trimmed().isEmpty(), name);
    }

    // The decimal separator typed and shown is the system locale's.
    void decimalSeparator()
    {
        const QString separator = QLocale::system().decimalPoint();
        // A run can name the separator it expects through this variable, which proves that its
        // locale settings took effect. When the variable is empty, the test accepts whatever the
        // system uses.
        const QString expected = qEnvironmentVariable("ZAVCALC_TEST_DECIMAL_SEPARATOR");
        if (!expected.isEmpty())
            QCOMPARE(separator, expected);
        const QString other = separator == "," ? "." : ",";

        typeAll({"latd2=51", "latm2=28" + separator + "5"});
        click("Calcllbtn");
        // 51 * 3600 + 28.5 * 60 = 185310. If the fraction had been dropped the result would be
        // 185280, so the number shows that the separator was understood, and the text shows which
        // one is displayed.
        QCOMPARE(text("zavlat1"), "185310" + separator + "0000");

        click("Metres_btn");
        typeAll({"off_brg=0", "off_dist=1852" + separator + "0"});
        click("offcalc_btn");
        // 1852 metres are one nautical mile, or 60 seconds of latitude: 185310 + 60 = 185370.
        // Going due north leaves the longitude at zero.
        QCOMPARE(text("zav_off_lat"), "185370" + separator + "0000");
        QCOMPARE(text("zav_off_long"), "0" + separator + "0000");

        const QString typedWrong = "28" + other + "5";
        // Typed with type() and not typeAll(), which would pass the text through Local() first.
        // The wrong separator has to reach the field as it is, and the message must quote it
        // unchanged.
        type("latm2", typedWrong);
        const SeenBox box = ReadMessageBox([&] { click("Calcllbtn"); });
        QVERIFY(box.seen);
        QCOMPARE(box.text, "'" + typedWrong + "' is not a valid floating point value.");
        QCOMPARE(text("zavlat1"), "185310" + separator + "0000");
    }
};

// A plain QApplication: the windows must work wherever they are built, without the
// program's application object or its globals.
int main(int argc, char* argv[])
{
    // Has to exist before any widget and outlive them all. The test object is declared after it
    // and is therefore destroyed first.
    QApplication app(argc, argv);
    WindowsTest test;
    // Returns the number of failed checks, so the process ends with 0 when the tests pass. The
    // arguments are handed on, which allows single tests or rows to be chosen.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows.moc"
