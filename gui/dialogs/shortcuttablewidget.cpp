/*
 * Shows the configurable actions of a shortcut map in a table and edits their keys in place.
 * restore() copies the map into the cells, the delegate changes cell texts only, and save() writes
 * them back, so edits are lost if restore() runs before save(). Sequences are kept in the cells as
 * native text, and each conversion must use that same format. Resetting to defaults is different:
 * it changes the map at once.
 */
#include "shortcuttablewidget.h"

#include "shortcutmap.h"

#include <action.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequenceEdit>

#include <functional>

namespace {

// The editor closes on the first combination; Escape alone leaves the cell as it was.
class ShortcutEdit : public QKeySequenceEdit
{
public:
    ShortcutEdit(QWidget *parent, std::function<void(QWidget *)> taken)
        : QKeySequenceEdit(parent)
        , m_taken(std::move(taken))
    {
        // Clearing is not a key press, so it does not trigger the callback and the editor stays
        // open with an empty sequence.
        setClearButtonEnabled(true);
    }

    // Tells setModelData() to leave the cell's text alone; it stays set for the life of this
    // editor.
    bool escaped = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            escaped = true;
            // An accepted key does not travel on to the parents, where a dialog would take Escape
            // as cancel.
            event->accept();
            return;
        }
        // The base class records the key first. With only Control or Shift down the sequence is
        // still empty, so the callback waits for a complete combination.
        QKeySequenceEdit::keyPressEvent(event);
        // The toolkit's editor would wait a second for further combinations: one is all it takes.
        if (isVisible() && !keySequence().isEmpty())
            m_taken(this);
    }

private:
    std::function<void(QWidget *)> m_taken;
};

} // namespace

QWidget *ShortcutItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The signals are not const but this override must be, hence the cast.
    auto *self = const_cast<ShortcutItemDelegate *>(this);
    auto *editor = new ShortcutEdit(parent, [self](QWidget *taken) {
        // Committing must come before closing, since the view gives up the editor when it closes.
        emit self->commitData(taken);
        emit self->closeEditor(taken);
    });
    // The closeEditor signal carries the editor but no index; the table's handler finds the row
    // through this property.
    editor->setProperty("row", index.row());
    return editor;
}

void ShortcutItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QKeySequenceEdit *>(editor)->setKeySequence(
        QKeySequence(index.data().toString(), QKeySequence::NativeText));
}

void ShortcutItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = static_cast<ShortcutEdit *>(editor);
    if (edit->escaped)
        return;
    // An empty sequence is stored as empty text, which save() later passes on as no shortcut.
    model->setData(index, edit->keySequence().toString(QKeySequence::NativeText));
}

ShortcutTableWidget::ShortcutTableWidget(QWidget *parent, ShortcutMap *map)
    : QTableWidget(0, 2, parent)
    , m_map(map)
{
    // The view does not take ownership of a column delegate; the parent given here does.
    setItemDelegateForColumn(1, new ShortcutItemDelegate(this));
    setHorizontalHeaderLabels({tr("Action"), tr("Shortcut")});
    const int height = fontMetrics().lineSpacing() + 4;
    // Equal minimum, default and maximum pin the row height.
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setMaximumSectionSize(height);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Tab after an edit goes on to the next row's shortcut.
    connect(itemDelegateForColumn(1), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
            if (hint != QAbstractItemDelegate::EditNextItem)
                return;
            // After an edit in row 3 the selection goes to row 4; after the last row it stays.
            const int next = editor->property("row").toInt() + 1;
            if (next < rowCount())
                setCurrentCell(next, 1);
        });
}

// Looked up on each call; the result is null when no map was given and the application has none,
// so callers test it.
ShortcutMap *ShortcutTableWidget::map() const
{
    return m_map ? m_map : ShortcutMap::application();
}

void ShortcutTableWidget::restore()
{
    ShortcutMap *shortcuts = map();
    if (!shortcuts)
        return;
    const QMap<Action, QKeySequence> current = shortcuts->shortcuts();
    setRowCount(0);
    // With sorting on, setting the name could move the row at once, and the shortcut would then
    // land in another row. The rows are sorted once after the fill.
    setSortingEnabled(false);
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!it.key().isConfigurable())
            continue;
        const int row = rowCount();
        insertRow(row);
        auto *name = new QTableWidgetItem(it.key().text());
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        // Rows change places when sorted, so each carries its action for save() to find.
        name->setData(actionRole, it.key().toVariant());
        setItem(row, 0, name);
        setItem(row, 1, new QTableWidgetItem(it.value().toString(QKeySequence::NativeText)));
    }
    sortItems(0, Qt::AscendingOrder);
}

// Writes each row back, changed or not.
void ShortcutTableWidget::save()
{
    ShortcutMap *shortcuts = map();
    if (!shortcuts)
        return;
    for (int row = 0; row < rowCount(); ++row)
        shortcuts->setShortcut(Action::fromVariant(item(row, 0)->data(actionRole)),
            QKeySequence(item(row, 1)->text(), QKeySequence::NativeText));
}

void ShortcutTableWidget::restoreDefaults()
{
    if (ShortcutMap *shortcuts = map())
        shortcuts->reset();
    restore();
}
