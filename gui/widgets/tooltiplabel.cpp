/*
 * Each hover over a link runs a linear search through the stored pairs of expression and text, and
 * a text it finds is shown at the mouse pointer.
 */
#include "tooltiplabel.h"

#include <QCursor>
#include <QToolTip>

ToolTipLabel::ToolTipLabel(QWidget *parent)
    : QLabel(parent)
{
    connect(this, &QLabel::linkHovered, this, &ToolTipLabel::showTooltip);
}

void ToolTipLabel::addTooltip(const QRegularExpression &expression, const QString &text)
{
    m_tooltips.append({expression, text});
}

void ToolTipLabel::clearTooltips()
{
    m_tooltips.clear();
}

QString ToolTipLabel::tooltipFor(const QString &link) const
{
    for (const auto &[expression, text] : m_tooltips) {
        if (expression.match(link).hasMatch())
            return text;
    }
    return QString();
}

void ToolTipLabel::showTooltip(const QString &link) const
{
    // An empty link: the pointer has left the link.
    if (link.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QString text = tooltipFor(link);
    // A link without a text shows nothing. showText takes a mutable widget, hence the cast in this
    // const slot.
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, const_cast<ToolTipLabel *>(this));
}
