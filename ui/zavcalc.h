// The calculator's main window.
#pragma once

#include "ui_zavcalc.h"

#include <QColor>
#include <QMainWindow>

class QLineEdit;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Owner = nullptr);

    // Background of a field that cannot be typed into: the classic Windows colour of
    // inactive title-bar text, which the design uses for it.
    static const QColor GreyedColour;
    static const QColor OpenColour;

    // The event handlers, one per control and event.
    void Button1Click();
    void ddmmssClick();
    void ddmmmmClick();
    void Reset_btnClick();
    void Exit1Click();
    void CalcllbtnClick();
    void offcalc_btnClick();
    void About1Click();

private:
    void ResetFields();
    void ShowMinutesStyle();
    void OpenSecondsFields();
    void OpenMinutesFields();

    Ui::TForm1 ui;
};

extern TForm1* Form1;
