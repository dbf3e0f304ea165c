// A list of strings whose rows carry a cross that removes them; the view is always exactly as
// high as its rows.
#pragma once

#include <QListView>

class QStringListModel;

class SelectionListView : public QListView
{
    Q_OBJECT
public:
    explicit SelectionListView(QWidget *parent = nullptr);

    void setStringList(const QStringList &strings);
    QStringList stringList() const;
    QSize sizeHint() const override;

private:
    QStringListModel *m_model;
};
