#include "zavcalc.h"

#include "Zavcalc_about.h"
#include "application.h"
#include "formstyle.h"

#include "position.h"

#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPalette>

#include <algorithm>
#include <initializer_list>
#include <string>

TForm1* Form1 = nullptr;

// Windows' classic COLOR_INACTIVECAPTIONTEXT.
const QColor TForm1::GreyedColour = QColor(212, 208, 200);
const QColor TForm1::OpenColour = QColor(Qt::white);

namespace {

// The design's client area, under the menu bar: the designed outer size of 644 x 416
// less the classic Windows frame, title bar and menu bar.
constexpr int kClientWidth = 636;
constexpr int kClientHeight = 370;

// Disabled text on the greyed background, dark enough to read.
const QColor kGreyedText(80, 80, 80);

void SetFieldColour(QLineEdit* field, const QColor& colour)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Text, kGreyedText);
    field->setPalette(palette);
}

void Grey(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields) {
        field->setEnabled(false);
        SetFieldColour(field, TForm1::GreyedColour);
    }
}

void Open(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields) {
        field->setEnabled(true);
        SetFieldColour(field, TForm1::OpenColour);
    }
}

// Shows the start of a result that is wider than its field, as the numbers are read
// from the left.
void Show(QLineEdit* field, const std::string& text)
{
    field->setText(QString::fromStdString(text));
    field->setCursorPosition(0);
}

std::string Text(const QLineEdit* field)
{
    return field->text().toStdString();
}

calc::NumberFormat SystemNumberFormat()
{
    return calc::NumberFormat{QLocale::system().decimalPoint().toStdString()};
}

// Wires a control's signal to one of the window's handlers through the application,
// which shows any error the handler raises.
template <class Sender, class Signal>
void ConnectHandler(Sender* sender, Signal signal, TForm1* form, void (TForm1::*handler)())
{
    QObject::connect(sender, signal, form, [form, handler] {
        Application->Handle([form, handler] { (form->*handler)(); });
    });
}

// As on Windows, Tab stops only at the selected option of a group (at the first one
// while none is selected); the arrow keys move within the group. Otherwise Tab could
// land on the style not in use, where a stray Space would reset every field.
void TabStopOnSelectedOption(QWidget* group)
{
    const auto options = group->findChildren<QRadioButton*>();
    const bool anySelected =
        std::any_of(options.begin(), options.end(), [](QRadioButton* o) { return o->isChecked(); });
    for (QRadioButton* option : options)
        option->setFocusPolicy(option->isChecked() || !anySelected ? Qt::StrongFocus
                                                                   : Qt::ClickFocus);
}

// An option's handler runs only when the option becomes selected.
void ConnectOption(QRadioButton* option, TForm1* form, void (TForm1::*handler)())
{
    QObject::connect(option, &QRadioButton::toggled, form, [option](bool) {
        TabStopOnSelectedOption(option->parentWidget());
    });
    QObject::connect(option, &QRadioButton::toggled, form, [form, handler](bool selected) {
        if (selected)
            Application->Handle([form, handler] { (form->*handler)(); });
    });
}

}  // namespace

