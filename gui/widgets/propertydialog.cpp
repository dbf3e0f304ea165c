/*
 * Passes its properties on to the table that fills it and ends its own life: losing activation
 * rejects the dialog, and finishing it in whatever way schedules its deletion. It must therefore
 * be created with new, and callers must not keep its pointer after it closes.
 */
#include "propertydialog.h"

#include "propertytableview.h"

#include <QEvent>
#include <QVBoxLayout>

PropertyDialog::PropertyDialog(QWidget *parent)
    : Dialog(parent)
    , m_table(new PropertyTableView(this))
{
    setObjectName(QStringLiteral("PropertyDialog"));
    resize(431, 291);
    setWindowTitle(tr("Properties"));
    m_table->setObjectName(QStringLiteral("tableView"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void PropertyDialog::addProperty(const QString &name, const QVariant &value)
{
    m_table->addProperty(name, value);
}

void PropertyDialog::updateProperty(const QString &name, const QVariant &value)
{
    m_table->updateProperty(name, value);
}

void PropertyDialog::addProperties(const QList<std::pair<QString, QVariant>> &properties)
{
    for (const auto &property : properties)
        addProperty(property.first, property.second);
}

bool PropertyDialog::event(QEvent *event)
{
    // Deletion is only scheduled by this, so the object is still alive for the base class call
    // below.
    if (event->type() == QEvent::WindowDeactivate)
        reject();
    return Dialog::event(event);
}
