/*
 * Derives the height hint from the last row's bottom edge plus the frame.
 */
#include "fitlistwidget.h"

QSize FitListWidget::sizeHint() const
{
    QSize size = QListWidget::sizeHint();
    int bottom = -1;
    if (count() > 0)
        bottom = visualItemRect(item(count() - 1)).bottom();
    size.setHeight(bottom + 2 * frameWidth() + 1);
    return size;
}
