/*
 * Turns the type of an engine option into the way its table cell is painted and edited. The row's
 * name is looked up in the engine record on each call, so nothing is cached per cell. An editor is
 * created, filled from the model, and its value written back on commit; combo boxes and path
 * editors commit and close by themselves. Check options have no editor: a mouse release flips the
 * value in the model directly. Buttons write no value and only emit a signal with the option's
 * name.
 */
#include "uciitemdelegate.h"

#include "pathedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// Text colour of options that cannot be edited; paint() sets it for every colour group, so it
// holds in inactive windows too.
const QColor disabledText(0xa0, 0xa0, 0xa4);

QString runText()
{
    return QCoreApplication::translate("UciItemDelegate", "Run");
}

// The option's widget may be null; the application's style stands in then.
const QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

UciItemDelegate::UciItemDelegate(const EngineData &engine, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_engine(engine)
{
}

// The name beside the value, in column 0 of the same row and parent, is the key. An invalid index
// or another column gives a default-constructed option, whose type the callers switch on as usual.
EngineOption UciItemDelegate::engineOption(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() != 1 || !index.model())
        return {};
    const QString name = index.model()->index(index.row(), 0, index.parent()).data(Qt::DisplayRole).toString();
    return m_engine.option(name);
}

void UciItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 1) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const EngineOption engineOption = this->engineOption(index);
    const QVariant value = index.data(Qt::DisplayRole);
    const QStyle *style = styleOf(option);
    switch (engineOption.type()) {
    case EngineOption::Button:
        if (m_buttonsEnabled) {
            QStyleOptionButton button;
            button.rect = option.rect;
            button.text = runText();
            button.state = QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
            return;
        }
        // With buttons disabled, the cell falls through to the text painting below.
        break;
    case EngineOption::Check: {
        QStyleOptionButton check;
        check.rect = option.rect;
        check.palette = option.palette;
        check.direction = option.direction;
        check.fontMetrics = option.fontMetrics;
        // For a value held as text, QVariant takes "false", "0" and the empty text as off, and
        // other texts as on.
        check.state = QStyle::State_Enabled | (value.toBool() ? QStyle::State_On : QStyle::State_Off);
        // Some styles outline the box with a shade of the window colour, which vanishes on a
        // dark base: there the outline derives from the text colour.
        if (check.palette.color(QPalette::Text).lightness() > check.palette.color(QPalette::Base).lightness())
            check.palette.setColor(QPalette::Window, check.palette.color(QPalette::Text));
        style->drawControl(QStyle::CE_CheckBox, &check, painter, option.widget);
        return;
    }
    case EngineOption::Combo:
        if (engineOption.isEditable()) {
            QStyleOptionComboBox combo;
            combo.rect = option.rect;
            combo.state = QStyle::State_Enabled;
            combo.currentText = value.toString();
            style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, option.widget);
            // The complex control draws only the frame and the arrow; the current text needs this
            // second call.
            style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, option.widget);
            return;
        }
        break;
    default:
        break;
    }
    // The option passed in is const, so colour and weight are changed in a copy.
    QStyleOptionViewItem plain(option);
    if (!engineOption.isEditable()) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            plain.palette.setColor(group, QPalette::Text, disabledText);
    }
    // Both sides are compared as text, so a number 16 equals a default of "16" and is not set in
    // bold.
    if (value.toString() != engineOption.defaultValue().toString())
        plain.font.setWeight(QFont::Bold);
    QStyledItemDelegate::paint(painter, plain, index);
}

