/*
 * Paints a title between two groups of glyph buttons and turns mouse input into signals. Buttons
 * are kept by value in m_buttons, one list for the left section and one for the right, and their
 * places are computed from the list order, so painting and hit testing agree through buttonRect.
 * Callers name a button by its icon; the lookups return pointers into the lists, which hold only
 * until a list changes. Menu calls by icon do nothing when no such menu is found, and choices made
 * in a menu come back as actions that carry the icon and the item index.
 */
#include "titlebar.h"

#include "titlebarmenu.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOption>
#include <QToolTip>

namespace {

constexpr int kSpacing = 5;
constexpr int kTop = 3;

} // namespace

TitleBar::TitleBar(QWidget *parent)
    : QWidget(parent)
    , m_glyphs(new FontAwesome(this))
{
    // The bar's font is a bold 85% of the inherited size, so 10 points become 8.5. Its line height
    // then sets the side of the square buttons and the glyph size.
    QFont barFont = font();
    barFont.setPointSizeF(barFont.pointSizeF() * 0.85);
    barFont.setWeight(QFont::Bold);
    setFont(barFont);
    const int side = QFontMetrics(barFont).height();
    m_buttonSize = QSize(side, side);
    m_glyphs->setPixelSize(side);
    // A position beyond the end of the list appends the button.
    addButton(IconClose, tr("Close"), 1000);
    // Without tracking, moves arrive only while a mouse button is held, and the hover colour would
    // not follow the pointer.
    setMouseTracking(true);
    // Leaves 3 pixels above the buttons, as kTop does, and 3 below.
    setFixedHeight(side + 6);
    connect(this, &QWidget::windowTitleChanged, this, qOverload<>(&QWidget::update));
}

void TitleBar::addButton(const DockButton &button, int position)
{
    if (!button.isValid())
        return;
    QList<DockButton> &list = m_buttons[button.section()];
    // Adding an equal button again moves it rather than doubling it. The position counts in the
    // list after this removal: with two buttons left, 1 inserts between them, while 2 or -1
    // appends.
    list.removeOne(button);
    if (position >= 0 && position < list.size())
        list.insert(position, button);
    else
        list.append(button);
    update();
}

void TitleBar::addButton(FontAwesomeIcon icon, const QString &toolTip, int position)
{
    addButton(DockButton(icon, toolTip), position);
}

void TitleBar::addButton(FontAwesomeIcon icon, const QString &toolTip, const QKeySequence &key, int position)
{
    addButton(DockButton(icon, QStringLiteral("%1 (%2)").arg(toolTip, key.toString(QKeySequence::PortableText))),
        position);
    // The shortcut may belong to the parent, but the connection ends with the bar. It emits
    // clicked itself, without passing through clickButton.
    auto *shortcut = new QShortcut(key, parentWidget() ? parentWidget() : this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, icon] { emit clicked(icon); });
}

void TitleBar::addToggleButton(
    FontAwesomeIcon on, FontAwesomeIcon off, const QString &toolTip, int position, bool enabled)
{
    // One button holds both icons. Its enabled flag selects the icon and does not block clicks,
    // since clickButton flips it from either state.
    DockButton button(on, toolTip);
    button.setDisabledIcon(off);
    button.setEnabled(enabled);
    addButton(button, position);
}

void TitleBar::addMenuButton(
    FontAwesomeIcon icon, const QString &toolTip, const QList<QString> &items, int current, int position)
{
    // The bar is the menu's parent. A choice goes through menuItemSelected and leaves the bar as
    // menuClicked.
    auto *menu = new TitleBarMenu(icon, this);
    menu->setActions(items, current);
    connect(menu, &TitleBarMenu::selected, this, &TitleBar::menuItemSelected);
    DockButton button(icon, toolTip);
    button.setMenu(menu);
    addButton(button, position);
}

void TitleBar::addChecklistButton(
    FontAwesomeIcon icon, const QString &toolTip, const QList<QString> &items, int position)
{
    auto *menu = new TitleBarMenu(icon, this);
    menu->setExclusive(false);
    // No item is passed as current, since several can be checked at once. Changes leave the bar as
    // menuToggled.
    menu->setActions(items, -1);
    connect(menu, &TitleBarMenu::toggled, this, &TitleBar::menuItemToggled);
    DockButton button(icon, toolTip);
    button.setMenu(menu);
    addButton(button, position);
}

void TitleBar::removeButton(FontAwesomeIcon icon)
{
    for (QList<DockButton> &list : m_buttons) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i] == icon) {
                list.removeAt(i);
                update();
                // Leaves at once, as only the first match is removed.
                return;
            }
        }
    }
}

