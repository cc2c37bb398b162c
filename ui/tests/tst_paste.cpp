// Positions in and out of the main window: a whole position or a bearing and distance
// pasted into one field, every result copied at once, and a name for a screen reader
// on every control. Driven through the keyboard, the fields' context menus and the
// clipboard, by object name.
#include "Zavcalc_about.h"
#include "formdriver.h"
#include "modalwatch.h"
#include "zavcalc.h"

#include "zavcalc/position.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Latitude first, then longitude, degrees before smaller units. The expected lists in the data
// rows follow this order, because texts() reads the fields in the order of the names and the two
// lists are compared item by item.
const QStringList kSecondsFields{"latd1", "latm1", "lats", "lond1", "lonm1", "lons"};
// Same order without seconds: {"51", "28.6667", "0", "0.0885"} means latitude 51° 28.6667' and
// longitude 0° 0.0885'.
const QStringList kMinutesFields{"latd2", "latm2", "lond2", "lonm2"};
// The first two make up the conversion line that copyAll expects on the clipboard, the other ten
// the offset line, in the order of its columns.
const QStringList kResultFields{"zavlat1",  "zavlon1",  "zav_off_lat", "zav_off_long",
                                "GoutLatd", "GoutLatm", "GoutLats",    "GoutLatns",
                                "GoutLond", "GoutLonm", "GoutLons",    "GoutLonew"};
// Put on the clipboard before an action under test. Finding it there afterwards shows that nothing
// was copied, which an empty clipboard could not tell from copying an empty text.
const QString kUntouched = QStringLiteral("(clipboard before)");


void SetClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// A menu entry's caption without its mnemonic and shortcut.
QString Caption(const QAction* action)
{
    // "Cu&t\tCtrl+X" gives "Cut": the part before the tab, less the ampersand. entry() compares
    // whole captions, so without this a search for "Copy" would miss an entry that carries its
    // shortcut.
    return action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}

}  // namespace

// QtTest calls init() before each data row and cleanup() after it, so a row starts with a fresh
// window and may leave it in any state. QObject has to stay the first base class, as moc requires;
// FormDriver supplies form_ and the lookups by object name.
class PasteTest : public QObject, private FormDriver {
    Q_OBJECT

private:
    // Outlives the window of the row at both ends: made before it and destroyed after it, so a box
    // opened while the window is built or torn down is noticed too.
    std::unique_ptr<UnexpectedModalGuard> unexpected_;

    // Looks at one button of the pair, so "ddmmmm" means no more than that the other style is not
    // chosen.
    QString selectedStyle() const
    {
        return control<QRadioButton>("ddmmss")->isChecked() ? "ddmmss" : "ddmmmm";
    }
    // Latitude letter, blank, longitude letter, as in "N W"; the data rows write their expected
    // letters the same way.
    QString letters() const
    {
        return control<QComboBox>("Lat_pickBox")->currentText() + " " +
               control<QComboBox>("Lon_pickBox")->currentText();
    }
    QString unit() const
    {
        // The object name of the checked button doubles as the unit's name in the data rows.
        for (const char* name : {"Feet_btn", "Metres_btn", "Miles_btn"})
            if (control<QRadioButton>(name)->isChecked())
                return name;
        // With no unit chosen the result is empty, which matches none of the expected names.
        return {};
    }
    // Every entry, choice and result, for "nothing else changed".
    QStringList state() const
    {
        // Edit fields without an object name are left out, since a changed line could not be
        // traced to them. The pickers' texts come in through letters() instead.
        QStringList lines;
        for (QLineEdit* f : form_->centralWidget()->findChildren<QLineEdit*>())
            if (!f->objectName().isEmpty())
                lines << f->objectName() + " '" + f->text() + "'";
        lines << selectedStyle() << letters() << unit();
        // Sorting makes two snapshots comparable line by line, whatever order the children are
        // found in. asItIs() relies on it when it replaces a line in place.
        lines.sort();
        return lines;
    }

