/*
 * Shows one combo box for the mode and the editors that mode needs, and converts between them and
 * a TimeControl. The combo index doubles as the TimeControlMode value throughout. A new index runs
 * changeMode(), which switches the visible editors and emits modeChanged(), and then emits
 * changed(); an edited number emits changed() alone. control() reads every editor, hidden ones
 * included, while setControl() fills them from a given TimeControl.
 */
#include "timecontrolwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// The range is set before the value because QSpinBox clamps a value to the range in force, which
// by default ends at 99.
QSpinBox *spinBox(QWidget *parent, const char *name, int minimum, int value, const QString &suffix)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(minimum, 999);
    spin->setValue(value);
    spin->setSuffix(suffix);
    return spin;
}

} // namespace

TimeControlWidget::TimeControlWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TimeControlWidget"));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("timeModeCombo"));
    // The entries must stand in the order of the TimeControlMode values, since the index is cast
    // to that type.
    m_mode->addItems({tr("Time per game"), tr("Time per game with increment"), tr("Time per given moves"),
        tr("Average time per move")});
    m_moves = spinBox(this, "timeMovesSpin", 1, 40, tr(" moves"));
    m_movesLabel = new QLabel(tr("in"), this);
    m_movesLabel->setObjectName(QStringLiteral("timeMovesLabel"));
    m_time = spinBox(this, "timeSpin", 1, 5, tr(" min."));
    m_incrementLabel = new QLabel(tr("plus:"), this);
    m_incrementLabel->setObjectName(QStringLiteral("timeIncrementLabel"));
    m_increment = spinBox(this, "timeIncrementSpin", 0, 0, tr(" s."));
    m_moveTime = spinBox(this, "timeMoveSpin", 0, 0, tr(" s."));
    // A move time of 0 stands for the shortest one the engines are given, a tenth of a second.
    m_moveTime->setSpecialValueText(tr("%L1 s.").arg(0.1, 0, 'g', 1));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : {static_cast<QWidget *>(m_mode), static_cast<QWidget *>(m_moves),
             static_cast<QWidget *>(m_movesLabel), static_cast<QWidget *>(m_time),
             static_cast<QWidget *>(m_incrementLabel), static_cast<QWidget *>(m_increment),
             static_cast<QWidget *>(m_moveTime)})
        row->addWidget(widget);
    row->addStretch();

    // Slots run in the order they were connected, so listeners of changed() find the editors
    // already switched.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &TimeControlWidget::changeMode);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &TimeControlWidget::changed);
    for (QSpinBox *spin : {m_moves, m_time, m_increment, m_moveTime})
        connect(spin, &QSpinBox::valueChanged, this, &TimeControlWidget::changed);

    {
        // With the combo's signals blocked changeMode() does not run here; its steps follow
        // explicitly.
        const QSignalBlocker blocker(m_mode);
        m_mode->setCurrentIndex(TimePerPeriod);
    }
    applyVisibility(TimePerPeriod);
    adjustSize();
    emit modeChanged(TimePerPeriod);
    adjustSize();
    // This size fits the editors of TimePerPeriod and is the floor for the adjustSize() in
    // changeMode().
    setMinimumSize(size());
}

void TimeControlWidget::applyVisibility(int mode)
{
    m_moves->setVisible(mode == TimePerPeriod);
    m_movesLabel->setVisible(mode == TimePerPeriod);
    m_time->setVisible(mode != TimePerMove);
    m_incrementLabel->setVisible(mode == GameTimeWithIncrement);
    m_increment->setVisible(mode == GameTimeWithIncrement);
    m_moveTime->setVisible(mode == TimePerMove);
}

void TimeControlWidget::changeMode()
{
    const int mode = m_mode->currentIndex();
    applyVisibility(mode);
    emit modeChanged(TimeControlMode(mode));
    adjustSize();
}

// Minutes become seconds and the move time becomes milliseconds: 5 min. gives 300, a move time of
// 3 s. gives 3000. The increment stays in seconds.
TimeControl TimeControlWidget::control() const
{
    TimeControl control;
    control.setMode(TimeControlMode(m_mode->currentIndex()));
    control.setIncrement(m_increment->value());
    control.setMoveTime(m_moveTime->value() * 1000);
    control.setMoves(m_moves->value());
    control.setTime(m_time->value() * 60);
    return control;
}

void TimeControlWidget::setControl(const TimeControl &control)
{
    // QComboBox sends no signal when the index stays the same, so changeMode() is called directly;
    // modeChanged() is emitted either way.
    if (m_mode->currentIndex() == control.mode())
        changeMode();
    else
        m_mode->setCurrentIndex(control.mode());
    // The smaller clock counts, cut to whole minutes: 300 and 200 seconds give 3. Below 60 seconds
    // the result is 0, which the box raises to its minimum of 1.
    m_time->setValue(qMin(control.time(White), control.time(Black)) / 60);
    m_increment->setValue(control.increment());
    if (control.mode() == TimePerMove)
        m_moveTime->setValue(control.moveTime() / 1000);
    if (control.mode() == TimePerPeriod)
        m_moves->setValue(control.moves());
}
