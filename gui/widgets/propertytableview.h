// A read-only two-column table of labelled values ("Name:" and its value) that formats dates,
// counts and file links by the kind of the value, and opens a linked file on a click.
#pragma once

#include <QTableView>
#include <QVariant>

class QStandardItem;
class QStandardItemModel;

class PropertyTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PropertyTableView(QWidget *parent = nullptr);

    void addProperty(const QString &name, const QVariant &value);
    void updateProperty(const QString &name, const QVariant &value);
    void clear();

    QStandardItem *labelItem(const QString &name) const;
    // A "file://" text is a link only while it names an existing regular file that is not a
    // program: descriptions may come from a server, which must not make the desktop run one.
    QStandardItem *valueItem(const QVariant &value) const;
    QStandardItemModel *propertyModel() const { return m_model; }

public slots:
    void openItem(const QModelIndex &index);

private:
    QStandardItemModel *m_model;
};