    // The field's context menu, opened as the menu key would.
    QMenu* openMenu(QLineEdit* target)
    {
        // The event is sent straight to the field, then the popup is awaited for up to 100 × 20
        // ms, about two seconds. The result is whichever menu is the active popup, or null if none
        // came up, so callers check it and must close one menu before opening the next.
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        for (int i = 0; i < 100 && !qobject_cast<QMenu*>(QApplication::activePopupWidget()); ++i)
            QTest::qWait(20);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    QAction* entry(QMenu* menu, const QString& caption)
    {
        // Compares the whole caption, so "Copy" does not find "Copy all results". Null when the
        // menu has no such entry.
        for (QAction* action : menu->actions())
            if (Caption(action) == caption)
                return action;
        return nullptr;
    }
    // Chooses a menu entry with the keyboard, as a user would.
    bool choose(QMenu* menu, const QString& caption)
    {
        // An absent or greyed entry is reported as false before any key is sent; otherwise Return
        // would go to a menu with nothing suitable to trigger.
        QAction* action = entry(menu, caption);
        if (!action || !action->isEnabled())
            return false;
        // A menu may delete itself once it closes. The QPointer then turns null, where the plain
        // pointer would dangle in the loop below.
        QPointer<QMenu> open = menu;
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        for (int i = 0; i < 100 && open && open->isVisible(); ++i)
            QTest::qWait(20);
        // True once the menu is gone or hidden; false if it is still open after about two seconds.
        return !open || !open->isVisible();
    }

    // Pastes the clipboard into `name` over its whole text: "keys" Ctrl+V, "insert"
    // Shift+Insert, "menu" the context menu's Paste.
    void paste(const QString& name, const QString& how = QStringLiteral("keys"))
    {
        // The field must be enabled to take the keys. A failed check in the menu branch leaves
        // this helper alone, not the calling test, which goes on to its own comparisons with the
        // failure already recorded.
        QLineEdit* target = field(name);
        target->setFocus(Qt::MouseFocusReason);
        // Comes after the focus change, so that the selection is in place when the paste arrives
        // and the old text is replaced, not added to.
        target->selectAll();
        if (how == "keys") {
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "insert") {
            QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            QMenu* menu = openMenu(target);
            QVERIFY(menu);
            QVERIFY2(choose(menu, "Paste"), "no Paste in the menu");
        }
    }

private slots:
    void init()
    {
        // The guard comes first, so that it is already polling if building or showing the window
        // opens a box.
        unexpected_ = std::make_unique<UnexpectedModalGuard>();
        form_ = std::make_unique<TForm1>();
        form_->show();
        form_->activateWindow();
        // Key presses and shortcuts depend on the window being active, which the window system
        // grants in its own time.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The clipboard outlives a row, so what the row before left there is overwritten.
        SetClipboard(kUntouched);
    }

    void cleanup()
    {
        // The window goes while the guard still watches. The guard's list is copied before the
        // guard is destroyed, and both are gone before the check, because a failing QVERIFY2
        // returns at once and would leave them to the next row.
        form_.reset();
        const QStringList unexpected = unexpected_->seen;
        unexpected_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable("unexpected box: " + unexpected.join(" / ")));
    }

    // The run under a comma locale really has one.
    void regionalSeparator()
    {
        // The variable is set for a run under a chosen locale. If that locale did not take effect,
        // Local() would change nothing and the run would merely repeat the one with a full stop.
        const QString expected = qEnvironmentVariable("ZAVCALC_TEST_DECIMAL_SEPARATOR");
        if (expected.isEmpty())
            QSKIP("no regional separator expected");
        QCOMPARE(QString(QLocale::system().decimalPoint()), expected);
    }

