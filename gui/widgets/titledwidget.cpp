/*
 * Stacks the title bar over the content and turns a drag of the bar into a drag-and-drop
 * operation. The drag carries only a private format name; the panel itself is found through the
 * event's source. The panel it is dropped on emits moved and leaves the rearranging to the
 * receiver, here ToolDock.
 */
#include "titledwidget.h"

#include "titlebar.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

TitledWidget::TitledWidget(QWidget *parent)
    : QWidget(parent)
    , m_titleBar(new TitleBar(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    setAcceptDrops(true);
    connect(m_titleBar, &TitleBar::dragged, this, &TitledWidget::startDrag);
    connect(m_titleBar, &TitleBar::barClicked, this, &TitledWidget::barClicked);
}

TitledWidget::~TitledWidget() = default;

const QString &TitledWidget::dragType()
{
    static const QString type = QStringLiteral("application/vnd.tqp-explorer");
    return type;
}

void TitledWidget::setWidget(QWidget *widget)
{
    if (m_widget)
        m_widget->deleteLater();
    m_widget = widget;
    if (widget)
        layout()->addWidget(widget);
}

bool TitledWidget::isMovable() const
{
    return m_titleBar->isVisibleTo(this);
}

void TitledWidget::startDrag()
{
    // Turning off acceptDrops on a panel also stops it from being dragged.
    if (!acceptDrops())
        return;
    QPixmap pixmap(size());
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        render(&painter, QPoint(), QRegion(), DrawWindowBackground | DrawChildren);
    }
    auto *mime = new QMimeData;
    mime->setData(dragType(), QByteArray());
    auto *drag = new QDrag(this);
    drag->setPixmap(pixmap);
    drag->setHotSpot(mapFromGlobal(QCursor::pos()));
    drag->setMimeData(mime);
    // The panel is out of the layout while exec() waits for the drop, and it is shown again
    // whatever the outcome.
    hide();
    drag->exec(Qt::MoveAction);
    show();
}

void TitledWidget::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void TitledWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(dragType()))
        event->acceptProposedAction();
}

void TitledWidget::dropEvent(QDropEvent *event)
{
    // The event starts as ignored so that a refused drop is not reported to the source as
    // accepted.
    event->ignore();
    if (drop(event->mimeData(), event->source()))
        event->acceptProposedAction();
}

bool TitledWidget::drop(const QMimeData *mime, QObject *source)
{
    if (!mime->hasFormat(dragType()))
        return false;
    // The cast gives null when the source is no TitledWidget or lies in another process. That null
    // is passed on in moved, so a receiver has to check it, as ToolDock::moved does.
    auto *panel = qobject_cast<TitledWidget *>(source);
    if (panel == this)
        return false;
    emit moved(panel, this);
    return true;
}
