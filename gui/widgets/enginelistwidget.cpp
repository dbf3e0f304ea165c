/*
 * Keeps an editable list of engines in which each row's record lives in a hash keyed by the row's
 * item pointer. The hash has no order, so the rows supply it when the list is saved. Adding,
 * copying, renaming and reconfiguring all end in updateItem(), which settles the label and writes
 * the row's texts from the record. In-place edits come back through itemChanged to renameEngine(),
 * so the text and the record stay in step. The delegate paints those texts and supplies the line
 * editor.
 */
#include "enginelistwidget.h"

#include "dialogrunners.h"

#include <enginelist.h>
#include <messagedialog.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QUrl>

namespace {

const QString uriList = QStringLiteral("text/uri-list");

} // namespace

EngineListWidget::EngineListWidget(QWidget *parent)
    : QListWidget(parent)
    , m_menu(new QMenu(this))
{
    setItemDelegate(new EngineItemDelegate(this));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is in viewport coordinates, hence the mapping through viewport()
    // rather than the list itself.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](QPoint position) { m_menu->popup(viewport()->mapToGlobal(position)); });
    connect(this, &QListWidget::itemChanged, this, &EngineListWidget::renameEngine);

    // The entries look up the current item when triggered, not when the menu is built; it may be
    // null, which the called slots check for.
    m_menu->addAction(tr("Configure..."), this, [this] { configureEngine(currentItem()); });
    m_menu->addAction(tr("Rename"), this, [this] {
        if (currentItem())
            editItem(currentItem());
    });
    m_menu->addAction(tr("Copy engine"), this, [this] { copyEngine(currentItem()); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Change executable..."), this, [this] { changeExecutable(currentItem()); });
    m_menu->addAction(tr("Open folder"), this, [this] { openFolder(currentItem()); });
}

void EngineListWidget::restoreSettings()
{
    EngineList list;
    list.restore(EngineList::settingsGroup);
    // Deletes the items and so leaves the hash keys dangling; the hash is emptied before new rows
    // are added.
    clear();
    m_engines.clear();
    // Stored labels are taken as they are. Records that are not valid get no row, and so are
    // absent from the next save.
    for (const EngineData &record : list)
        addEngineData(record, KeepLabel);
    setCurrentRow(0);
}

void EngineListWidget::saveSettings()
{
    EngineList list;
    for (int row = 0; row < count(); ++row)
        list.append(m_engines.value(item(row)));
    list.save(EngineList::settingsGroup);
}

QListWidgetItem *EngineListWidget::addEngineData(const EngineData &record, UniqueLabel mode)
{
    if (!record.isValid())
        return nullptr;
    auto *item = new QListWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The record must be in the hash first, since updateItem() reads it from there.
    m_engines.insert(item, record);
    // The row's texts are set before it joins the list, so that no `itemChanged` runs a rename.
    updateItem(item, mode);
    addItem(item);
    return item;
}

void EngineListWidget::addEngine()
{
    // A cancelled dialog or a failed detection yields an empty record, which addEngineData() turns
    // away with a null result.
    const EngineData record = selectEngineFile(QString());
    if (QListWidgetItem *item = addEngineData(record, MakeUniqueLabel))
        setCurrentItem(item);
}

EngineData EngineListWidget::selectEngineFile(const QString &folder)
{
    const QString path = MessageDialog::selectExecutableFrom(tr("Select engine executable"), folder,
                                                             QStringLiteral("Engines"));
    if (path.isEmpty())
        return {};
    return detectEngine(path);
}

EngineData EngineListWidget::detectEngine(const QString &path)
{
    // Handles pending events, such as repaints after the file dialog closes, before detection
    // holds up the interface.
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EngineData record;
    record.detectEngine(path);
    // Each override cursor must be matched by one restore; doing it here also gives the error box
    // a normal cursor.
    QApplication::restoreOverrideCursor();
    activateWindow();
    if (record.isValid())
        return record;
    MessageDialog::error(tr("The file:\n%1\nis not a valid UCI engine.").arg(path), tr("Error"));
    return {};
}

// Runs on every itemChanged, including those that updateItem() causes itself. The nesting ends
// because setting an item's data to the value it already has emits no signal. For example, typing
// a taken "A" stores "A (copy 1)"; the nested call finds that label unique and changes nothing
// more.
void EngineListWidget::renameEngine(QListWidgetItem *item)
{
    if (!item || !m_engines.contains(item))
        return;
    m_engines[item].setLabel(item->text().trimmed());
    updateItem(item, MakeUniqueLabel);
}

void EngineListWidget::updateItem(QListWidgetItem *item, UniqueLabel mode)
{
    EngineData &record = m_engines[item];
    if (mode == MakeUniqueLabel)
        record.setLabel(uniqueLabel(record.label(), item));
    item->setData(Qt::DisplayRole, record.label());
    // The delegate paints this role as the grey text after the label; it stays empty when the
    // label already contains the engine's own name.
    item->setData(Qt::UserRole, record.labelContainsOriginalName() ? QString() : record.originalName());
}

QString EngineListWidget::uniqueLabel(const QString &label, QListWidgetItem *except) const
{
    // The item being named is left out, or its own present text would count as a clash and gain a
    // suffix on each update.
    QSet<QString> labels;
    for (int row = 0; row < count(); ++row)
        if (item(row) != except)
            labels.insert(item(row)->text());
    QString candidate = label;
    // With "A" and "A (copy 1)" taken, n = 1 gives a clash and n = 2 gives "A (copy 2)". Copying
    // "A (copy 1)" itself gives "A (copy 1) (copy 1)", as the suffix is added to the whole label.
    for (int n = 1; labels.contains(candidate); ++n)
        candidate = QStringLiteral("%1 (%2 %3)")
                        .arg(label, QCoreApplication::translate("Copy of the engine", "copy"))
                        .arg(n);
    return candidate;
}

void EngineListWidget::removeEngine(QListWidgetItem *item)
{
    if (!item)
        return;
    // The hash entry goes before the item is deleted, so no record is left under a dead pointer.
    // Deleting the item also takes its row out of the list.
    m_engines.remove(item);
    delete item;
}

void EngineListWidget::configureEngine(QListWidgetItem *item)
{
    if (!item)
        return;
    // Edits a copy that replaces the record when the dialog is accepted; the early returns leave
    // the row untouched.
    EngineData record = m_engines.value(item);
    if (!QFileInfo::exists(record.executable())) {
        MessageDialog::error(tr("Cannot find the engine file:\n%1").arg(record.executable()), tr("Error"));
        return;
    }
    if (!record.retrieveOptionList()) {
        MessageDialog::error(tr("Cannot retrieve a list of options."), tr("Error"));
        return;
    }
    const std::optional<EngineData> result =
        DialogRunners::engineOptions(parentWidget(), record, DialogRunners::ListMode);
    if (!result)
        return;
    m_engines[item] = *result;
    updateItem(item, MakeUniqueLabel);
}

void EngineListWidget::changeExecutable(QListWidgetItem *item)
{
    if (!item)
        return;
    // The file dialog opens in the present program's folder. Cancelling, a failed detection or
    // choosing the same program again ends here without a change.
    const EngineData old = m_engines.value(item);
    EngineData record = selectEngineFile(old.directory());
    if (!record.isValid() || record.executable() == old.executable())
        return;
    // The newly detected record takes in the old one and replaces it under the same item, so the
    // row keeps its place.
    record.merge(old);
    m_engines[item] = record;
    updateItem(item, MakeUniqueLabel);
}

void EngineListWidget::copyEngine(QListWidgetItem *item)
{
    if (!item)
        return;
    if (QListWidgetItem *copy = addEngineData(m_engines.value(item), MakeUniqueLabel))
        setCurrentItem(copy);
}

void EngineListWidget::openFolder(QListWidgetItem *item)
{
    if (!item)
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_engines.value(item).directory()));
}

