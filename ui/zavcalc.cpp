#include "zavcalc.h"

#include "Zavcalc_about.h"
#include "accessibility.h"
#include "errorbox.h"
#include "formstyle.h"
#include "paste/pastedposition.h"

#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

TForm1* Form1 = nullptr;

// Windows' classic COLOR_INACTIVECAPTIONTEXT.
const QColor TForm1::GreyedColour = QColor(212, 208, 200);
const QColor TForm1::OpenColour = QColor(Qt::white);
const QString TForm1::PositionOnlyNote =
    QStringLiteral("Copied the position only: the offset's results are from an earlier position.");

namespace {

// The design's client area, under the menu bar: the designed outer size of 644 x 416
// less the classic Windows frame, title bar and menu bar.
constexpr int kClientWidth = 636;
constexpr int kClientHeight = 370;
constexpr QPoint kDesignedPosition(234, 151);
constexpr QSize kDesignedOuterSize(644, 416);

// Disabled text on the greyed background, dark enough to read.
const QColor kGreyedText(80, 80, 80);

void SetFieldColour(QLineEdit* field, const QColor& colour)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Text, kGreyedText);
    field->setPalette(palette);
}

// A field of the style not in use: disabled, on the greyed background.
void GreyOutFields(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields) {
        field->setEnabled(false);
        SetFieldColour(field, TForm1::GreyedColour);
    }
}

void OpenFieldsForTyping(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields) {
        field->setEnabled(true);
        SetFieldColour(field, TForm1::OpenColour);
    }
}

// Shows the start of a result that is wider than its field, as the numbers are read
// from the left.
void ShowResult(QLineEdit* field, const std::string& text)
{
    field->setText(QString::fromStdString(text));
    field->setCursorPosition(0);
}

std::string FieldText(const QLineEdit* field)
{
    return field->text().toStdString();
}

// The decimal separator by calc's rule, from this platform's source: the user's
// regional setting as Qt reads it on Windows and macOS, the locale's name in the
// environment elsewhere (as the command-line tool reads it).
calc::NumberFormat SystemNumberFormat()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return calc::NumberFormat{calc::UsableDecimalSeparator(QLocale::system().decimalPoint().toStdString())};
#else
    return calc::NumberFormat{calc::DecimalSeparatorFromEnvironment()};
#endif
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

// Ctrl+V and Shift+Insert (and whatever else the platform pastes with).
bool IsPasteKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Paste) ||
           (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier);
}

// The Paste entry of a line edit's standard context menu, found by its caption, which
// Qt translates in the same context.
QAction* PasteAction(const QMenu* menu)
{
    const QString caption = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().section(QLatin1Char('\t'), 0, 0) == caption)
            return action;
    return nullptr;
}

