// A label with links that shows a tool tip chosen by the hovered link's target.
#pragma once

#include <QLabel>
#include <QList>
#include <QPair>
#include <QRegularExpression>

class ToolTipLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ToolTipLabel(QWidget *parent = nullptr);

    // Tried in the order added; the first expression matching anywhere in the link wins.
    void addTooltip(const QRegularExpression &expression, const QString &text);
    void clearTooltips();
    // The tool tip of a link; empty when no expression matches.
    QString tooltipFor(const QString &link) const;

public slots:
    void showTooltip(const QString &link) const;

private:
    QList<QPair<QRegularExpression, QString>> m_tooltips;
};
