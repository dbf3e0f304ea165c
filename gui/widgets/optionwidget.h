// A setting with a kind and a value: a combo box chooses one of several stacked editors (a
// list, a number, a text, or a page of the host's own).
#pragma once

#include <QVariant>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class OptionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit OptionWidget(QWidget *parent = nullptr);

    QComboBox *addCombo(const QString &label, const QStringList &items);
    QSpinBox *addSpinBox(const QString &label, int minimum, int maximum, const QString &suffix);
    QLineEdit *addLineEdit(const QString &label);
    QWidget *addWidget(const QString &label, QWidget *editor);
    void addEmptyWidget(const QString &label);

    int widgetCount() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QComboBox *optionCombo() const { return m_combo; }

    QVariant value(int index) const;
    QVariant currentValue() const { return value(currentIndex()); }
    void setValue(int index, const QVariant &value);

public slots:
    void selectItem(int index);

signals:
    void currentIndexChanged(int index);
    void currentValueChanged();

private:
    QComboBox *m_combo;
    QStackedWidget *m_stack;
};