// A null result means that the view opens no editor. That covers check options, which
// editorEvent() toggles, and buttons while they are disabled.
QWidget *UciItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const EngineOption option = engineOption(index);
    const QVariant value = index.data(Qt::DisplayRole);
    switch (option.type()) {
    case EngineOption::Button: {
        if (!m_buttonsEnabled)
            return nullptr;
        auto *button = new QPushButton(runText(), parent);
        // The tool tip doubles as the store of the option's name: the click handler reads it back
        // as the signal's argument.
        button->setToolTip(option.name());
        connect(button, &QPushButton::clicked, this, [this, button] { emit buttonClicked(button->toolTip()); });
        return button;
    }
    case EngineOption::Spin:
        return createSpinBox(parent, option, value);
    case EngineOption::Combo:
        return createComboBox(parent, option, value.toString());
    case EngineOption::String:
        return createLineEdit(parent, value.toString());
    case EngineOption::File:
        return createPathEdit(parent, value.toString(), OpenFile);
    case EngineOption::LogFile:
        return createPathEdit(parent, value.toString(), SaveFile);
    default:
        return nullptr;
    }
}

QSpinBox *UciItemDelegate::createSpinBox(QWidget *parent, const EngineOption &option, const QVariant &value) const
{
    auto *spin = new QSpinBox(parent);
    // The range comes before the value, because setValue() clamps to the range in force: with the
    // default 0 to 99, a value of 256 would turn into 99.
    spin->setRange(option.minimum(), option.maximum());
    spin->setValue(value.toInt());
    // A typed number outside the range becomes the nearest bound instead of the previous value.
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return spin;
}

QComboBox *UciItemDelegate::createComboBox(QWidget *parent, const EngineOption &option, const QString &text) const
{
    auto *combo = new QComboBox(parent);
    combo->addItems(option.choices());
    // A text that is not among the choices gives index -1, and the box shows no selection.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    auto *self = const_cast<UciItemDelegate *>(this);
    // Connected after the index is set, so that filling the box does not commit. The data is
    // committed before the editor is closed, as the view may dispose of it on closing. Both
    // signals are non-const, hence the cast.
    connect(combo, &QComboBox::currentIndexChanged, this, [self, combo] {
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    // One click on the cell shows the list at once.
    QTimer::singleShot(0, combo, &QComboBox::showPopup);
    return combo;
}

QLineEdit *UciItemDelegate::createLineEdit(QWidget *parent, const QString &text) const
{
    auto *edit = new QLineEdit(text, parent);
    return edit;
}

PathEdit *UciItemDelegate::createPathEdit(QWidget *parent, const QString &text, FileMode mode) const
{
    auto *edit = new PathEdit(parent);
    edit->setMode(mode == OpenFile ? PathEdit::OpenFileMode : PathEdit::SaveFileMode);
    // The engine's directory is the base path for both file modes.
    edit->setBasePath(m_engine.directory());
    edit->setPath(text);
    auto *self = const_cast<UciItemDelegate *>(this);
    // A chosen path is committed and the editor closed at once, in the same order as for the combo
    // box.
    connect(edit, &PathEdit::selected, this, [self, edit] {
        emit self->commitData(edit);
        emit self->closeEditor(edit);
    });
    return edit;
}

void UciItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const QSignalBlocker blocker(combo); // choosing in the list commits, setting does not
        combo->setCurrentIndex(combo->findText(value.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        check->setChecked(value.toBool());
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(value.toInt());
    } else if (auto *button = qobject_cast<QPushButton *>(editor)) {
        // The view fills an editor as soon as it opens, so the click that opens the button also
        // triggers it; the user need not press twice.
        button->click();
    } else if (auto *path = qobject_cast<PathEdit *>(editor)) {
        path->setPath(value.toString());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(value.toString());
    }
}

// Push buttons have no branch here: closing one leaves the model as it was.
void UciItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        model->setData(index, check->isChecked(), Qt::EditRole);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Takes in typed text that the box has not yet interpreted, so that value() is current.
        spin->interpretText();
        model->setData(index, spin->value(), Qt::EditRole);
    } else if (auto *path = qobject_cast<PathEdit *>(editor)) {
        model->setData(index, path->path(), Qt::EditRole);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
    }
}

bool UciItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // A release anywhere in the cell counts, not just on the box, and with whichever mouse button.
    // Returning true ends the handling, so the base class does not see the event.
    if (event->type() == QEvent::MouseButtonRelease && engineOption(index).type() == EngineOption::Check) {
        model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
