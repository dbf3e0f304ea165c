// The menu behind a title-bar button: exclusive choices or a checklist. Every entry carries
// the point (button glyph, entry index) as its data; a "-" item is a separator that keeps its index.
#pragma once

#include <QMenu>

class QActionGroup;

class TitleBarMenu : public QMenu
{
    Q_OBJECT

public:
    TitleBarMenu(int glyph, QWidget *parent);

    void setActions(const QList<QString> &items, int current);
    void addItem(const QString &text, int index);
    QString currentText() const;
    int setCurrentText(const QString &text);
    int setCurrentIndex(int index);
    int currentIndex() const;
    bool isChecked(int index) const;
    bool setChecked(int index, bool checked);
    void setCheckedAll(bool checked);
    void checkAction(QAction *action, bool checked);
    void setExclusive(bool exclusive);
    bool isExclusive() const;

signals:
    void selected(QAction *action);
    void toggled(QAction *action);

private:
    void entryTriggered(QAction *action);
    QAction *entry(int index) const;

    int m_glyph;
    QActionGroup *m_group;
    QAction *m_current = nullptr;
};
