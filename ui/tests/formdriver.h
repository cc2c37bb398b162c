// Driving the main window from a test as a user would: controls found by object name,
// text typed over a field's whole text, buttons and options clicked with the mouse.
// Shared by the window tests.
#pragma once

#include "zavcalc.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTest>

#include <memory>

// The tests write numbers with a full stop; the window wants the system's separator.
inline QString Local(QString number)
{
    return number.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

inline QStringList Local(QStringList numbers)
{
    for (QString& number : numbers)
        number = Local(number);
    return numbers;
}

class FormDriver {
protected:
    std::unique_ptr<TForm1> form_;

    template <class T = QWidget>
    T* control(const QString& name) const
    {
        T* found = form_->findChild<T*>(name);
        if (!found)
            qFatal("the main window has no %s named %s", T::staticMetaObject.className(),
                   qPrintable(name));
        return found;
    }
    QLineEdit* field(const QString& name) const { return control<QLineEdit>(name); }
    QString text(const QString& name) const { return field(name)->text(); }
    QStringList texts(const QStringList& names) const
    {
        QStringList result;
        for (const QString& name : names)
            result << text(name);
        return result;
    }

    // Types over a field's whole text, as a user who selects it first would.
    void type(const QString& name, const QString& value)
    {
        QLineEdit* f = field(name);
        f->selectAll();
        if (value.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
        else
            QTest::keyClicks(f, value);
    }
    // Types into a hemisphere picker's edit field.
    void pick(const QString& name, const QString& value)
    {
        QComboBox* picker = control<QComboBox>(name);
        picker->lineEdit()->selectAll();
        if (value.isEmpty())
            QTest::keyClick(picker->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(picker->lineEdit(), value);
    }
    void click(const QString& name)
    {
        auto* button = control<QAbstractButton>(name);
        // An option reacts to a click on its circle or its caption, not beyond it.
        const QPoint where = qobject_cast<QRadioButton*>(button)
                                 ? QPoint(8, button->height() / 2)
                                 : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
    }
    void selectStyle(const QString& style)
    {
        if (!control<QRadioButton>(style)->isChecked())
            click(style);
    }
};
