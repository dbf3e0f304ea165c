/*
 * Keeps a map from widget to settings key and moves values both ways through one pair of
 * functions, `show` and `read`, which pick the property by widget type. Adding a widget shows its
 * stored value at once. `restore` and `resetDefaults` refill the widgets without writing settings;
 * `save` writes them and the size too. The bindings are plain pointers, so bound widgets must
 * still exist whenever one of these runs.
 */
#include "configurationmapper.h"

#include "pathedit.h"
#include "screen.h"

#include <services.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

ConfigurationMapper::ConfigurationMapper(QObject *parent)
    : QObject(parent)
{
    if (!parent)
        return;
    // When this runs inside the parent's constructor, the class name is that of the class under
    // construction, so subclasses share the geometry key of that base.
    initialize(QString::fromLatin1(parent->metaObject()->className()));
    autoconnect(parent);
    restoreParentSize();
}

ConfigurationMapper::ConfigurationMapper(const QString &name, QObject *parent)
    : QObject(parent)
{
    initialize(name);
    if (!parent)
        return;
    autoconnect(parent);
    restoreParentSize();
}

void ConfigurationMapper::initialize(const QString &name)
{
    // An empty name keeps the key as it is; with no key at all, sizes are neither restored nor
    // saved.
    if (!name.isEmpty())
        m_geometryKey = QStringLiteral("Geometry/%1").arg(name);
}

void ConfigurationMapper::autoconnect(QObject *object)
{
    if (auto *dialog = qobject_cast<QDialog *>(object)) {
        // Accepting stores values and size; rejecting stores the size alone, so a cancelled dialog
        // still reopens as large as it was left.
        connect(dialog, &QDialog::accepted, this, &ConfigurationMapper::save);
        connect(dialog, &QDialog::rejected, this, &ConfigurationMapper::saveParentSize);
    }
}

void ConfigurationMapper::add(QLineEdit *widget, Configuration::Key key)
{
    addWidget(widget, key);
}

void ConfigurationMapper::add(QComboBox *widget, Configuration::Key key)
{
    addWidget(widget, key);
}

void ConfigurationMapper::add(QSpinBox *widget, Configuration::Key key)
{
    addWidget(widget, key);
}

void ConfigurationMapper::add(QCheckBox *widget, Configuration::Key key)
{
    addWidget(widget, key);
}

void ConfigurationMapper::add(QButtonGroup *widget, Configuration::Key key)
{
    addWidget(widget, key);
}

void ConfigurationMapper::add(PathEdit *widget, Configuration::Key key)
{
    addWidget(widget, key);
}

void ConfigurationMapper::addWidget(QObject *widget, Configuration::Key key)
{
    // Adding the same widget again replaces its key, since the map holds one key for a widget.
    m_bindings.insert(widget, key);
    show(widget, Services::configuration()->value(key));
}

void ConfigurationMapper::restore()
{
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        show(it.key(), Services::configuration()->value(it.value()));
}

void ConfigurationMapper::resetDefaults()
{
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        show(it.key(), Services::configuration()->defaultValue(it.value()));
}

void ConfigurationMapper::save()
{
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        const QVariant value = read(it.key());
        // `read` gives an invalid value for a widget type it doesn't know, and the setting is then
        // left alone.
        if (value.isValid())
            Services::configuration()->setValue(it.value(), value);
    }
    saveParentSize();
}

// A new widget type needs a branch both here and in `read`, with the same kind of value. Combo
// boxes are stored by index, so reordering their entries changes what a stored number selects.
void ConfigurationMapper::show(QObject *widget, const QVariant &value)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value.toString());
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(value.toInt());
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value.toInt());
    else if (auto *check = qobject_cast<QCheckBox *>(widget))
        check->setChecked(value.toBool());
    else if (auto *group = qobject_cast<QButtonGroup *>(widget)) {
        // An id without a button leaves the group's selection as it is.
        if (QAbstractButton *button = group->button(value.toInt()))
            button->setChecked(true);
    } else if (auto *path = qobject_cast<PathEdit *>(widget))
        path->setPath(value.toString());
}

QVariant ConfigurationMapper::read(QObject *widget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return spin->value();
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        return check->isChecked();
    if (auto *group = qobject_cast<QButtonGroup *>(widget))
        return group->checkedId();
    if (auto *path = qobject_cast<PathEdit *>(widget))
        return path->path();
    return {};
}

QWidget *ConfigurationMapper::parentWidget() const
{
    return qobject_cast<QWidget *>(parent());
}

void ConfigurationMapper::restoreParentSize()
{
    QWidget *dialog = parentWidget();
    if (m_geometryKey.isEmpty() || !dialog)
        return;
    // The default `QSize()` is -1 by -1, so a dialog with no stored size fails the test below and
    // keeps its own.
    const QSize size = Services::configuration()->localValue(m_geometryKey, QSize()).toSize();
    if (size.width() < 0 || size.height() < 0)
        return;
    Screen::fit(dialog, size);
}

void ConfigurationMapper::saveParentSize()
{
    QWidget *dialog = parentWidget();
    if (m_geometryKey.isEmpty() || !dialog)
        return;
    Services::configuration()->setLocalValue(m_geometryKey, dialog->size());
}
