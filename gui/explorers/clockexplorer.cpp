/*
 * Joins two adjustable clock labels to one Clocks object. Time changes arrive as signals and
 * redraw the matching label; a correction on a label goes the other way, through adjust() into the
 * clocks. When a flag falls, onForfeit() either gives the user more time and lets the clock run
 * on, or ends by emitting forfeited().
 */
#include "clockexplorer.h"

#include "forfeitdialog.h"
#include "shellmessages.h"

#include <clocklabel.h>
#include <configuration.h>
#include <services.h>
#include <titlebar.h>

#include <QHBoxLayout>

ClockExplorer::ClockExplorer(ZerezTab *tab, Clocks::MonotonicClock time)
    : AbstractExplorer(tab, HideOnClose | PlaceFirst)
    , m_clocks(new Clocks(this, std::move(time)))
{
    titleBar()->hide();
    auto *content = new QWidget(this);
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_white = new ClockLabel(content);
    m_black = new ClockLabel(content);
    auto *row = new QHBoxLayout(content);
    row->addWidget(m_white);
    row->addWidget(m_black);
    for (const Color color : {White, Black}) {
        label(color)->adjustable = true;
        connect(label(color), &ClockLabel::clockAdjusted, this, [this, color](int seconds) { adjust(color, seconds); });
        refresh(color);
    }
    setWidget(content);
    connect(m_clocks, &Clocks::timeControlChanged, this, &ClockExplorer::showTimeControl);
    connect(m_clocks, &Clocks::timeChanged, this, &ClockExplorer::refresh);
    connect(m_clocks, &Clocks::forfeit, this, &ClockExplorer::onForfeit);
    // The base hint is named explicitly because this class's own hint has height 0 while no time
    // control is enabled.
    setFixedHeight(AbstractExplorer::sizeHint().height());
}

void ClockExplorer::showTimeControl(const TimeControl &control)
{
    setToolTip(control.description());
    updateGeometry();
}

void ClockExplorer::refresh(Color color)
{
    label(color)->setText(m_clocks->formattedTime(color));
}

void ClockExplorer::adjust(Color color, int seconds)
{
    // Corrections are for an arbiter between moves, and only in tournament mode.
    if (m_clocks->isClockRunning(color) || !Services::configuration()->boolValue(Configuration::tournamentMode))
        return;
    m_clocks->addToClock(color, qint64(seconds) * 1000);
    refresh(color);
}

void ClockExplorer::onForfeit(Color color)
{
    // The dialog runs its own event loop, so the clock has to stop before it opens.
    m_clocks->stop();
    if (m_forfeitWarning) {
        if (color == m_playerColor) {
            ForfeitDialog dialog(this);
            if (dialog.exec() == QDialog::Accepted && dialog.addedTime() != 0) {
                // Minutes become milliseconds: 2 added minutes give 120000. The early return keeps
                // forfeited() from being emitted; a cancelled dialog or 0 minutes falls through to
                // it.
                m_clocks->addToClock(color, qint64(dialog.addedTime()) * 60000);
                refresh(color);
                m_clocks->start(color);
                return;
            }
        } else {
            ShellMessages::warning(tr("The engine has overstepped the time limit."), tr("Error"));
        }
    }
    emit forfeited(color);
}

qreal ClockExplorer::animationSpeedup() const
{
    if (!isVisible())
        return 1;
    // Whole minutes, with an overstepped clock counted as 0: 10:59 left gives 1, 2:30 gives 0.75
    // and less than a minute gives 0.25.
    const int minutes = qMax(0, m_clocks->milisecondsLeft(m_clocks->lastColor())) / 60000;
    if (minutes > 10)
        return 1.2;
    if (minutes >= 3)
        return 1;
    return 0.25 * (minutes + 1);
}

QSize ClockExplorer::sizeHint() const
{
    if (m_clocks->timeControl().isTimeEnabled())
        return AbstractExplorer::sizeHint();
    return {100, 0};
}
