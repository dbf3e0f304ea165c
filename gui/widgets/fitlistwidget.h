// A list widget that can fix its height to its rows.
#pragma once

#include <QListWidget>

class FitListWidget : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    void adjustHeight() { setFixedHeight(sizeHint().height()); }
    QSize sizeHint() const override;
};