// The options of `option`'s group in the order the arrow keys go through them: top to
// bottom, then left to right.
QList<QRadioButton*> OptionsInOrder(QWidget* group)
{
    QList<QRadioButton*> options = group->findChildren<QRadioButton*>();
    std::sort(options.begin(), options.end(), [](QRadioButton* a, QRadioButton* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    return options;
}

}  // namespace

TForm1::TForm1(QWidget* Owner)
    : QMainWindow(Owner),
      presentError_([this](const std::exception& error) {
          QWidget* active = QApplication::activeWindow();
          ShowErrorBox(active ? active : this, error);
      })
{
    InitFormResources();
    AnnounceComboBoxesByName();
    // The window font first, so the controls are laid out once, in it.
    setFont(FormFont(11));
    ui.setupUi(this);
    LayOutWindow();
    ConnectHandlers();
    SetUpKeyboard();
    SetUpPickers();
    SetUpFields();
    CreateActions();
    ShowMinutesStyle();
}

// The designed look in the fonts this machine has, at the designed size and place.
void TForm1::LayOutWindow()
{
    // The window's own icon, so it has it wherever it is built.
    setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.xpm")));
    ui.Label16->setFont(FormFont(19));
    ui.Label9->setFont(FormFont(13));
    GrowLabelsToFit(ui.centralwidget);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    KeepOnScreen();
    ApplyClassicControlStyle(this);
}

void TForm1::ConnectHandlers()
{
    ConnectHandler(ui.Button1, &TForm1::Button1Click);
    ConnectOption(ui.ddmmss, &TForm1::ddmmssClick);
    ConnectOption(ui.ddmmmm, &TForm1::ddmmmmClick);
    ConnectHandler(ui.Reset_btn, &TForm1::Reset_btnClick);
    ConnectHandler(ui.Exit1, &TForm1::Exit1Click);
    ConnectHandler(ui.Calcllbtn, &TForm1::CalcllbtnClick);
    ConnectHandler(ui.offcalc_btn, &TForm1::offcalc_btnClick);
    ConnectHandler(ui.About1, &TForm1::About1Click);
    // The distance units have no handler of their own, only the group's Tab stop.
    for (QRadioButton* unit : {ui.Feet_btn, ui.Metres_btn, ui.Miles_btn})
        connect(unit, &QRadioButton::toggled, this, [this] { TabStopOnSelectedOption(ui.RadioGroup1); });
    TabStopOnSelectedOption(ui.RadioGroup1);
}

// Enter on the buttons and the arrow keys on the options (see eventFilter).
void TForm1::SetUpKeyboard()
{
    for (QWidget* keyed : std::initializer_list<QWidget*>{
             ui.Calcllbtn, ui.Reset_btn, ui.offcalc_btn, ui.Button1, ui.ddmmss, ui.ddmmmm,
             ui.Feet_btn, ui.Metres_btn, ui.Miles_btn})
        keyed->installEventFilter(this);
}

void TForm1::SetUpPickers()
{
    // A letter typed into a hemisphere picker is its text for the calculations, never
    // a new item of its list.
    for (QComboBox* picker : {ui.Lat_pickBox, ui.Lon_pickBox}) {
        picker->setInsertPolicy(QComboBox::NoInsert);
        // Its edit field is a control of its own to a screen reader.
        picker->lineEdit()->setAccessibleName(picker->accessibleName() + QStringLiteral(", typed letter"));
    }
}

void TForm1::SetUpFields()
{
    // Several result fields are narrower than a result with four decimals: the whole
    // text is one hover away.
    for (QLineEdit* field : ResultFields())
        connect(field, &QLineEdit::textChanged, field, &QWidget::setToolTip);
    // A whole position (or bearing and distance) pasted into an entry field fills the
    // fields; the result fields' menus offer to copy every result.
    for (QLineEdit* field : EntryFields() + ResultFields())
        field->installEventFilter(this);
}

void TForm1::CreateActions()
{
    copyAllResults_ = new QAction(QStringLiteral("Copy all results"), this);
    copyAllResults_->setObjectName(QStringLiteral("CopyAllResults"));
    copyAllResults_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyAllResults_->setShortcutContext(Qt::WindowShortcut);
    connect(copyAllResults_, &QAction::triggered, this, &TForm1::CopyAllResults);
    addAction(copyAllResults_);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::SetErrorPresenter(ErrorPresenter presenter)
{
    presentError_ = std::move(presenter);
}

// One path for every error a handler raises: caught here, shown, and the window goes
// on as it was before the click.
void TForm1::RunHandler(void (TForm1::*handler)())
{
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        presentError_(error);
    } catch (...) {
        presentError_(std::runtime_error("Unknown exception"));
    }
}

void TForm1::ConnectHandler(QAbstractButton* button, void (TForm1::*handler)())
{
    connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler(handler); });
}

void TForm1::ConnectHandler(QAction* action, void (TForm1::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { RunHandler(handler); });
}