TForm1::TForm1(QWidget* Owner) : QMainWindow(Owner)
{
    InitFormResources();
    // The window font first, so the controls are laid out once, in it.
    setFont(FormFont(11));
    ui.setupUi(this);

    ui.Label16->setFont(FormFont(19));
    ui.Label9->setFont(FormFont(13));
    GrowLabelsToFit(ui.centralwidget);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    move(234, 151);
    ApplyClassicControlStyle(this);

    ConnectHandler(ui.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    ConnectOption(ui.ddmmss, this, &TForm1::ddmmssClick);
    ConnectOption(ui.ddmmmm, this, &TForm1::ddmmmmClick);
    ConnectHandler(ui.Reset_btn, &QPushButton::clicked, this, &TForm1::Reset_btnClick);
    ConnectHandler(ui.Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
    ConnectHandler(ui.Calcllbtn, &QPushButton::clicked, this, &TForm1::CalcllbtnClick);
    ConnectHandler(ui.offcalc_btn, &QPushButton::clicked, this, &TForm1::offcalc_btnClick);
    ConnectHandler(ui.About1, &QAction::triggered, this, &TForm1::About1Click);
    for (QRadioButton* unit : {ui.Feet_btn, ui.Metres_btn, ui.Miles_btn})
        connect(unit, &QRadioButton::toggled, this, [this] { TabStopOnSelectedOption(ui.RadioGroup1); });
    TabStopOnSelectedOption(ui.RadioGroup1);
    // Several result fields are narrower than a result with four decimals: the whole
    // text is one hover away.
    for (QLineEdit* field : {ui.zavlat1, ui.zavlon1, ui.zav_off_lat, ui.zav_off_long,
                             ui.GoutLatd, ui.GoutLatm, ui.GoutLats, ui.GoutLond, ui.GoutLonm,
                             ui.GoutLons, ui.GoutLatns, ui.GoutLonew})
        connect(field, &QLineEdit::textChanged, field, &QWidget::setToolTip);

    ShowMinutesStyle();
}

void TForm1::OpenSecondsFields()
{
    Grey({ui.lond2, ui.latm2, ui.lonm2, ui.latd2});
    Open({ui.lond1, ui.latm1, ui.lonm1, ui.latd1, ui.lons, ui.lats});
}

void TForm1::OpenMinutesFields()
{
    Open({ui.lond2, ui.latm2, ui.lonm2, ui.latd2});
    Grey({ui.lond1, ui.latm1, ui.lonm1, ui.latd1, ui.lons, ui.lats});
}

void TForm1::ResetFields()
{
    for (QLineEdit* field : {ui.latm1, ui.lonm1, ui.lond1, ui.latd1, ui.latd2, ui.lond2,
                             ui.lonm2, ui.latm2, ui.lats, ui.lons})
        field->setText(QStringLiteral("0"));
    ui.zavlat1->clear();
    ui.zavlon1->clear();
    ui.off_brg->setText(QStringLiteral("0"));
    ui.off_dist->setText(QStringLiteral("0"));
    for (QLineEdit* field : {ui.zav_off_lat, ui.zav_off_long, ui.GoutLatd, ui.GoutLond,
                             ui.GoutLatm, ui.GoutLonm, ui.GoutLats, ui.GoutLons})
        field->clear();
}

void TForm1::ShowMinutesStyle()
{
    OpenMinutesFields();
    // Selecting the option runs ddmmmmClick, which resets the fields.
    ui.ddmmmm->setChecked(true);
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::ddmmssClick()
{
    ResetFields();
    OpenSecondsFields();
}

void TForm1::ddmmmmClick()
{
    ResetFields();
    OpenMinutesFields();
}

void TForm1::Reset_btnClick()
{
    ResetFields();
}

void TForm1::CalcllbtnClick()
{
    calc::PositionEntry entry;
    if (ui.ddmmss->isChecked()) {
        entry.style = calc::DegreesStyle::ddmmss;
        entry.latDegrees = Text(ui.latd1);
        entry.latMinutes = Text(ui.latm1);
        entry.latSeconds = Text(ui.lats);
        entry.lonDegrees = Text(ui.lond1);
        entry.lonMinutes = Text(ui.lonm1);
        entry.lonSeconds = Text(ui.lons);
    } else {
        entry.style = calc::DegreesStyle::ddmmmm;
        entry.latDegrees = Text(ui.latd2);
        entry.latMinutes = Text(ui.latm2);
        entry.lonDegrees = Text(ui.lond2);
        entry.lonMinutes = Text(ui.lonm2);
    }
    entry.latHemisphere = ui.Lat_pickBox->currentText().toStdString();
    entry.lonHemisphere = ui.Lon_pickBox->currentText().toStdString();

    // Nothing is shown unless the whole conversion succeeds.
    const calc::PositionResult result =
        calc::ConvertPosition(entry, calc::sharedReference(), SystemNumberFormat());
    Show(ui.zavlat1, result.latitude);
    Show(ui.zavlon1, result.longitude);
}

void TForm1::offcalc_btnClick()
{
    calc::OffsetEntry entry;
    entry.distance = Text(ui.off_dist);
    entry.bearing = Text(ui.off_brg);
    if (ui.Feet_btn->isChecked())
        entry.unit = calc::DistanceStyle::feet;
    else if (ui.Metres_btn->isChecked())
        entry.unit = calc::DistanceStyle::metres;
    else if (ui.Miles_btn->isChecked())
        entry.unit = calc::DistanceStyle::nauticalMiles;
    entry.latHemisphere = ui.Lat_pickBox->currentText().toStdString();

    const calc::OffsetResult result =
        calc::OffsetPosition(entry, calc::sharedReference(), SystemNumberFormat());
    Show(ui.zav_off_lat, result.latitude);
    Show(ui.zav_off_long, result.longitude);
    Show(ui.GoutLatd, result.latDegrees);
    Show(ui.GoutLatm, result.latMinutes);
    Show(ui.GoutLats, result.latSeconds);
    Show(ui.GoutLond, result.lonDegrees);
    Show(ui.GoutLonm, result.lonMinutes);
    Show(ui.GoutLons, result.lonSeconds);
    Show(ui.GoutLatns, result.latLetter);
    Show(ui.GoutLonew, result.lonLetter);
}

void TForm1::About1Click()
{
    AboutBox->exec();
}
