/*
 * Editors for a settings dialog: a list of coloured rows, each tied to a settings key, and a field
 * that joins a font family with a point size. A row carries its key and its colour as item data,
 * so the list itself is the only state; itemOf() finds the row for a key and the other methods go
 * through it or walk the rows. Edits stay in the rows until saveColors() writes them to the
 * configuration.
 */
#include "preferencecontrols.h"

#include <services.h>

#include <QColorDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

namespace {

constexpr int keyRole = Qt::UserRole;
constexpr int colorRole = Qt::UserRole + 1;

QIcon swatch(const QColor &color)
{
    // A rectangle outline of width 15 covers pixels 0 to 15, so the grey frame lies just inside
    // the 16 pixel square.
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

// A stored colour: a colour value, or its "#rrggbb" text.
QColor toColor(const QVariant &value)
{
    // saveColors() stores the text of name(), while other values may arrive as a real colour, so
    // both forms are read.
    if (value.typeId() == QMetaType::QColor)
        return value.value<QColor>();
    return QColor(value.toString());
}

} // namespace

ColorRows::ColorRows(QWidget *parent)
    : QListWidget(parent)
{
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &ColorRows::pickColor);
}

void ColorRows::addItem(const QString &text, Configuration::Key key)
{
    auto *item = new QListWidgetItem(text, this);
    // The key goes in before setColor(), which finds the row by it.
    item->setData(keyRole, int(key));
    setColor(key, toColor(Services::configuration()->value(key)));
}

QListWidgetItem *ColorRows::itemOf(Configuration::Key key) const
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(keyRole).toInt() == key)
            return item(row);
    }
    // No row has this key; callers test for null, and color() then returns an invalid colour.
    return nullptr;
}

QColor ColorRows::color(Configuration::Key key) const
{
    QListWidgetItem *row = itemOf(key);
    return row ? row->data(colorRole).value<QColor>() : QColor();
}

void ColorRows::setColor(Configuration::Key key, const QColor &color)
{
    if (QListWidgetItem *row = itemOf(key)) {
        row->setData(colorRole, color);
        row->setIcon(swatch(color));
        emit colorChanged();
    }
}

void ColorRows::setColorVisible(Configuration::Key key, bool visible)
{
    if (QListWidgetItem *row = itemOf(key))
        row->setHidden(!visible);
}

void ColorRows::resetColors()
{
    for (int row = 0; row < count(); ++row) {
        // Hidden rows keep their colour, as saveColors() skips them too.
        if (item(row)->isHidden())
            continue;
        const auto key = Configuration::Key(item(row)->data(keyRole).toInt());
        setColor(key, toColor(Services::configuration()->defaultValue(key)));
    }
}

void ColorRows::saveColors() const
{
    for (int row = 0; row < count(); ++row) {
        if (!item(row)->isHidden())
            Services::configuration()->setValue(item(row)->data(keyRole).toInt(),
                                                item(row)->data(colorRole).value<QColor>().name());
    }
}

void ColorRows::fitHeight()
{
    int rows = 0;
    for (int row = 0; row < count(); ++row)
        rows += item(row)->isHidden() ? 0 : 1;
    // Rows are of uniform height, so row 0 measures them all: 3 visible rows of 20 pixels and a
    // frame of 1 give 62.
    setFixedHeight(rows * qMax(1, sizeHintForRow(0)) + 2 * frameWidth());
}

void ColorRows::pickColor(QListWidgetItem *row)
{
    const QColor chosen = QColorDialog::getColor(row->data(colorRole).value<QColor>(), this, row->text());
    // A cancelled colour dialog returns an invalid colour, and the row stays as it was.
    if (chosen.isValid())
        setColor(Configuration::Key(row->data(keyRole).toInt()), chosen);
}

FontField::FontField(QWidget *parent)
    : QWidget(parent)
    , m_family(new QFontComboBox(this))
    , m_size(new QSpinBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_family, 1);
    m_size->setRange(8, 100);
    layout->addWidget(m_size);
}

QFont FontField::font() const
{
    QFont font = m_family->currentFont();
    font.setPointSize(m_size->value());
    return font;
}

void FontField::setFont(const QFont &font)
{
    m_family->setCurrentFont(font);
    // A font sized in pixels reports -1 points, which the box raises to its minimum of 8.
    m_size->setValue(font.pointSize());
}
