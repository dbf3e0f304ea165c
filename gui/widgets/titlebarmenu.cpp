/*
 * Keeps the menu entries in an action group whose order gives each entry its index, and remembers
 * the current one in m_current. A user's click reaches entryTriggered() through the group and
 * leaves as selected, toggled or both. The setters change check marks without triggering an
 * action, so they send neither signal.
 */
#include "titlebarmenu.h"

#include <QActionGroup>

TitleBarMenu::TitleBarMenu(int glyph, QWidget *parent)
    : QMenu(parent)
    , m_glyph(glyph)
    , m_group(new QActionGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QActionGroup::triggered, this, &TitleBarMenu::entryTriggered);
}

void TitleBarMenu::setActions(const QList<QString> &items, int current)
{
    // With -1 the choice survives a refill by its text: if "B" was checked and the new items are
    // "A", "B", current becomes 1. A text that is gone, or no checked entry, gives 0. This has to
    // be read before clear(), which deletes the old actions.
    if (current == -1) {
        const QAction *checked = m_group->checkedAction();
        current = checked ? qMax(0, int(items.indexOf(checked->text()))) : 0;
    }
    clear();
    // QMenu::clear() deletes the actions this menu owns unless another widget shows them, and a
    // deleted action leaves its group. The loop removes those that remain.
    for (QAction *action : m_group->actions()) {
        m_group->removeAction(action);
        delete action;
    }
    m_current = nullptr;
    for (int i = 0; i < items.size(); ++i) {
        auto *action = new QAction(this);
        m_group->addAction(action);
        action->setData(QPoint(m_glyph, i));
        if (items[i] == QLatin1String("-")) {
            action->setSeparator(true);
            continue;
        }
        action->setText(items[i]);
        action->setCheckable(true);
        if (i == current) {
            action->setChecked(true);
            m_current = action;
        }
    }
    addActions(m_group->actions());
}

void TitleBarMenu::addItem(const QString &text, int index)
{
    auto *action = new QAction(text, this);
    // Index 0 asks for the next free number. The group is counted before the action joins it, so
    // with three entries the new one gets 3.
    action->setData(QPoint(m_glyph, index == 0 ? int(m_group->actions().size()) : index));
    m_group->addAction(action);
    addAction(action);
}

QString TitleBarMenu::currentText() const
{
    const QAction *checked = m_group->checkedAction();
    return checked ? checked->text() : QString();
}

QAction *TitleBarMenu::entry(int index) const
{
    const QList<QAction *> entries = m_group->actions();
    return index >= 0 && index < entries.size() ? entries[index] : nullptr;
}

int TitleBarMenu::setCurrentText(const QString &text)
{
    const QList<QAction *> entries = m_group->actions();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i]->text() == text) {
            checkAction(entries[i], true);
            return i;
        }
    }
    return -1;
}

// Returns -1 both for an index out of range and for the entry that is already current, so a caller
// can take any other result as a change.
int TitleBarMenu::setCurrentIndex(int index)
{
    QAction *action = entry(index);
    if (!action || action == m_current)
        return -1;
    checkAction(action, true);
    return index;
}

int TitleBarMenu::currentIndex() const
{
    return m_current ? int(m_group->actions().indexOf(m_current)) : -1;
}

bool TitleBarMenu::isChecked(int index) const
{
    const QAction *action = entry(index);
    return action && action->isChecked();
}

bool TitleBarMenu::setChecked(int index, bool checked)
{
    QAction *action = entry(index);
    if (!action || action->isChecked() == checked)
        return false;
    checkAction(action, checked);
    return true;
}

void TitleBarMenu::setCheckedAll(bool checked)
{
    const QSignalBlocker blocker(this);
    for (QAction *action : m_group->actions())
        action->setChecked(checked);
}

void TitleBarMenu::checkAction(QAction *action, bool checked)
{
    // In an exclusive group, checking one action makes the group uncheck the previous one.
    // Unchecking leaves m_current as it was.
    action->setChecked(checked);
    if (checked)
        m_current = action;
}

void TitleBarMenu::setExclusive(bool exclusive)
{
    m_group->setExclusive(exclusive);
}

bool TitleBarMenu::isExclusive() const
{
    return m_group->isExclusive();
}

void TitleBarMenu::entryTriggered(QAction *action)
{
    // Choosing the current entry again sends no selected signal, but a checklist still sends
    // toggled, since each click flips the mark.
    if (action != m_current) {
        m_current = action;
        emit selected(action);
    }
    if (!m_group->isExclusive())
        emit toggled(action);
}