    void wholePosition_data()
    {
        // The pasted text goes in exactly as written here, while the expected fields are written
        // with a full stop and pass through Local(). "ddmmss" rows list six fields, "ddmmmm" rows
        // four.
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("letters");
        // Both lists are the same place: 40" is 0.6667' and 5.31" is 0.0885'. The numbers in a
        // field therefore show which form the text was read as.
        const QStringList dms{"51", "28", "40", "0", "0", "5.31"};
        const QStringList dm{"51", "28.6667", "0", "0.0885"};
        QTest::newRow("symbols") << "latd2" << "51°28'40\"N 0°0'5.31\"W" << "ddmmss" << dms << "N W";
        QTest::newRow("primes, blanks and a comma, from a web page")
            << "lonm2" << "51° 28′ 40″ N, 0° 0′ 5.31″ W" << "ddmmss" << dms << "N W";
        QTest::newRow("no-break spaces and a line break")
            << "latd2" << "51°\u00a028′\u00a040″\u00a0N\n0°\u00a00′\u00a05.31″\u00a0W\n" << "ddmmss" << dms << "N W";
        QTest::newRow("letters before") << "latd1" << "N51°28'40\" W0°0'5.31\"" << "ddmmss" << dms << "N W";
        QTest::newRow("d m s letters") << "lats" << "51d28m40sN 0d0m5.31sW" << "ddmmss" << dms << "N W";
        QTest::newRow("colons") << "latm2" << "51:28:40N 0:0:5.31W" << "ddmmss" << dms << "N W";
        // The letters decide which half is the latitude, not the order: the W half comes first
        // here and still ends up in the longitude fields.
        QTest::newRow("two apostrophes for seconds, longitude first")
            << "latd2" << "0º0'5.31''W 51º28'40''N" << "ddmmss" << dms << "N W";
        QTest::newRow("blank-separated, seconds") << "lond2" << "51 28 40 N 0 0 5.31 W" << "ddmmss" << dms << "N W";
        // The text's form wins over the field pasted into: "lats" belongs to the other style and
        // is greyed by the switch.
        QTest::newRow("blank-separated, decimal minutes, into a seconds field")
            << "lats" << "51 28.6667 N 0 0.0885 W" << "ddmmmm" << dm << "N W";
        // Leading zeros survive, "000" and "00.0885": the digits are carried over as text, not
        // read as numbers and formatted again.
        QTest::newRow("decimal minutes with symbols, digits as written")
            << "latd2" << "N51°28.6667' W000°00.0885'" << "ddmmmm"
            << QStringList{"51", "28.6667", "000", "00.0885"} << "N W";
        QTest::newRow("south and east") << "latd2" << "S33°51'54\" E151°12'34.2\"" << "ddmmss"
                                        << QStringList{"33", "51", "54", "151", "12", "34.2"} << "S E";
        // Decimal degrees have no style of their own. They go into the degrees field of the
        // minutes style, with "0" as the minutes.
        QTest::newRow("decimal degrees with letters")
            << "lonm1" << "51.4778°N 0.0015°W" << "ddmmmm" << QStringList{"51.4778", "0", "0.0015", "0"} << "N W";
        // Without letters the sign picks them, and the field gets the number without it: -0.0015
        // becomes 0.0015 and W, while the unsigned 51.4778 becomes N.
        QTest::newRow("signed decimal degrees, comma")
            << "latd2" << "51.4778, -0.0015" << "ddmmmm" << QStringList{"51.4778", "0", "0.0015", "0"} << "N W";
        // The sign is U+2212, the typographic minus, not the hyphen of the keyboard.
        QTest::newRow("signed decimal degrees, blank, minus sign")
            << "lats" << "\u221233.8688 151.2093" << "ddmmmm" << QStringList{"33.8688", "0", "151.2093", "0"} << "S E";
        // Each comma stands between digits and a blank parts the two numbers, so the commas can
        // only be decimal. The fields then show the system's separator in place of the one pasted.
        QTest::newRow("decimal commas, blank-separated")
            << "latd2" << "51,4778 -0,0015" << "ddmmmm" << QStringList{"51.4778", "0", "0.0015", "0"} << "N W";
        QTest::newRow("decimal comma in the seconds")
            << "latd2" << "51°28'40,5\"N 0°0'5,31\"W" << "ddmmss"
            << QStringList{"51", "28", "40.5", "0", "0", "5.31"} << "N W";
    }

    // The style the text is written in is selected, each number goes into its field as
    // written and the letters into the pickers; nothing is calculated.
    void wholePosition()
    {
        QFETCH(QString, into);
        QFETCH(QString, pasted);
        QFETCH(QString, style);
        QFETCH(QStringList, fields);
        QFETCH(QString, letters);
        // The seconds fields are greyed in a new window, so their style is chosen before anything
        // can be pasted into them.
        if (kSecondsFields.contains(into))
            click("ddmmss");
        SetClipboard(pasted);
        paste(into);
        QCOMPARE(selectedStyle(), style);
        const QStringList names = style == "ddmmss" ? kSecondsFields : kMinutesFields;
        QCOMPARE(texts(names), Local(fields));
        // Right texts in greyed fields would not do: the user has to be able to correct them.
        for (const QString& name : names)
            QVERIFY2(field(name)->isEnabled(), qPrintable(name));
        // The fetched column hides the method of the same name, hence this->.
        QCOMPARE(this->letters(), letters);
        QCOMPARE(texts({"zavlat1", "zavlon1"}), QStringList({"", ""}));
        // Empty result fields would not reveal a position taken over silently. The latitudes in
        // the rows are 33 or 51 degrees and more, so 0.0 means that none was stored.
        QCOMPARE(form_->Reference().latitude, 0.0);
        // Typing goes on in an open field, also when the one pasted into was greyed.
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // After "lonm2" takes a text with seconds, for example, that field is greyed and the focus
        // has to have moved on.
        QVERIFY(focused && focused->isEnabled());
    }

