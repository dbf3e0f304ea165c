// The thin bar above a panel: the title in the middle, glyph buttons at both ends (the close
// button on the left, the panel's own buttons on the right). Dragging the bar moves the panel.
#pragma once

#include "dockbutton.h"

#include <QKeySequence>
#include <QWidget>

class TitleBarMenu;

// Calls such as findButton and clickButton name a button by its glyph, while geometry and painting
// address it by section and index. The menu calls also take the glyph of the button that owns the
// menu.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit TitleBar(QWidget *parent = nullptr);

    // Positions are indexes within the button's section; a negative one, or one past the end, appends.
    void addButton(const DockButton &button, int position = -1);
    void addButton(FontAwesomeIcon icon, const QString &toolTip, int position = -1);
    void addButton(FontAwesomeIcon icon, const QString &toolTip, const QKeySequence &key, int position = -1);
    void addToggleButton(FontAwesomeIcon on, FontAwesomeIcon off, const QString &toolTip, int position = -1,
        bool enabled = true);
    void addMenuButton(FontAwesomeIcon icon, const QString &toolTip, const QList<QString> &items, int current,
        int position = -1);
    void addChecklistButton(FontAwesomeIcon icon, const QString &toolTip, const QList<QString> &items,
        int position = -1);
    void removeButton(FontAwesomeIcon icon);
    DockButton *findButton(FontAwesomeIcon icon);
    const DockButton *findButton(FontAwesomeIcon icon) const;
    int buttonPosition(FontAwesomeIcon icon, DockButton::Section section) const;
    void setButtonVisible(FontAwesomeIcon icon, bool visible);
    bool isButtonVisible(FontAwesomeIcon icon) const;
    void clickButton(FontAwesomeIcon icon);
    void clickButton(DockButton *button);
    // An overload with this name hides the one inherited from QWidget, so the using-declaration
    // below brings the plain one-argument form back into view.
    void setToolTip(FontAwesomeIcon icon, const QString &toolTip);
    using QWidget::setToolTip;

    TitleBarMenu *findMenu(FontAwesomeIcon icon) const;
    void updateMenu(FontAwesomeIcon icon, const QList<QString> &items, int current);
    void addMenuItem(FontAwesomeIcon icon, const QString &text, int index);
    QString currentMenuItem(FontAwesomeIcon icon) const;
    int currentMenuIndex(FontAwesomeIcon icon) const;
    void setCurrentMenuItem(FontAwesomeIcon icon, const QString &text);
    void setCurrentMenuItem(FontAwesomeIcon icon, int index);
    void checkMenuItem(FontAwesomeIcon icon, int index, bool checked);
    void checkMenuItems(FontAwesomeIcon icon, bool checked);

    DockButton *buttonAt(QPoint point);
    QRect buttonRect(DockButton::Section section, int index) const;
    void drawButton(QPainter *painter, DockButton::Section section, int index);

    // Gives the live list, not a copy, and uses the section directly as an array index, so its
    // value must be 0 or 1.
    const QList<DockButton> &buttons(DockButton::Section section) const { return m_buttons[section]; }
    FontAwesomeIcon hoveredIcon() const { return m_hovered; }

signals:
    // TitledWidget connects this to startDrag(), which runs the whole drag, so the emitting code
    // resumes only after the drop or the cancelled drag.
    void dragged();
    void barClicked();
    void clicked(FontAwesomeIcon icon);
    void menuToShow(FontAwesomeIcon icon);
    void menuClicked(FontAwesomeIcon icon, int index);
    void menuToggled(FontAwesomeIcon icon, int index, bool checked);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    // The action comes from a TitleBarMenu. Its data holds the button's glyph as x and the entry's
    // index as y, the same pair that menuClicked and menuToggled carry.
    void menuItemSelected(QAction *action);
    void menuItemToggled(QAction *action);

private:
    DockButton *menuButton(FontAwesomeIcon icon) const;

    QSize m_buttonSize;
    QPoint m_pressPosition;
    FontAwesome *m_glyphs;
    // NoIcon stands for no hovered button, and hoveredIcon() returns it until another glyph is
    // stored.
    FontAwesomeIcon m_hovered = NoIcon;
    // One list per section. Buttons are held by value, so adding or removing one can move the
    // others: a pointer into the list must not be kept across such a change.
    QList<DockButton> m_buttons[2];
};
