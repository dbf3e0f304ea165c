// A small transient window around a property table: it closes as soon as it loses activation
// and deletes itself when closed.
#pragma once

#include <dialog.h>

#include <QVariant>

#include <utility>

class PropertyTableView;

class PropertyDialog : public Dialog
{
    Q_OBJECT
public:
    explicit PropertyDialog(QWidget *parent = nullptr);

    void addProperty(const QString &name, const QVariant &value);
    void updateProperty(const QString &name, const QVariant &value);
    void addProperties(const QList<std::pair<QString, QVariant>> &properties);
    PropertyTableView *tableView() const { return m_table; }

protected:
    bool event(QEvent *event) override;

private:
    PropertyTableView *m_table;
};
