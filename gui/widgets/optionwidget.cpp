/*
 * Keeps a combo box and a stack of editors in step: entry n of the combo belongs to page n of the
 * stack. The add methods all end in addWidget(), which extends both, and a change of the combo
 * reaches selectItem(), which turns the page and passes the new index on. Values are read and
 * written by finding out which type of editor a page is.
 */
#include "optionwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>

OptionWidget::OptionWidget(QWidget *parent)
    : QWidget(parent)
    , m_combo(new QComboBox(this))
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_combo);
    layout->addWidget(m_stack);
    layout->addStretch(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_combo, &QComboBox::currentIndexChanged, this, &OptionWidget::selectItem);
}

QComboBox *OptionWidget::addCombo(const QString &label, const QStringList &items)
{
    auto *combo = new QComboBox;
    combo->addItems(items);
    // Connected after the items are added, because filling an empty combo selects its first item
    // and would already report a changed value.
    connect(combo, &QComboBox::currentIndexChanged, this, &OptionWidget::currentValueChanged);
    addWidget(label, combo);
    return combo;
}

QSpinBox *OptionWidget::addSpinBox(const QString &label, int minimum, int maximum, const QString &suffix)
{
    auto *spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setSuffix(suffix);
    connect(spin, &QSpinBox::valueChanged, this, &OptionWidget::currentValueChanged);
    addWidget(label, spin);
    return spin;
}

QLineEdit *OptionWidget::addLineEdit(const QString &label)
{
    auto *edit = new QLineEdit;
    connect(edit, &QLineEdit::textChanged, this, &OptionWidget::currentValueChanged);
    addWidget(label, edit);
    return edit;
}

QWidget *OptionWidget::addWidget(const QString &label, QWidget *editor)
{
    // The page goes in before its label: the first label makes the combo select index 0, which
    // runs selectItem() at once and needs the page to exist. The editor of a host is not connected
    // to currentValueChanged here.
    m_stack->addWidget(editor);
    m_combo->addItem(label);
    return editor;
}

void OptionWidget::addEmptyWidget(const QString &label)
{
    addWidget(label, new QWidget);
}

int OptionWidget::widgetCount() const
{
    return m_combo->count();
}

int OptionWidget::currentIndex() const
{
    return m_combo->currentIndex();
}

void OptionWidget::setCurrentIndex(int index)
{
    m_combo->setCurrentIndex(index);
}

void OptionWidget::selectItem(int index)
{
    m_stack->setCurrentIndex(index);
    QWidget *page = m_stack->widget(index);
    // An empty page accepts no focus, so the focus then stays where it was.
    if (page && page->focusPolicy() != Qt::NoFocus)
        page->setFocus();
    emit currentIndexChanged(index);
}

QVariant OptionWidget::value(int index) const
{
    // A combo answers with its index, not its text. An index out of range or a page of another
    // type gives an invalid QVariant.
    QWidget *page = m_stack->widget(index);
    if (auto *combo = qobject_cast<QComboBox *>(page))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QSpinBox *>(page))
        return spin->value();
    if (auto *edit = qobject_cast<QLineEdit *>(page))
        return edit->text();
    return {};
}

void OptionWidget::setValue(int index, const QVariant &value)
{
    QWidget *page = m_stack->widget(index);
    if (auto *combo = qobject_cast<QComboBox *>(page))
        combo->setCurrentIndex(value.toInt());
    else if (auto *spin = qobject_cast<QSpinBox *>(page))
        spin->setValue(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(page))
        edit->setText(value.toString());
}
