/*
 * Edits extra tags in a table and learns their values for later completion. The constructor loads
 * the remembered values, updateCompletion() offers those belonging to the name in the current row,
 * and the destructor adds the table's rows and stores the whole map. The lists in m_remembered run
 * from oldest to newest, which the destructor needs to drop the oldest value. Rows are made with
 * items in both columns, which the table then owns.
 */
#include "tagstablewidget.h"

#include "completionitemdelegate.h"

#include <taglist.h>

#include <configuration.h>
#include <services.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

constexpr int RememberedValues = 20;
constexpr int PasteLimit = 1000;

QStringList sortedUnique(QStringList list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

TagsTableWidget::TagsTableWidget(QWidget *parent)
    : QTableWidget(parent)
    , m_nameDelegate(new CompletionItemDelegate(this))
    , m_valueDelegate(new CompletionItemDelegate(this))
{
    if (Configuration *configuration = Services::configuration())
        m_remembered = configuration->extraTags();
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);
    // Standard extras and remembered names can overlap, so the joined list is sorted and stripped
    // of repeats.
    m_nameDelegate->setItems(sortedUnique(QStringList(StandardTags::extraTags()) + m_remembered.keys()));
    m_nameDelegate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_]*")), this));
    setItemDelegateForColumn(0, m_nameDelegate);
    setItemDelegateForColumn(1, m_valueDelegate);
    // The value completion depends on the name beside it, so it is loaded anew when the current
    // cell moves.
    connect(this, &QTableWidget::currentItemChanged, this, &TagsTableWidget::updateCompletion);
    connect(this, &QTableWidget::itemChanged, this, &TagsTableWidget::extraTagEdited);
}

TagsTableWidget::~TagsTableWidget()
{
    bool taken = false;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *name = item(row, 0);
        const QTableWidgetItem *value = item(row, 1);
        if (!name || !value || name->text().isEmpty() || value->text().isEmpty())
            continue;
        QStringList &values = m_remembered[name->text()];
        // Removing before appending moves a known value to the newest place without a second copy.
        // With 20 stored, a new value makes 21 and the first, the oldest, goes.
        values.removeAll(value->text());
        values.append(value->text());
        if (values.size() > RememberedValues)
            values.removeFirst();
        taken = true;
    }
    // A table without a complete row leaves the stored map untouched.
    if (taken) {
        if (Configuration *configuration = Services::configuration())
            configuration->setExtraTags(m_remembered);
    }
}

void TagsTableWidget::setTags(const TagList &tags)
{
    const QList<QString> names = tags.extraTags();
    setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        setItem(row, 0, new QTableWidgetItem(names.at(row)));
        setItem(row, 1, new QTableWidgetItem(tags.value(names.at(row), QString())));
    }
}

void TagsTableWidget::addEmptyTag()
{
    const int row = rowCount();
    insertRow(row);
    // The items have to exist before editItem(), which needs one to open an editor on.
    setItem(row, 0, new QTableWidgetItem);
    setItem(row, 1, new QTableWidgetItem);
    setCurrentCell(row, 0);
    editItem(item(row, 0));
}

void TagsTableWidget::addTag(const QString &name, const QString &value)
{
    const int row = rowCount();
    insertRow(row);
    setItem(row, 0, new QTableWidgetItem(name));
    setItem(row, 1, new QTableWidgetItem(value));
    setCurrentCell(row, 0);
}

void TagsTableWidget::removeTag()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const int column = currentColumn();
    removeRow(row);
    // The row that moved up becomes current, or the new last one: removing row 4 of rows 0 to 4
    // selects row 3.
    if (rowCount() > 0)
        setCurrentCell(std::min(row, rowCount() - 1), std::max(column, 0));
}

int TagsTableWidget::emptyCount() const
{
    int count = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *name = item(row, 0);
        count += !name || name->text().isEmpty();
    }
    return count;
}

void TagsTableWidget::pasteTags()
{
    // A last row without a name, such as addEmptyTag() leaves, makes way for the pasted ones; its
    // value is not looked at.
    if (rowCount() > 0) {
        const QTableWidgetItem *last = item(rowCount() - 1, 0);
        if (!last || last->text().isEmpty())
            removeRow(rowCount() - 1);
    }
    static const QRegularExpression pgnPair(QStringLiteral("\\[(\\w+) \"(.*)\"\\]"));
    static const QRegularExpression tabbed(QStringLiteral("(\\w+)\\t(.*)"));
    static const QRegularExpression bare(QStringLiteral("(\\w+)"));
    // A longer clipboard text is cut after the limit, possibly in the middle of a line.
    const QString text = QApplication::clipboard()->text().left(PasteLimit);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The order matters: the bare pattern finds a word in nearly any line, so it would take
        // the name of a pair and lose the value. [Room "5"] gives Room and 5; a lone Room has no
        // second group and gets an empty value.
        for (const QRegularExpression *expression : {&pgnPair, &tabbed, &bare}) {
            const QRegularExpressionMatch match = expression->match(line);
            if (!match.hasMatch())
                continue;
            if (!TagList::isStandardTag(match.captured(1)))
                addTag(match.captured(1), match.captured(2));
            // Reached for a standard tag as well, so a skipped pair is not tried again by a looser
            // pattern.
            break;
        }
    }
}

void TagsTableWidget::updateCompletion(QTableWidgetItem *current)
{
    if (!current || current->column() != 1)
        return;
    const QTableWidgetItem *name = item(current->row(), 0);
    // value() returns a copy and adds no entry for an unknown name. Sorting that copy leaves the
    // stored order by age alone.
    QStringList values = name ? m_remembered.value(name->text()) : QStringList();
    std::sort(values.begin(), values.end());
    m_valueDelegate->setItems(values);
}

void TagsTableWidget::extraTagEdited(QTableWidgetItem *)
{
    // No step of its own after an edit: the completion's hint to edit the next item is the
    // only move.
}

void TagsTableWidget::keyPressEvent(QKeyEvent *event)
{
    // The modifiers are compared as a whole, so Ctrl+Shift+Backspace still goes to the base class.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Backspace) {
        removeTag();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteTags();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
