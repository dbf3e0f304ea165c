/*
 * Shows the progress of running operations in the status bar: one of them in full, the rest as a
 * count and in a pop-up menu. The manager's signals keep a map from operation id to description,
 * cancellability and percentage, and m_current names the entry on display, or is negative when
 * there is none. Starting, ending or choosing an operation goes through updateDisplay(), while a
 * new percentage touches just the bar and an open menu. The end of the last operation leaves a
 * short message.
 */
#include "progressstatus.h"

#include <progressmanager.h>
#include <progressoperation.h>

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace {
constexpr int messageMs = 3000;
}

ProgressStatus::ProgressStatus(QWidget *parent)
    : QStatusBar(parent)
    , m_label(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    setFixedHeight(fontMetrics().height() + 8);
    m_progress->setRange(0, 100);
    m_cancel = createButton(IconClose, tr("Cancel operation"));
    m_details = createButton(IconArrowUp, tr("Show details"));
    connect(m_cancel, &QPushButton::clicked, this, &ProgressStatus::cancel);
    connect(m_details, &QPushButton::clicked, this, &ProgressStatus::showTasks);
    addWidget(m_label, 0);
    addWidget(m_progress, 100);
    addWidget(m_cancel, 0);
    addWidget(m_details, 0);
    for (QWidget *widget : {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_progress),
             static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_details)})
        widget->hide();

    // Operations run on any thread; their signals arrive here queued.
    ProgressManager *progress = manager();
    connect(progress, &ProgressManager::started, this, &ProgressStatus::started);
    connect(progress, &ProgressManager::progress, this, &ProgressStatus::progressChanged);
    connect(progress, &ProgressManager::finished, this, &ProgressStatus::finished);
    connect(progress, &ProgressManager::cancelled, this, &ProgressStatus::canceled);
}

// Reads the bar's visibility, not the map, so the answer is also false while the window holding it
// is hidden.
bool ProgressStatus::inProgress() const
{
    return m_progress->isVisible();
}

ProgressManager *ProgressStatus::manager() const
{
    return ProgressOperation::manager();
}

void ProgressStatus::started(int id, const QString &description, bool cancellable)
{
    m_operations.insert(id, {description, cancellable, 0});
    // A newcomer takes the display only when it is free; otherwise it just raises the count of
    // other tasks.
    if (m_current < 0)
        m_current = id;
    updateDisplay();
}

void ProgressStatus::progressChanged(int id, int percentage)
{
    auto it = m_operations.find(id);
    // A report for an id that is not in the map is dropped, so it cannot bring back an ended
    // operation.
    if (it == m_operations.end())
        return;
    it->percentage = percentage;
    if (QAction *action = taskMenuAction(id)) {
        static const QRegularExpression number(QStringLiteral("[0-9]*%"));
        QString text = action->text();
        text.replace(number, QStringLiteral("%1%").arg(percentage));
        action->setText(text);
    }
    if (id == m_current)
        updateProgress();
}

void ProgressStatus::finished(int id, int milliseconds)
{
    const auto it = m_operations.constFind(id);
    if (it == m_operations.constEnd())
        return;
    // Copied first, because removing the entry invalidates the iterator.
    const QString description = it->description;
    removeOperation(id);
    if (m_operations.isEmpty()) {
        // Tenths of a second, cut rather than rounded, in the shortest form.
        const double seconds = (milliseconds / 100) / 10.0;
        // 1290 ms gives 12 by integer division and shows as 1.2; 2000 ms shows as 2.
        showMessage(description + tr(" (%1 s.)").arg(seconds), messageMs);
    }
}

void ProgressStatus::canceled(int id, const QString &reason)
{
    if (!m_operations.contains(id))
        return;
    removeOperation(id);
    if (!reason.isEmpty() && m_operations.isEmpty())
        showMessage(reason, messageMs);
}

void ProgressStatus::cancel()
{
    if (m_current < 0)
        return;
    // This only passes the request on: the entry stays in the map until the manager signals the
    // end.
    manager()->cancel(m_current);
    m_cancel->hide();
}

void ProgressStatus::showTasks()
{
    if (m_taskMenu)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_taskMenu = menu;
    for (auto it = m_operations.cbegin(); it != m_operations.cend(); ++it) {
        QAction *action = menu->addAction(QStringLiteral("%1 (%2%)").arg(it->description).arg(it->percentage));
        action->setCheckable(true);
        // The id stored here is how taskMenuAction() finds the entry again when its operation
        // advances or ends.
        action->setData(it.key());
        action->setChecked(it.key() == m_current);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *action) {
        const int id = action->data().toInt();
        if (m_operations.contains(id)) {
            m_current = id;
            updateDisplay();
        }
    });
    menu->adjustSize();
    menu->popup(menuPosition());
}

void ProgressStatus::removeOperation(int id)
{
    m_operations.remove(id);
    // Deleting the action takes it out of the open menu, which is then shorter and must be placed
    // again to stay just above the button.
    if (QAction *action = taskMenuAction(id)) {
        delete action;
        m_taskMenu->adjustSize();
        m_taskMenu->move(menuPosition());
    }
    // The lowest remaining id takes over: with 3, 5 and 7 running, the end of 5 while on display
    // brings up 3. The end of an operation not on display leaves the choice alone.
    if (id == m_current)
        m_current = m_operations.isEmpty() ? -1 : m_operations.firstKey();
    updateDisplay();
}

void ProgressStatus::updateDisplay()
{
    const bool shown = m_current >= 0;
    m_label->setVisible(shown);
    m_progress->setVisible(shown);
    m_cancel->setVisible(shown && m_operations.value(m_current).cancellable);
    m_details->setVisible(m_operations.size() > 1);
    if (m_operations.isEmpty() || !shown)
        return;
    // A temporary message hides the widgets added with addWidget(), so one left by an earlier
    // operation has to go first.
    clearMessage();
    const QString description = m_operations.value(m_current).description;
    const int others = int(m_operations.size()) - 1;
    m_label->setText(others == 0 ? description + QStringLiteral("...")
                                 : description + tr(" and %n other tasks in progress...", nullptr, others));
    updateProgress();
}

void ProgressStatus::updateProgress()
{
    m_progress->setValue(m_operations.value(m_current).percentage);
}

QAction *ProgressStatus::taskMenuAction(int id) const
{
    if (!m_taskMenu)
        return nullptr;
    for (QAction *action : m_taskMenu->actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

QPoint ProgressStatus::menuPosition() const
{
    const QSize menu = m_taskMenu ? m_taskMenu->sizeHint() : QSize();
    // Right edges align and the menu ends 4 pixels above the button. For a button 16 wide and a
    // menu of 200 by 60, the offset is (-184, -64).
    return m_details->mapToGlobal(QPoint(m_details->width() - menu.width(), -menu.height() - 4));
}

QPushButton *ProgressStatus::createButton(FontAwesomeIcon glyph, const QString &toolTip)
{
    auto *button = new QPushButton(this);
    const int size = fontMetrics().height();
    button->setFlat(true);
    button->setFixedSize(size, size);
    button->setIconSize(QSize(size, size));
    button->setIcon(FontAwesome::icon(glyph, QSize(size, size), palette().color(QPalette::ButtonText)));
    button->setToolTip(toolTip);
    button->setStyleSheet(QStringLiteral("QPushButton {border: 1px solid transparent}:hover {border: 1px solid #aaa}"));
    return button;
}
