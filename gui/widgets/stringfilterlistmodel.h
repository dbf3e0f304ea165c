// A list of strings, each with an integer code, narrowed by a filter text: a filter in lower
// case ignores letter case, one with an upper-case letter respects it.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

class StringFilterListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setStrings(const QStringList &strings);
    void setFilter(const QString &text);
    QStringList strings() const { return m_strings; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_strings;
    QList<int> m_codes;
    QList<int> m_visible;
};
