// The editable table of every command's shortcut: the command's text and its key sequence.
#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

class ShortcutMap;

// Edits a shortcut cell: one key combination, committed as soon as it is entered.
class ShortcutItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

class ShortcutTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    // The map edited; the application's own when none is given.
    explicit ShortcutTableWidget(QWidget *parent = nullptr, ShortcutMap *map = nullptr);

    static constexpr int actionRole = 256;

public slots:
    void restore();
    void save();
    void restoreDefaults();

private:
    ShortcutMap *map() const;

    ShortcutMap *m_map;
};
