// The main window's tab widget: one page per tab, a status glyph beside each tab's title,
// titles and tool tips following the tabs, a tab list on the bar's context menu, cyclic stepping.
#pragma once

#include <fontawesome.h>

#include <QTabWidget>

class QLabel;
class ZerezTab;

class ZerezTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit ZerezTabWidget(QWidget *parent = nullptr);
    ~ZerezTabWidget() override;

    void configure();
    int insertTab(ZerezTab *tab, int index);
    bool closeTab(int index);
    void removeTab(ZerezTab *tab);
    ZerezTab *tab(int index) const;
    ZerezTab *currentTab() const;
    bool isEmpty() const { return count() == 0; }
    int findFilename(const QString &filename) const;
    void titleChanged(QWidget *widget);
    void nextTab();
    void previousTab();
    void showTabMenu();
    QSize minimumSizeHint() const override { return QSize(200, 100); }
    QLabel *statusLabel(int index) const;

signals:
    void currentTitleChanged();

private:
    FontAwesome *m_glyphs;
};