// An option's handler runs only when the option becomes selected.
void TForm1::ConnectOption(QRadioButton* option, void (TForm1::*handler)())
{
    connect(option, &QRadioButton::toggled, this, [this, option, handler](bool selected) {
        TabStopOnSelectedOption(option->parentWidget());
        if (selected)
            RunHandler(handler);
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::ContextMenu) {
        ShowFieldMenu(field, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);

    if (field && IsPasteKey(key) && IsEntryField(field)) {
        PasteInto(field);
        return true;
    }
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;

    // Enter and keypad Enter press the focused button, as Space does. (The window has no
    // default button, so in a field Enter still presses nothing.)
    if (auto* button = qobject_cast<QPushButton*>(watched);
        button && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }

    // Qt's arrow keys only move the focus while no option of the group is chosen; here
    // they choose, as they do once one is.
    auto* option = qobject_cast<QRadioButton*>(watched);
    const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
                       key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
    if (option && plain && arrow) {
        const QList<QRadioButton*> options = OptionsInOrder(option->parentWidget());
        const bool noneChosen = std::none_of(options.begin(), options.end(),
                                             [](QRadioButton* o) { return o->isChecked(); });
        if (noneChosen && options.size() > 1) {
            const qsizetype at = options.indexOf(option);
            const bool forward = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right;
            const qsizetype count = options.size();
            QRadioButton* next = options[(at + (forward ? 1 : count - 1)) % count];
            next->setFocus(Qt::OtherFocusReason);
            next->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The designed position where the whole window fits on its screen; otherwise moved just
// far enough to be on it (top-left corner first when it is larger than the screen).
void TForm1::KeepOnScreen()
{
    QScreen* target = QGuiApplication::screenAt(kDesignedPosition);
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (!target) {
        move(kDesignedPosition);
        return;
    }
    const QRect available = target->availableGeometry();
    const QSize outer = kDesignedOuterSize.expandedTo(frameGeometry().size());
    const auto fit = [](int designed, int low, int length, int room) {
        return std::max(low, std::min(designed, low + room - length));
    };
    move(fit(kDesignedPosition.x(), available.left(), outer.width(), available.width()),
         fit(kDesignedPosition.y(), available.top(), outer.height(), available.height()));
}

TAboutBox* TForm1::AboutBoxToShow()
{
    if (AboutBox)
        return AboutBox;
    if (!ownAboutBox_)
        ownAboutBox_ = std::make_unique<TAboutBox>(this);
    return ownAboutBox_.get();
}

QList<QLineEdit*> TForm1::PositionEntryFields() const
{
    return {ui.latd1, ui.latm1, ui.lats, ui.lond1, ui.lonm1, ui.lons,
            ui.latd2, ui.latm2, ui.lond2, ui.lonm2};
}

QList<QLineEdit*> TForm1::OffsetEntryFields() const
{
    return {ui.off_brg, ui.off_dist};
}

QList<QLineEdit*> TForm1::EntryFields() const
{
    return PositionEntryFields() + OffsetEntryFields();
}

bool TForm1::IsEntryField(QLineEdit* field) const
{
    return EntryFields().contains(field);
}

// Each in the order its line is copied.
QList<QLineEdit*> TForm1::ConversionResultFields() const
{
    return {ui.zavlat1, ui.zavlon1};
}

QList<QLineEdit*> TForm1::OffsetResultFields() const
{
    return {ui.zav_off_lat, ui.zav_off_long, ui.GoutLatd, ui.GoutLatm,  ui.GoutLats,
            ui.GoutLatns,   ui.GoutLond,     ui.GoutLonm, ui.GoutLons, ui.GoutLonew};
}

QList<QLineEdit*> TForm1::ResultFields() const
{
    return ConversionResultFields() + OffsetResultFields();
}

// A whole position pasted into a position field, or a bearing and distance pasted into
// either offset field, fills the fields; anything else goes into the one field, as
// typed text would.
void TForm1::PasteInto(QLineEdit* field)
{
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    const std::string separator = SystemNumberFormat().decimalSeparator;
    if (PositionEntryFields().contains(field)) {
        if (const auto position = paste::ReadPastedPosition(text, separator)) {
            FillPosition(*position, field);
            return;
        }
    } else if (const auto offset = paste::ReadPastedOffset(text, separator)) {
        FillOffset(*offset);
        return;
    }
    field->paste();
}

// As the user would: the style first (whose handler resets the fields when it is not
// the one selected), then each field and picker. Nothing is calculated.
void TForm1::FillPosition(const paste::PastedPosition& position, QLineEdit* pastedInto)
{
    const bool seconds = position.style == calc::DegreesStyle::ddmmss;
    QRadioButton* style = seconds ? ui.ddmmss : ui.ddmmmm;
    if (!style->isChecked())
        style->setChecked(true);
    if (seconds) {
        ui.latd1->setText(QString::fromStdString(position.latDegrees));
        ui.latm1->setText(QString::fromStdString(position.latMinutes));
        ui.lats->setText(QString::fromStdString(position.latSeconds));
        ui.lond1->setText(QString::fromStdString(position.lonDegrees));
        ui.lonm1->setText(QString::fromStdString(position.lonMinutes));
        ui.lons->setText(QString::fromStdString(position.lonSeconds));
    } else {
        ui.latd2->setText(QString::fromStdString(position.latDegrees));
        ui.latm2->setText(QString::fromStdString(position.latMinutes));
        ui.lond2->setText(QString::fromStdString(position.lonDegrees));
        ui.lonm2->setText(QString::fromStdString(position.lonMinutes));
    }
    for (const auto& [picker, letter] : {std::pair{ui.Lat_pickBox, position.latHemisphere},
                                         std::pair{ui.Lon_pickBox, position.lonHemisphere}})
        picker->setCurrentIndex(picker->findText(QString::fromStdString(letter)));
    // The field pasted into is greyed when the text was in the other style.
    if (!pastedInto->isEnabled())
        (seconds ? ui.latd1 : ui.latd2)->setFocus(Qt::OtherFocusReason);
}

void TForm1::FillOffset(const paste::PastedOffset& offset)
{
    ui.off_brg->setText(QString::fromStdString(offset.bearing));
    ui.off_dist->setText(QString::fromStdString(offset.distance));
    switch (offset.unit) {
    case calc::DistanceStyle::feet:
        ui.Feet_btn->setChecked(true);
        break;
    case calc::DistanceStyle::metres:
        ui.Metres_btn->setChecked(true);
        break;
    case calc::DistanceStyle::nauticalMiles:
        ui.Miles_btn->setChecked(true);
        break;
    case calc::DistanceStyle::none:
        break;
    }
}

// The field's usual menu; in an entry field its Paste goes through PasteInto, and a
// result field's menu ends with "Copy all results".
void TForm1::ShowFieldMenu(QLineEdit* field, const QPoint& at)
{
    QMenu* menu = field->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction* standard = PasteAction(menu); standard && IsEntryField(field)) {
        auto* paste = new QAction(standard->icon(), standard->text(), menu);
        paste->setEnabled(standard->isEnabled());
        paste->setObjectName(QStringLiteral("edit-paste"));
        connect(paste, &QAction::triggered, this, [this, field] { PasteInto(field); });
        menu->insertAction(standard, paste);
        menu->removeAction(standard);
    }
    if (ResultFields().contains(field)) {
        menu->addSeparator();
        menu->addAction(copyAllResults_);
    }
    menu->popup(at);
}

void TForm1::CopyAllResults()
{
    const auto shown = [](std::initializer_list<const QLineEdit*> fields) {
        return std::any_of(fields.begin(), fields.end(),
                           [](const QLineEdit* field) { return !field->text().trimmed().isEmpty(); });
    };
    const auto line = [](const QList<QLineEdit*>& fields) {
        QStringList texts;
        for (const QLineEdit* field : fields)
            texts << field->text();
        return texts.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    QString lines;
    if (shown({ui.zavlat1, ui.zavlon1}))
        lines += line(ConversionResultFields());
    // The two letter fields keep their text across a reset: the offset is judged by the
    // simulator coordinates.
    const bool offset = shown({ui.zav_off_lat, ui.zav_off_long});
    if (offset && offsetOfShownReference_)
        lines += line(OffsetResultFields());
    if (lines.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(lines);
    if (offset && !offsetOfShownReference_) {
        QWidget* near = QApplication::focusWidget() ? QApplication::focusWidget() : ui.zavlat1;
        QToolTip::showText(near->mapToGlobal(QPoint(0, near->height())), PositionOnlyNote, near, {}, 4000);
    }
}

void TForm1::OpenSecondsFields()
{
    GreyOutFields({ui.lond2, ui.latm2, ui.lonm2, ui.latd2});
    OpenFieldsForTyping({ui.lond1, ui.latm1, ui.lonm1, ui.latd1, ui.lons, ui.lats});
}

void TForm1::OpenMinutesFields()
{
    OpenFieldsForTyping({ui.lond2, ui.latm2, ui.lonm2, ui.latd2});
    GreyOutFields({ui.lond1, ui.latm1, ui.lonm1, ui.latd1, ui.lons, ui.lats});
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
    Button1Click();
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
    // The fields each style reads; the DD MM.MM style has no seconds.
    struct StyleFields {
        QLineEdit *latDegrees, *latMinutes, *latSeconds, *lonDegrees, *lonMinutes, *lonSeconds;
    };
    const bool seconds = ui.ddmmss->isChecked();
    const StyleFields f = seconds ? StyleFields{ui.latd1, ui.latm1, ui.lats, ui.lond1, ui.lonm1, ui.lons}
                                  : StyleFields{ui.latd2, ui.latm2, nullptr, ui.lond2, ui.lonm2, nullptr};
    const auto read = [](const QLineEdit* field) { return field ? FieldText(field) : std::string(); };

    calc::PositionEntry entry;
    entry.style = seconds ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
    entry.latDegrees = read(f.latDegrees);
    entry.latMinutes = read(f.latMinutes);
    entry.latSeconds = read(f.latSeconds);
    entry.lonDegrees = read(f.lonDegrees);
    entry.lonMinutes = read(f.lonMinutes);
    entry.lonSeconds = read(f.lonSeconds);
    entry.latHemisphere = ui.Lat_pickBox->currentText().toStdString();
    entry.lonHemisphere = ui.Lon_pickBox->currentText().toStdString();

    // Nothing is shown unless the whole conversion succeeds.
    const calc::PositionResult result =
        calc::ConvertPosition(entry, reference_, SystemNumberFormat());
    ShowResult(ui.zavlat1, result.latitude);
    ShowResult(ui.zavlon1, result.longitude);
    offsetOfShownReference_ = false;
}

void TForm1::offcalc_btnClick()
{
    calc::OffsetEntry entry;
    entry.distance = FieldText(ui.off_dist);
    entry.bearing = FieldText(ui.off_brg);
    if (ui.Feet_btn->isChecked())
        entry.unit = calc::DistanceStyle::feet;
    else if (ui.Metres_btn->isChecked())
        entry.unit = calc::DistanceStyle::metres;
    else if (ui.Miles_btn->isChecked())
        entry.unit = calc::DistanceStyle::nauticalMiles;
    entry.latHemisphere = ui.Lat_pickBox->currentText().toStdString();

    const calc::OffsetResult result =
        calc::OffsetPosition(entry, reference_, SystemNumberFormat());
    ShowResult(ui.zav_off_lat, result.latitude);
    ShowResult(ui.zav_off_long, result.longitude);
    ShowResult(ui.GoutLatd, result.latDegrees);
    ShowResult(ui.GoutLatm, result.latMinutes);
    ShowResult(ui.GoutLats, result.latSeconds);
    ShowResult(ui.GoutLond, result.lonDegrees);
    ShowResult(ui.GoutLonm, result.lonMinutes);
    ShowResult(ui.GoutLons, result.lonSeconds);
    ShowResult(ui.GoutLatns, result.latLetter);
    ShowResult(ui.GoutLonew, result.lonLetter);
    offsetOfShownReference_ = true;
}

void TForm1::About1Click()
{
    AboutBoxToShow()->exec();
}
