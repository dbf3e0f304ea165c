// One row that edits a TimeControl: the mode, then the spin boxes that mode needs. The new-game
// and match set-up dialogs embed it and store the text form of control().
#pragma once

#include <timecontrol.h>

#include <QWidget>

class QComboBox;
class QLabel;
class QSpinBox;

class TimeControlWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TimeControlWidget(QWidget *parent = nullptr);

    TimeControl control() const;
    void setControl(const TimeControl &control);

public slots:
    void changeMode();

signals:
    void modeChanged(TimeControlMode mode);
    void changed();

private:
    void applyVisibility(int mode);

    QComboBox *m_mode;
    QSpinBox *m_moves;
    QLabel *m_movesLabel;
    QSpinBox *m_time;
    QLabel *m_incrementLabel;
    QSpinBox *m_increment;
    QSpinBox *m_moveTime;
};