DockButton *TitleBar::findButton(FontAwesomeIcon icon)
{
    for (QList<DockButton> &list : m_buttons)
        for (DockButton &button : list)
            if (button.contains(icon))
                return &button;
    return nullptr;
}

const DockButton *TitleBar::findButton(FontAwesomeIcon icon) const
{
    return const_cast<TitleBar *>(this)->findButton(icon);
}

int TitleBar::buttonPosition(FontAwesomeIcon icon, DockButton::Section section) const
{
    const QList<DockButton> &list = m_buttons[section];
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].contains(icon))
            return int(i);
    return -1;
}

void TitleBar::setButtonVisible(FontAwesomeIcon icon, bool visible)
{
    DockButton *button = findButton(icon);
    if (!button)
        return;
    // Flips the button only when its present state differs from the wanted one. While "on" is
    // shown, asking for "off" visible flips it, asking for "on" visible does nothing, and asking
    // for "on" hidden flips it to "off".
    if ((button->icon() == icon) != visible)
        button->setEnabled(!button->isEnabled());
    update();
}

bool TitleBar::isButtonVisible(FontAwesomeIcon icon) const
{
    const DockButton *button = findButton(icon);
    return button && button->icon() == icon;
}

void TitleBar::clickButton(FontAwesomeIcon icon)
{
    DockButton *button = findButton(icon);
    // An icon that is not the one shown now cannot be clicked, so a call for the hidden side of a
    // toggle has no effect.
    if (button && button->icon() == icon)
        clickButton(button);
}

void TitleBar::clickButton(DockButton *button)
{
    // Read before the flip, because clicked reports the icon that was pressed and not the one that
    // replaces it. The button is not used after the signal, so a receiver may change the lists.
    const FontAwesomeIcon shown = button->icon();
    if (button->isTogglable()) {
        button->setEnabled(!button->isEnabled());
        update();
    }
    emit clicked(shown);
}

void TitleBar::setToolTip(FontAwesomeIcon icon, const QString &toolTip)
{
    if (DockButton *button = findButton(icon))
        button->setTooltip(toolTip);
}

DockButton *TitleBar::menuButton(FontAwesomeIcon icon) const
{
    // The first button equal to the icon decides: if it has no menu, the result is null and the
    // search does not go on.
    for (const QList<DockButton> &list : m_buttons)
        for (const DockButton &button : list)
            if (button == icon)
                return button.hasMenu() ? const_cast<DockButton *>(&button) : nullptr;
    return nullptr;
}

TitleBarMenu *TitleBar::findMenu(FontAwesomeIcon icon) const
{
    const DockButton *button = menuButton(icon);
    return button ? button->menu() : nullptr;
}

void TitleBar::updateMenu(FontAwesomeIcon icon, const QList<QString> &items, int current)
{
    if (TitleBarMenu *menu = findMenu(icon))
        menu->setActions(items, current);
}

void TitleBar::addMenuItem(FontAwesomeIcon icon, const QString &text, int index)
{
    if (TitleBarMenu *menu = findMenu(icon))
        menu->addItem(text, index);
}

QString TitleBar::currentMenuItem(FontAwesomeIcon icon) const
{
    const TitleBarMenu *menu = findMenu(icon);
    return menu ? menu->currentText() : QString();
}

int TitleBar::currentMenuIndex(FontAwesomeIcon icon) const
{
    const TitleBarMenu *menu = findMenu(icon);
    return menu ? menu->currentIndex() : -1;
}

void TitleBar::setCurrentMenuItem(FontAwesomeIcon icon, const QString &text)
{
    if (TitleBarMenu *menu = findMenu(icon)) {
        const int index = menu->setCurrentText(text);
        // A change made by code is announced like a user's choice; a negative result sends no
        // signal.
        if (index >= 0)
            emit menuClicked(icon, index);
    }
}

void TitleBar::setCurrentMenuItem(FontAwesomeIcon icon, int index)
{
    if (TitleBarMenu *menu = findMenu(icon)) {
        if (menu->setCurrentIndex(index) >= 0)
            emit menuClicked(icon, index);
    }
}

void TitleBar::checkMenuItem(FontAwesomeIcon icon, int index, bool checked)
{
    if (TitleBarMenu *menu = findMenu(icon))
        menu->setChecked(index, checked);
}

void TitleBar::checkMenuItems(FontAwesomeIcon icon, bool checked)
{
    if (TitleBarMenu *menu = findMenu(icon))
        menu->setCheckedAll(checked);
}

