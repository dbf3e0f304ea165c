/*
 * Presents what a Coach object finds. The tab's position changes go to the coach, whose signals
 * drive the panel: message sets the text and the icon, takebackSuggested brings up the buttons.
 * showMessage() withdraws the buttons, so a takeback offer has to come after the message it
 * belongs to. Both paths end in fitHeight(), because the panel's height is fixed to its content.
 */
#include "coachexplorer.h"

#include <titlebar.h>
#include <zereztab.h>

#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

CoachExplorer::CoachExplorer(ZerezTab *tab)
    : AbstractExplorer(tab)
    , m_coach(new Coach(this))
{
    titleBar()->setWindowTitle(tr("Coach"));
    auto *content = new QWidget(this);
    m_icon = new QLabel(content);
    m_icon->setPixmap(QPixmap(QStringLiteral(":images/coach.png")).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_icon->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_message = new QLabel(content);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setWordWrap(true);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_buttons = new QDialogButtonBox(content);
    m_showRefutation = m_buttons->addButton(tr("Show refutation"), QDialogButtonBox::HelpRole);
    QPushButton *takeback = m_buttons->addButton(tr("Take back"), QDialogButtonBox::ActionRole);

    auto *row = new QHBoxLayout(content);
    row->addWidget(m_icon);
    auto *column = new QVBoxLayout;
    column->addWidget(m_message);
    column->addWidget(m_buttons);
    row->addLayout(column);
    setWidget(content);

    // The effect lies on the whole content, so text and buttons fade along with the icon.
    auto *effect = new QGraphicsOpacityEffect(content);
    effect->setOpacity(1);
    content->setGraphicsEffect(effect);
    m_blink = new QPropertyAnimation(effect, "opacity", this);
    // One pass goes from opaque to transparent and back in 350 ms; three passes take about a
    // second.
    m_blink->setDuration(350);
    m_blink->setKeyValueAt(0, 1.0);
    m_blink->setKeyValueAt(0.5, 0.0);
    m_blink->setKeyValueAt(1, 1.0);
    m_blink->setLoopCount(3);
    m_blink->setEasingCurve(QEasingCurve::InOutQuad);

    m_showRefutation->hide();
    m_buttons->hide();

    connect(tab, &ZerezTab::positionChanged, this, &CoachExplorer::setPosition);
    connect(this, &AbstractExplorer::actionRequested, tab, &ZerezTab::handleAction);
    connect(m_coach, &Coach::message, this, &CoachExplorer::showMessage);
    connect(m_coach, &Coach::takebackSuggested, this, &CoachExplorer::offerTakeback);
    connect(m_showRefutation, &QPushButton::clicked, this, [this] { emit refutation(m_coach->refutation()); });
    connect(takeback, &QPushButton::clicked, this, &CoachExplorer::requestTakeback);
    // Comes last, since it uses the labels, the buttons and the animation created above.
    showMessage(CoachWatching, QString());
}

void CoachExplorer::showMessage(CoachSuggestion suggestion, const QString &text)
{
    m_showRefutation->hide();
    m_buttons->hide();
    m_message->setText(text.trimmed().isEmpty() ? tr("The coach is watching you.") : text);
    setIconVisible(suggestion != CoachWatching);
    fitHeight();
}

void CoachExplorer::offerTakeback()
{
    // A zero move means that there is no refutation to show; taking back is offered all the same.
    m_showRefutation->setVisible(!m_coach->refutation().moveIsZero());
    m_buttons->show();
    fitHeight();
}

void CoachExplorer::requestTakeback()
{
    // The panel is reset before the action goes out, so that whatever the takeback makes it show
    // is not overwritten.
    showMessage(CoachWatching, QString());
    emit actionRequested(Action(ActionKey::TakeBackMove));
}

void CoachExplorer::setPosition(const Board &board)
{
    // A board that equals a default-constructed one in key and side to move is not passed on to
    // the coach.
    const Board empty;
    if (board.getKey() != empty.getKey() || board.sideToMove() != empty.sideToMove())
        m_coach->setPosition(board);
    if (m_coach->isPlayerMove())
        m_showRefutation->hide();
}

void CoachExplorer::setIconVisible(bool visible)
{
    m_icon->setVisible(visible);
    if (visible) {
        // start() does nothing on a running animation, so a second warning does not restart the
        // blink.
        m_blink->start();
    } else {
        m_blink->stop();
        // A blink stopped halfway would leave the panel faded.
        m_blink->targetObject()->setProperty("opacity", 1.0);
    }
}

bool CoachExplorer::isBlinking() const
{
    return m_blink->state() == QAbstractAnimation::Running;
}

void CoachExplorer::fitHeight()
{
    // The content is resized first because the panel's size hint follows from it.
    widget()->adjustSize();
    adjustSize();
    setFixedHeight(sizeHint().height());
}
