// The calculator's main window.
#pragma once

#include "ui_zavcalc.h"
#include "zavcalc/position.h"

#include <QColor>
#include <QMainWindow>

#include <exception>
#include <functional>
#include <memory>

class QLineEdit;
class TAboutBox;
namespace paste {
struct PastedPosition;
struct PastedOffset;
}  // namespace paste

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Owner = nullptr);
    ~TForm1() override;

    // Background of a field that cannot be typed into: the classic Windows colour of
    // inactive title-bar text, which the design uses for it.
    static const QColor GreyedColour;
    static const QColor OpenColour;

    // Who shows an error that one of the handlers below raises. By default the error
    // box (errorbox.h); the application supplies its own, which shows the same box.
    using ErrorPresenter = std::function<void(const std::exception&)>;
    void SetErrorPresenter(ErrorPresenter presenter);

    // The event handlers, one per control and event. Called directly they may throw;
    // from the controls, an error is caught and shown, and the window goes on.
    void Button1Click();
    void ddmmssClick();
    void ddmmmmClick();
    void Reset_btnClick();
    void Exit1Click();
    void CalcllbtnClick();
    void offcalc_btnClick();
    void About1Click();

    // Puts the results shown on the clipboard as lines of tab-separated texts: the
    // conversion's (latitude, longitude), then the offset's (latitude, longitude, then
    // degrees, minutes, seconds and letter of each), each line only when its results are
    // shown. With nothing shown the clipboard is left as it is. Ctrl+Shift+C.
    // The offset's results are copied only while they belong to the reference shown: after
    // a new conversion they stay in view, but the position is copied alone, and a brief
    // note (a tool tip, which screen readers also read) says so.
    void CopyAllResults();

    // The note shown when Copy all results leaves out an earlier position's offset.
    static const QString PositionOnlyNote;

    // The reference position the offsets start from: the last one converted, 0 and 0
    // at first. The window's own, for as long as it lives; Reset and a change of style
    // leave it.
    const calc::ReferencePosition& Reference() const { return reference_; }

protected:
    // Enter presses a focused button, and the arrow keys choose in an option group that
    // has nothing chosen yet. Pasting into an entry field goes through PasteInto, and
    // the fields' context menus through ShowFieldMenu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps, in order.
    void LayOutWindow();
    void ConnectHandlers();
    void SetUpKeyboard();
    void SetUpPickers();
    void SetUpFields();
    void CreateActions();

    void RunHandler(void (TForm1::*handler)());
    void ConnectHandler(QAbstractButton* button, void (TForm1::*handler)());
    void ConnectHandler(QAction* action, void (TForm1::*handler)());
    void ConnectOption(QRadioButton* option, void (TForm1::*handler)());
    void ResetFields();
    void ShowMinutesStyle();
    void OpenSecondsFields();
    void OpenMinutesFields();
    void KeepOnScreen();
    TAboutBox* AboutBoxToShow();
    void PasteInto(QLineEdit* field);
    void FillPosition(const paste::PastedPosition& position, QLineEdit* pastedInto);
    void FillOffset(const paste::PastedOffset& offset);
    void ShowFieldMenu(QLineEdit* field, const QPoint& at);
    QList<QLineEdit*> PositionEntryFields() const;
    QList<QLineEdit*> OffsetEntryFields() const;
    QList<QLineEdit*> EntryFields() const;  // position, then offset
    bool IsEntryField(QLineEdit* field) const;
    QList<QLineEdit*> ConversionResultFields() const;
    QList<QLineEdit*> OffsetResultFields() const;
    QList<QLineEdit*> ResultFields() const;  // conversion, then offset

    Ui::TForm1 ui;
    calc::ReferencePosition reference_;
    QAction* copyAllResults_ = nullptr;
    // Whether the offset's results shown were calculated from the reference shown.
    bool offsetOfShownReference_ = false;
    ErrorPresenter presentError_;
    // The About box of a window built without the application's global one.
    std::unique_ptr<TAboutBox> ownAboutBox_;
};

extern TForm1* Form1;
