/*
 * Offers two exclusive choices when time has run out and reports the answer as a number of
 * minutes. The caller runs the dialog and then reads addedTime; the clock itself is not touched
 * here.
 */
#include "forfeitdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

ForfeitDialog::ForfeitDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("ForfeitDialog"));
    setWindowTitle(tr("Out of time"));
    auto *label = new QLabel(tr("You run out of time. What do you want to do?"), this);
    label->setObjectName(QStringLiteral("label"));
    m_resign = new QRadioButton(tr("Accept the forfeit"), this);
    m_resign->setObjectName(QStringLiteral("resignRadio"));
    m_addTime = new QRadioButton(tr("Add time to my clock:"), this);
    m_addTime->setObjectName(QStringLiteral("addTimeRadio"));
    m_addTime->setChecked(true);
    m_time = new QSpinBox(this);
    m_time->setObjectName(QStringLiteral("timeSpin"));
    // The minimum of 1 keeps 0 free to mean the accepted forfeit in addedTime.
    m_time->setRange(1, 90);
    m_time->setValue(1);
    m_time->setSuffix(tr(" min."));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Adding time is checked before this connection exists, which is fine because a new spin box
    // is already enabled; from here on it follows the radio button.
    connect(m_addTime, &QRadioButton::toggled, m_time, &QWidget::setEnabled);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(m_resign, 1, 0, 1, 2);
    grid->addWidget(m_addTime, 2, 0);
    grid->addWidget(m_time, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
}

int ForfeitDialog::addedTime() const
{
    return m_resign->isChecked() ? 0 : m_time->value();
}
