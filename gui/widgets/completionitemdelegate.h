// An item delegate whose line editor completes from a word list and may carry a validator.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QValidator;

class CompletionItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setItems(const QStringList &items) { m_items = items; }
    QStringList items() const { return m_items; }
    // Not owned.
    void setValidator(QValidator *validator) { m_validator = validator; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QStringList m_items;
    QValidator *m_validator = nullptr;
};
