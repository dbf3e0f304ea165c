// A list of named colours, each bound to a colour setting. Every row shows a swatch and the
// colour's name; a click on the current row (or Return) opens the colour dialog. The host
// writes the colours back with `saveColors` or resets them to their defaults.
#pragma once

#include "fitlistwidget.h"

#include <configuration.h>

#include <QColor>

#include <functional>

class ColorList : public FitListWidget
{
    Q_OBJECT
public:
    // What `itemKey` gives for no row: one past the last configuration key.
    static constexpr Configuration::Key noKey = Configuration::Key(Configuration::eboardBluetoothBoard + 1);

    // The colour dialog: (parent, current colour) → the chosen colour, invalid when cancelled.
    using Chooser = std::function<QColor(QWidget *, const QColor &)>;
    // Tests answer in place of the dialog; an empty chooser restores the platform dialog.
    static void setChooser(const Chooser &chooser);

    explicit ColorList(QWidget *parent = nullptr);

    void addItem(const QString &name, Configuration::Key key);
    QColor color(Configuration::Key key) const;
    Configuration::Key itemKey(QListWidgetItem *item) const;
    QListWidgetItem *itemFor(Configuration::Key key) const;
    QColor itemColor(QListWidgetItem *item) const;
    void setColorVisible(Configuration::Key key, bool visible);
    void setItemColor(QListWidgetItem *item, const QColor &color);
    void saveColors();
    void resetColors();
    void editItemColor(QListWidgetItem *item);

signals:
    void colorChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_swatchWidth = 40;
};
