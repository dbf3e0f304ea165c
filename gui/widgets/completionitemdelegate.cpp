/*
 * Extends the standard editor of a cell when that editor is a line edit; other editors pass
 * through unchanged. The word list and validator are read when an editor is created, so a change
 * reaches only editors opened later.
 */
#include "completionitemdelegate.h"

#include <QCompleter>
#include <QLineEdit>

QWidget *CompletionItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        auto *completer = new QCompleter(m_items, parent);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        line->setCompleter(completer);
        if (m_validator)
            line->setValidator(m_validator);
        // A chosen completion is the value: commit it and go on to the next cell.
        connect(completer, qOverload<const QString &>(&QCompleter::activated), line, [this, line] {
            // This method is const while the signals are not, hence the cast. Committing must come
            // before closing, as the view still reads the value from the editor.
            auto *self = const_cast<CompletionItemDelegate *>(this);
            emit self->commitData(line);
            emit self->closeEditor(line, QAbstractItemDelegate::EditNextItem);
        });
    }
    return editor;
}

bool CompletionItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
