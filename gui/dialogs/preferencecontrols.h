// The few editors of the preferences dialog that the widget library does not offer yet: a list
// of colour settings, a font field and the engine list page. They stand here until the widget
// library's own editors take their place; the dialog reaches them only through this header.
#pragma once

#include <configuration.h>

#include <QColor>
#include <QListWidget>
#include <QWidget>

class QFontComboBox;
class QSpinBox;

// Rows of named colours, each bound to a settings key; a click on a row picks a new colour.
class ColorRows : public QListWidget
{
    Q_OBJECT

public:
    explicit ColorRows(QWidget *parent = nullptr);

    void addItem(const QString &text, Configuration::Key key);
    QColor color(Configuration::Key key) const;
    void setColor(Configuration::Key key, const QColor &color);
    void setColorVisible(Configuration::Key key, bool visible);
    // The visible rows take their defaults.
    void resetColors();
    // Every visible row writes its colour to its key.
    void saveColors() const;
    void fitHeight();

signals:
    void colorChanged();

private:
    QListWidgetItem *itemOf(Configuration::Key key) const;
    void pickColor(QListWidgetItem *item);
};

// A font family with its point size.
class FontField : public QWidget
{
    Q_OBJECT

public:
    explicit FontField(QWidget *parent = nullptr);

    QFont font() const;
    void setFont(const QFont &font);

private:
    QFontComboBox *m_family;
    QSpinBox *m_size;
};
