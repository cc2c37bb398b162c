#include "Zavcalc_about.h"

#include "formstyle.h"

#include <QScreen>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* Owner) : QDialog(Owner)
{
    InitFormResources();
    // The font first, so the controls are laid out once, in it.
    setFont(FormFont(11));
    ui.setupUi(this);
    GrowLabelsToFit(this);
    // A dialog frame: fixed size, a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(298, 213);
    connect(ui.OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::showEvent(QShowEvent* event)
{
    if (QScreen* shownOn = screen())
        move(shownOn->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