    void asItIs_data()
    {
        // Near misses: a row here mostly differs in one respect from a text that the rows of
        // wholePosition or offset accept. A change to the recognition that lets one through would
        // overwrite several fields where the user meant one.
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("plain text") << "latd2" << "Greenwich";
        QTest::newRow("one number") << "latm2" << "28.6667";
        QTest::newRow("half a position") << "latd2" << "51°28'40\"N";
        QTest::newRow("three bare numbers") << "latd2" << "51 28 40";
        // Two bare numbers pass as decimal degrees in "51.4778 -0.0015"; without a fraction they
        // could as well be degrees and minutes of one angle.
        QTest::newRow("two whole numbers") << "latd2" << "51 0";
        QTest::newRow("one letter") << "latd2" << "51 28 40 N 0 0 5.31";
        QTest::newRow("letters before and after") << "latd2" << "N51°28'40\" 0°0'5.31\"W";
        QTest::newRow("two latitudes") << "latd2" << "51°28'N 33°51'S";
        QTest::newRow("halves of different forms") << "latd2" << "51°28'40\"N 0°5.31'W";
        // A fraction is accepted in the last number of an angle; 51.5° followed by 28' would count
        // part of a degree twice.
        QTest::newRow("fraction before the last number") << "latd2" << "51.5°28'N 0°0'W";
        QTest::newRow("latitude past 90") << "latd2" << "91°0'N 0°0'E";
        QTest::newRow("60 minutes") << "latd2" << "51°60'N 0°0'E";
        QTest::newRow("sign with a letter") << "latd2" << "-51°28'N 0°0'E";
        QTest::newRow("something more") << "latd2" << "51.4778 -0.0015 x";
        QTest::newRow("two-way commas") << "latd2" << "51,4778, -0,0015";
        // Could be four numbers, or 51.5 and 0.5. A text with two readings is left alone rather
        // than guessed at.
        QTest::newRow("two-way commas, no blanks") << "latd2" << "51,5,0,5";
        QTest::newRow("decimal comma that could be a list") << "latd2" << "51,5";
        // Differs from the accepted "51.4778, -0.0015" in having no blank after the comma, so the
        // comma sits between digits like a decimal one.
        QTest::newRow("comma between digits beside full stops") << "latd2" << "51.4778,0.0015";
        QTest::newRow("longitude past 180") << "latd2" << "51.4778, 180.5";
        QTest::newRow("bearing and distance in a position field") << "latd2" << "090 1.5nm";
        QTest::newRow("position in the bearing field") << "off_brg" << "51°28'40\"N 0°0'5.31\"W";
        QTest::newRow("distance without unit") << "off_dist" << "090 1.5";
        QTest::newRow("distance before bearing") << "off_dist" << "1.5nm 090";
        // "10,000" may be ten thousand or ten. The "0,125" accepted in offset_data has no such
        // second reading, as a group of thousands does not follow a lone zero.
        QTest::newRow("thousands or decimals") << "off_dist" << "090 10,000 ft";
        QTest::newRow("bearing past 360") << "off_brg" << "400 1 nm";
        QTest::newRow("a unit we do not have") << "off_brg" << "090 1.5 km";
    }

    // Any other text goes into the one field, as typed, and nothing else changes.
    void asItIs()
    {
        QFETCH(QString, into);
        QFETCH(QString, pasted);
        SetClipboard(pasted);
        // Taken before the paste; the expected state is this one with a single line exchanged.
        const QStringList before = state();
        paste(into);
        QCOMPARE(text(into), pasted);
        QStringList expected = before;
        // No new sorting is needed after the exchange: the names differ and contain no blanks, so
        // two field lines are ordered by their names before their values are reached.
        for (QString& line : expected)
            if (line.startsWith(into + " '"))
                line = into + " '" + pasted + "'";
        QCOMPARE(state(), expected);
    }

