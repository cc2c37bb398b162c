// The About box, shown from Help > About.
#pragma once

#include "ui_Zavcalc_about.h"

#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* Owner = nullptr);
    ~TAboutBox() override;

protected:
    // Centres the box on the screen each time it is shown. Qt would otherwise centre
    // it over whichever window is active.
    void showEvent(QShowEvent* event) override;

private:
    Ui::TAboutBox ui;
};

extern TAboutBox* AboutBox;
