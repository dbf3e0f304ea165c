// One button of a panel's title bar: a glyph, an optional second glyph shown while the
// button is off (which makes it a toggle), a tool tip and an optional menu.
#pragma once

#include "fontawesome.h"

#include <QString>

class TitleBarMenu;

class DockButton
{
public:
    // Section 0 is laid out from the left edge of the bar (only the close glyph), 1 from the right.
    enum Section { Left = 0, Right = 1 };

    DockButton() = default;
    DockButton(FontAwesomeIcon icon, const QString &toolTip)
        : m_icon(icon)
        , m_disabledIcon(icon)
        , m_toolTip(toolTip)
    { }

    bool isValid() const { return m_icon != NoIcon; }
    bool isTogglable() const { return m_icon != m_disabledIcon; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // The glyph the button shows now.
    FontAwesomeIcon icon() const { return m_enabled ? m_icon : m_disabledIcon; }
    bool contains(FontAwesomeIcon icon) const { return icon == m_icon || icon == m_disabledIcon; }
    void setIcon(FontAwesomeIcon icon) { m_icon = icon; }
    void setDisabledIcon(FontAwesomeIcon icon) { m_disabledIcon = icon; }
    Section section() const { return m_icon == IconClose ? Left : Right; }
    QString tooltip() const { return m_toolTip; }
    void setTooltip(const QString &toolTip) { m_toolTip = toolTip; }
    bool hasMenu() const { return m_menu != nullptr; }
    TitleBarMenu *menu() const { return m_menu; }
    void setMenu(TitleBarMenu *menu) { m_menu = menu; }

    bool operator==(FontAwesomeIcon icon) const { return m_icon == icon; }
    bool operator==(const DockButton &other) const { return m_icon == other.m_icon; }
    bool operator<(const DockButton &other) const { return m_icon < other.m_icon; }

private:
    TitleBarMenu *m_menu = nullptr;
    bool m_enabled = true;
    FontAwesomeIcon m_icon = NoIcon;
    FontAwesomeIcon m_disabledIcon = NoIcon;
    QString m_toolTip;
};