    void keysAndMenu_data()
    {
        // `whole` tells whether the text should be recognised as a position and spread over six
        // fields, or stay in the one field.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("whole");
        QTest::newRow("Ctrl+V, position") << "keys" << "51 28 40 N 0 0 5.31 W" << true;
        QTest::newRow("Shift+Insert, position") << "insert" << "51 28 40 N 0 0 5.31 W" << true;
        QTest::newRow("menu, position") << "menu" << "51 28 40 N 0 0 5.31 W" << true;
        QTest::newRow("Shift+Insert, text") << "insert" << "12.5" << false;
        QTest::newRow("menu, text") << "menu" << "12.5" << false;
    }

    // Every way of pasting takes the same path.
    void keysAndMenu()
    {
        QFETCH(QString, how);
        QFETCH(QString, pasted);
        QFETCH(bool, whole);
        SetClipboard(pasted);
        // "latm2" belongs to the style a new window starts in, so it is open without a click, and
        // a recognised text with seconds must visibly switch the style.
        paste("latm2", how);
        if (whole) {
            QCOMPARE(selectedStyle(), QStringLiteral("ddmmss"));
            QCOMPARE(texts(kSecondsFields), Local({"51", "28", "40", "0", "0", "5.31"}));
            QCOMPARE(letters(), QStringLiteral("N W"));
        } else {
            QCOMPARE(selectedStyle(), QStringLiteral("ddmmmm"));
            // Compared without Local(): a text that is not recognised keeps its full stop under a
            // comma locale too.
            QCOMPARE(text("latm2"), pasted);
            QCOMPARE(texts({"latd2", "lond2", "lonm2"}), QStringList({"0", "0", "0"}));
        }
    }

    void offset_data()
    {
        // The unit column holds the object name of the button to be selected, as unit() returns
        // it.
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("bearing");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("unit");
        QTest::newRow("nautical miles, unit attached") << "off_brg" << "090 1.5nm" << "090" << "1.5" << "Miles_btn";
        QTest::newRow("degree sign, metres") << "off_dist" << "270° 5000 m" << "270" << "5000" << "Metres_btn";
        QTest::newRow("feet") << "off_brg" << "45 10000 ft" << "45" << "10000" << "Feet_btn";
        QTest::newRow("true, slash, capitals") << "off_dist" << "090°T/5 NM" << "090" << "5" << "Miles_btn";
        QTest::newRow("decimal comma") << "off_brg" << "90 0,125 nm" << "90" << "0.125" << "Miles_btn";
    }

    // A bearing and distance fills both fields and selects the unit.
    void offset()
    {
        QFETCH(QString, into);
        QFETCH(QString, pasted);
        QFETCH(QString, bearing);
        QFETCH(QString, distance);
        QFETCH(QString, unit);
        // Starts from a unit other than the expected one, so that the later check cannot pass on
        // the initial choice: Feet before metres or miles, Metres before feet.
        click("Feet_btn");
        if (unit == "Feet_btn")
            click("Metres_btn");
        SetClipboard(pasted);
        paste(into);
        QCOMPARE(texts({"off_brg", "off_dist"}), Local({bearing, distance}));
        QCOMPARE(this->unit(), unit);
        // Still empty: filling in the two fields does not start the calculation.
        QCOMPARE(text("zav_off_lat"), QString());
    }

