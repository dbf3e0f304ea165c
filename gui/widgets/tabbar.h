// The tab bar of the main window's tabs: a tab's close button shows only under the pointer.
#pragma once

#include <QTabBar>

class TabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit TabBar(QWidget *parent = nullptr);

    // Makes the tab the hovered one and shows only its close button.
    void toggleCloseButton(int index);
    static ButtonPosition closeSide();
    static ButtonPosition iconSide();
    int iconSpace() const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void tabLayoutChange() override;

private:
    int m_hovered = -1;
};
