// A pair of small plus and minus buttons under a list.
#pragma once

#include <QWidget>

class QToolButton;

class AddRemoveButton : public QWidget
{
    Q_OBJECT
public:
    explicit AddRemoveButton(QWidget *parent = nullptr);
    QToolButton *addButton() const { return m_add; }
    QToolButton *removeButton() const { return m_remove; }

signals:
    void add();
    void remove();

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcons();

    QToolButton *m_add;
    QToolButton *m_remove;
};
