// Binds a dialog's input widgets to settings keys: shows the stored values, writes them back
// when the dialog is accepted, and remembers the dialog's size under "Geometry/<name>".
#pragma once

#include <configuration.h>

#include <QMap>
#include <QObject>

class PathEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class ConfigurationMapper : public QObject
{
    Q_OBJECT

public:
    explicit ConfigurationMapper(QObject *parent = nullptr);
    ConfigurationMapper(const QString &name, QObject *parent);

    void initialize(const QString &name);
    void autoconnect(QObject *object);
    void add(QLineEdit *widget, Configuration::Key key);
    void add(QComboBox *widget, Configuration::Key key);
    void add(QSpinBox *widget, Configuration::Key key);
    void add(QCheckBox *widget, Configuration::Key key);
    void add(QButtonGroup *widget, Configuration::Key key);
    void add(PathEdit *widget, Configuration::Key key);
    void addWidget(QObject *widget, Configuration::Key key);
    QString geometryKey() const { return m_geometryKey; }

public slots:
    void restore();
    void resetDefaults();
    void save();
    void restoreParentSize();
    void saveParentSize();

public:
    QWidget *parentWidget() const;

private:
    static void show(QObject *widget, const QVariant &value);
    static QVariant read(QObject *widget);

    QMap<QObject *, Configuration::Key> m_bindings;
    QString m_geometryKey;
};