QRect TitleBar::buttonRect(DockButton::Section section, int index) const
{
    const int w = m_buttonSize.width();
    const int n = int(m_buttons[section].size());
    // The left group counts from the left edge and the right group from the right one, with the
    // last button outermost. With a button width of 16, left buttons start at 5 and 26; in a bar
    // 300 wide, two right buttons start at 258 and 279.
    const int x = section == DockButton::Left ? kSpacing + index * (w + kSpacing) : width() - (n - index) * (w + kSpacing);
    return QRect(QPoint(x, kTop), m_buttonSize);
}

DockButton *TitleBar::buttonAt(QPoint point)
{
    for (int section : {0, 1})
        for (int i = 0; i < m_buttons[section].size(); ++i)
            if (buttonRect(DockButton::Section(section), i).contains(point))
                return &m_buttons[section][i];
    return nullptr;
}

void TitleBar::drawButton(QPainter *painter, DockButton::Section section, int index)
{
    const DockButton &button = m_buttons[section][index];
    QColor color = palette().color(QPalette::Text);
    if (button.icon() == m_hovered && m_hovered != NoIcon) {
        int h, s, v, a;
        color.getHsv(&h, &s, &v, &a);
        // Shifts the brightness by 100 towards the side with room, so it stays within 0 to 255:
        // black goes from 0 to 100, white from 255 to 155.
        color = QColor::fromHsv(h, s, v >= 100 ? v - 100 : v + 100, 255);
    }
    painter->setPen(color);
    FontAwesome::draw(painter, buttonRect(section, index), button.icon());
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, this);

    const int w = m_buttonSize.width();
    // The title is centred in the space between the groups and not in the whole bar, so it shifts
    // when one side has more buttons.
    const int left = (w + 3) * int(m_buttons[0].size()) + 6;
    const int right = width() - 1 - (w + 3) * int(m_buttons[1].size()) - 6;
    const QRect titleArea(QPoint(left, 0), QPoint(right, height() - 1));
    painter.setPen(palette().color(QPalette::WindowText));
    const QString title = fontMetrics().elidedText(windowTitle(), Qt::ElideRight, titleArea.width());
    painter.drawText(titleArea, Qt::AlignCenter, title);

    // Set after the title is drawn, which needs the bar's own font, and once for the buttons that
    // follow.
    painter.setFont(m_glyphs->font());
    for (int section : {0, 1})
        for (int i = 0; i < m_buttons[section].size(); ++i)
            drawButton(&painter, DockButton::Section(section), i);
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    // Buttons are tested before the mouse button is looked at, so any mouse button works them; the
    // bar itself reacts to the left one.
    DockButton *button = buttonAt(event->position().toPoint());
    if (button && button->isValid()) {
        if (button->hasMenu()) {
            TitleBarMenu *menu = button->menu();
            // Sent before the menu opens, so a receiver can still update its items. exec returns
            // when the menu has closed.
            emit menuToShow(button->icon());
            menu->exec(event->globalPosition().toPoint());
        } else {
            clickButton(button);
        }
        return;
    }
    if (event->button() == Qt::LeftButton) {
        emit barClicked();
        // The start point from which mouseMoveEvent measures a drag.
        m_pressPosition = event->position().toPoint();
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (const DockButton *button = buttonAt(point)) {
        if (button->icon() == m_hovered) {
            // Nothing changed, so the event is left to the parent and no repaint is asked for.
            event->ignore();
            return;
        }
        m_hovered = button->icon();
        update();
        event->accept();
        return;
    }
    // The first move off a button only clears the hover, so a drag can be reported from the next
    // move on.
    if (m_hovered != NoIcon) {
        m_hovered = NoIcon;
        update();
        event->accept();
        return;
    }
    // The distance is the sum of both axes: with a threshold of 10, a move by 7 and 4 counts as a
    // drag. No state is changed, so dragged is emitted again for further moves while the button
    // stays down.
    if ((event->buttons() & Qt::LeftButton)
        && (point - m_pressPosition).manhattanLength() > QApplication::startDragDistance()) {
        emit dragged();
        return;
    }
    event->ignore();
}

bool TitleBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const DockButton *button = buttonAt(help->pos());
        if (button && !button->tooltip().isEmpty())
            QToolTip::showText(help->globalPos(), button->tooltip(), this);
        else
            QToolTip::hideText();
        // Tooltip events end here, also over the title, where an open tip is hidden instead.
        return true;
    }
    return QWidget::event(event);
}

void TitleBar::menuItemSelected(QAction *action)
{
    // The point is a pair of numbers, not a place on screen: x is the icon of the menu's button
    // and y the index of the item.
    const QPoint place = action->data().toPoint();
    emit menuClicked(FontAwesomeIcon(place.x()), place.y());
}

void TitleBar::menuItemToggled(QAction *action)
{
    const QPoint place = action->data().toPoint();
    emit menuToggled(FontAwesomeIcon(place.x()), place.y(), action->isChecked());
}
