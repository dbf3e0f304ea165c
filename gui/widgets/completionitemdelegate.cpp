#include "completionitemdelegate.h"

#include <QCompleter>
#include <QLineEdit>

QWidget *CompletionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return editor;
    auto *completer = new QCompleter(m_items, parent);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    edit->setCompleter(completer);
    if (m_validator)
        edit->setValidator(m_validator);
    auto *self = const_cast<CompletionItemDelegate *>(this);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), edit, [self, edit](const QString &text) {
        edit->setText(text);
        emit self->commitData(edit);
        emit self->closeEditor(edit, QAbstractItemDelegate::EditNextItem);
    });
    return editor;
}

bool CompletionItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
