// The error box: how every error this program reports is shown to the user.
#pragma once

#include <QString>

#include <exception>

class QWidget;

// The program's title: its file name up to the first full stop, every letter after
// the first in lower case ("ZAV_CALC.EXE" gives "Zav_calc"). It is the error boxes'
// caption.
QString ProgramTitle(const QString& fileName);
QString ProgramTitle();  // of the running program

// Shows `error` in a modal box over `owner`: its message as plain text, ended by the
// rule every front end shares (calc::ErrorBoxText), the program's title as caption, an
// error icon and an "OK" button. A text too long for the screen is shortened in the
// middle with "…"; Ctrl+C copies it whole.
// An error that arrives while a box is open is shown once that box closes, in turn,
// so none is lost and boxes never pile up on each other.
void ShowErrorBox(QWidget* owner, const std::exception& error);