    void copyAll_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("copied");
        // 51° 28' 40" is 183600 + 1680 + 40 = 185320 seconds. West longitude is counted on from a
        // full circle: 1296000 - 5.31 = 1295994.69.
        const QString conversion = "185320.0000\t1295994.6900\n";
        // One mile east of 5.31" W is 91.0263" E, given first in seconds and then split: 0°, 1',
        // 31.0263", E. The latitude is split the same way, which makes ten columns.
        const QString offset = "185320.0000\t91.0263\t51\t28\t40.0058\tN\t0\t1\t31.0263\tE\n";
        QTest::newRow("nothing shown") << "nothing" << "latd2" << kUntouched;
        QTest::newRow("nothing shown, menu") << "nothing" << "menu zavlat1" << kUntouched;
        QTest::newRow("conversion, Ctrl+Shift+C in a field") << "conversion" << "latd1" << conversion;
        QTest::newRow("conversion, menu") << "conversion" << "menu zavlon1" << conversion;
        QTest::newRow("both, Ctrl+Shift+C on a button") << "both" << "offcalc_btn" << conversion + offset;
        QTest::newRow("both, menu of a letter field") << "both" << "menu GoutLonew" << conversion + offset;
        // The offset still starts at latitude 185320, so a reset is expected to clear the shown
        // conversion but not the position behind it.
        QTest::newRow("offset after a reset") << "offset" << "zav_off_lat" << offset;
        // The letter fields still read N and E after the reset.
        QTest::newRow("conversion after an offset and a reset") << "conversion again" << "latd1" << conversion;
    }

    // Ctrl+Shift+C anywhere, or "Copy all results" in a result field's menu: the lines of
    // the results shown, positions pasted and calculated as a user would.
    void copyAll()
    {
        // `how` is either a control that gets Ctrl+Shift+C, or "menu " and the field whose menu is
        // used. `shown` is built up in steps: a conversion, then an offset, with a reset before
        // the offset or after it.
        QFETCH(QString, shown);
        QFETCH(QString, how);
        QFETCH(QString, copied);
        if (shown != "nothing") {
            SetClipboard("51° 28′ 40″ N, 0° 0′ 5.31″ W");
            paste("latd2");
            click("Calcllbtn");
        }
        if (shown != "nothing" && shown != "conversion") {
            if (shown == "offset")
                click("Reset_btn");
            SetClipboard("90 1 nm");
            paste("off_dist");
            click("offcalc_btn");
        }
        // The letters left over from the first offset are checked before the second conversion;
        // without them the row would not show that they alone do not count as an offset result.
        if (shown == "conversion again") {
            click("Reset_btn");
            QCOMPARE(texts({"GoutLatns", "GoutLonew"}), QStringList({"N", "E"}));
            SetClipboard("51 28 40 N 0 0 5.31 W");
            paste("latd1");
            click("Calcllbtn");
        }
        // The steps above used the clipboard for their input, which must not be mistaken for a
        // copied result.
        SetClipboard(kUntouched);
        if (how.startsWith("menu ")) {
            QMenu* menu = openMenu(field(how.mid(5)));
            QVERIFY(menu);
            QVERIFY(choose(menu, "Copy all results"));
        } else {
            QWidget* target = control(how);
            target->setFocus(Qt::OtherFocusReason);
            // The shortcut is sent to the control itself, so the test waits until the focus has
            // really arrived there.
            QTRY_COMPARE(QApplication::focusWidget(), target);
            QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        }
        // The result fields show the system's separator, so the expected lines are converted; the
        // marker is compared as it stands.
        QCOMPARE(Clipboard(), copied == kUntouched ? copied : Local(copied));
    }

    // After a new conversion the offset's results stay shown, but they belong to the earlier
    // position: Copy all results copies the new position alone and says so in a tool tip;
    // an offset from the new position is copied with it again.
    void copyAllLeavesOutAnEarlierOffset()
    {
        SetClipboard("51° 28′ 40″ N, 0° 0′ 5.31″ W");
        paste("latd2");
        click("Calcllbtn");
        SetClipboard("90 1 nm");
        paste("off_dist");
        click("offcalc_btn");
        const QStringList earlier = texts({"zav_off_lat", "zav_off_long"});
        // In the same style, which keeps the fields.
        SetClipboard("33 56 19.2 S 151 10 37.2 E");
        paste("latd1");
        click("Calcllbtn");
        // Built from what the fields show, so it already has the system's separator and needs no
        // Local().
        const QString conversion = texts({"zavlat1", "zavlon1"}).join('\t') + '\n';
        // South counts as negative: 33° 56' 19.2" S is -122179.2 seconds. The sign proves that the
        // fields hold the second position, not the first at 185320.
        QVERIFY(conversion.startsWith('-'));
        for (const QString& how : {QStringLiteral("off_brg"), QStringLiteral("menu zav_off_lat")}) {
            // A tip left from the pass before would satisfy the check below without a new one
            // being shown.
            QToolTip::hideText();
            SetClipboard(kUntouched);
            if (how.startsWith("menu ")) {
                QMenu* menu = openMenu(field(how.mid(5)));
                QVERIFY(menu);
                QVERIFY(choose(menu, "Copy all results"));
            } else {
                QWidget* target = control(how);
                target->setFocus(Qt::OtherFocusReason);
                QTRY_COMPARE(QApplication::focusWidget(), target);
                QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
            }
            QCOMPARE(Clipboard(), conversion);
            // The tip may appear a moment after the copy, so it is awaited; the message names the
            // route that failed.
            QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(how));
            QCOMPARE(QToolTip::text(), TForm1::PositionOnlyNote);
            QCOMPARE(texts({"zav_off_lat", "zav_off_long"}), earlier);
        }
        QToolTip::hideText();
        // Calculates again from the new position, after which the offset belongs with it and both
        // lines are copied.
        click("offcalc_btn");
        SetClipboard(kUntouched);
        form_->CopyAllResults();
        // Checks the start alone: the conversion line, directly followed by the offset line with
        // its latitude first.
        QVERIFY(Clipboard().startsWith(conversion + text("zav_off_lat") + "\t"));
        QVERIFY(!QToolTip::isVisible());
    }

    // Every result field's menu offers it; in an entry field Ctrl+C still copies the
    // selection.
    void copyOneOrAll()
    {
        for (const QString& name : kResultFields) {
            QMenu* menu = openMenu(field(name));
            QVERIFY(menu);
            QVERIFY2(entry(menu, "Copy all results"), qPrintable(name));
            QVERIFY2(entry(menu, "Copy"), qPrintable(name));
            // openMenu() takes the active popup, so a menu left open could be returned for the
            // next field.
            menu->close();
        }
        QLineEdit* degrees = field("latd2");
        degrees->setFocus();
        degrees->setText("51");
        degrees->selectAll();
        // Without Shift this must remain the field's own copy, even though the window answers to
        // Ctrl+Shift+C.
        QTest::keyClick(degrees, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QStringLiteral("51"));
    }

    // Each control that takes focus and each result field has a name of its own, in
    // both windows; labels are linked to the one field they name; greyed fields are
    // reported disabled.
    void accessibleNames()
    {
        TAboutBox about;
        for (QWidget* window : std::initializer_list<QWidget*>{form_.get(), &about}) {
            // isVisibleTo() asks whether a control would be seen if its window were shown, which
            // makes the check work for the About box that is never opened here.
            QList<QWidget*> named;
            for (QWidget* w : window->findChildren<QWidget*>())
                if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(window))
                    named << w;
            // Result fields are added whatever their focus policy. One already in the list is not
            // added twice, as it would then clash with its own name below.
            if (window == form_.get())
                for (const QString& name : kResultFields)
                    if (!named.contains(field(name)))
                        named << field(name);
            // A lower limit, so that the loop below cannot pass by having next to nothing to look
            // at.
            QVERIFY(named.size() >= (window == form_.get() ? 35 : 2));
            // Starts anew for each window: names must differ within a window, but may recur in the
            // other.
            QSet<QString> seen;
            for (QWidget* w : named) {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
                QVERIFY(face);
                const QString name = face->text(QAccessible::Name).trimmed();
                // An edit field inside a picker has no object name, so a failure is reported under
                // its parent's.
                const QString who = w->objectName().isEmpty() ? w->parentWidget()->objectName() + "'s edit field"
                                                              : w->objectName();
                QVERIFY2(!name.isEmpty(), qPrintable(who + " has no name"));
                QVERIFY2(!seen.contains(name), qPrintable(who + " has the name of another: " + name));
                seen << name;
                QCOMPARE(face->state().disabled, !w->isEnabled());
            }
        }
        // The DD MM SS fields are greyed at start.
        QVERIFY(QAccessible::queryAccessibleInterface(field("latd1"))->state().disabled);

        const std::pair<const char*, const char*> labelled[] = {
            {"Label7", "zavlat1"},    {"Label8", "zavlon1"},       {"Label10", "off_brg"},
            {"Label11", "off_dist"},  {"Label14", "zav_off_lat"}, {"Label15", "zav_off_long"}};
        for (const auto& [label, named] : labelled) {
            const auto relations =
                QAccessible::queryAccessibleInterface(field(named))->relations(QAccessible::Label);
            // The count is tested first because first() must not be called on an empty list.
            // Exactly one relation is wanted: a second label would leave the field's name in
            // doubt.
            QVERIFY2(relations.size() == 1 && relations.first().first->object() == control<QLabel>(label),
                     named);
        }
    }
};

// A plain QApplication, as for the other window tests.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PasteTest test;
    // The result is nonzero when a test failed, and becomes the program's exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_paste.moc"
