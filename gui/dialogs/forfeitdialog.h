// Asked when the user's flag falls: accept the loss on time, or add minutes to the clock.
#pragma once

#include <dialog.h>

class QRadioButton;
class QSpinBox;

class ForfeitDialog : public Dialog
{
    Q_OBJECT

public:
    explicit ForfeitDialog(QWidget *parent = nullptr);

    // Minutes to add; 0 when the user accepts the forfeit.
    int addedTime() const;

private:
    QRadioButton *m_resign;
    QRadioButton *m_addTime;
    QSpinBox *m_time;
};
