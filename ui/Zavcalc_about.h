// The About box, shown from Help > About.
#pragma once

#include "ui_Zavcalc_about.h"

#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* Owner = nullptr);

private:
    Ui::TAboutBox ui;
};

extern TAboutBox* AboutBox;