// Filters out remote URLs, folders and files without execute permission. Both the drag check and
// the drop use it, so they agree on what counts.
QStringList EngineListWidget::executables(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isFile() && info.isExecutable())
            paths << info.absoluteFilePath();
    }
    return paths;
}

void EngineListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(uriList)) {
        QListWidget::dragEnterEvent(event);
        return;
    }
    // A drag of files is taken when copying is possible and at least one of them is a local
    // program; other formats go to the base class above.
    if ((event->possibleActions() & Qt::CopyAction) && !executables(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void EngineListWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(uriList)) {
        QListWidget::dropEvent(event);
        return;
    }
    bool added = false;
    for (const QString &path : executables(event->mimeData()->urls())) {
        // Each program is started for detection in turn. One that fails shows its error and the
        // loop goes on, so a single valid engine is enough to accept the drop.
        const EngineData record = detectEngine(path);
        if (addEngineData(record, MakeUniqueLabel))
            added = true;
    }
    if (added)
        event->acceptProposedAction();
    else
        event->ignore();
}

void EngineItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const QColor textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText);
    painter->setPen(textColor);
    QFont font = option.font;
    painter->setFont(font);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // Text is drawn at a baseline point, so y is measured up from the bottom of the row.
    const int y = option.rect.bottom() - style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget);
    const int x = option.rect.left() + style->pixelMetric(QStyle::PM_FocusFrameVMargin, &option, option.widget) + 1;
    const QPoint after = drawText(painter, QPoint(x, y), index.data(Qt::DisplayRole).toString());

    // Rows 0 to 8 map to the digits 1 to 9, so row 0 shows Ctrl+1 in the platform's notation. The
    // trailing space keeps the hint off the right edge.
    if (index.row() < 9) {
        const QString hint =
            QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + index.row())).toString(QKeySequence::NativeText) +
            QLatin1Char(' ');
        painter->drawText(option.rect, Qt::AlignRight | Qt::AlignVCenter, hint);
    }

    // A font set in pixels reports a point size of -1, so it is scaled by its pixel size. A
    // 12-point label gives a 10-point name.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() * 5 / 6);
    else
        font.setPixelSize(font.pixelSize() * 5 / 6);
    font.setItalic(true);
    painter->setFont(font);
    // On a selected row the pen keeps the highlighted-text colour, to stay readable on the
    // highlight.
    if (!selected)
        painter->setPen(QColor(0xa0, 0xa0, 0xa4));
    drawText(painter, QPoint(after.x() + 10, y), index.data(Qt::UserRole).toString());
    painter->restore();
}

QPoint EngineItemDelegate::drawText(QPainter *painter, QPoint position, const QString &text) const
{
    painter->drawText(position, text);
    return QPoint(position.x() + painter->fontMetrics().horizontalAdvance(text), position.y());
}

QWidget *EngineItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
}

void EngineItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

// Writing the edit role changes the item's text, which emits itemChanged and so leads to
// renameEngine(), where the label is trimmed and made unique.
void EngineItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}
