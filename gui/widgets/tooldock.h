// A tab's dock: a vertical splitter of titled panels. It moves a dropped panel, hides one
// panel at a time when the dock gets too short for all, and shows it again when room returns.
#pragma once

#include <QSet>
#include <QSplitter>

class TitledWidget;

class ToolDock : public QSplitter
{
    Q_OBJECT

public:
    explicit ToolDock(QWidget *parent = nullptr);
    ~ToolDock() override;

    void addTool(TitledWidget *panel, int index = -1);
    bool hideIfNeeded();
    bool showIfPossible();
    bool isMovable(int index) const;
    // The sum over the visible panels of their size above their minimum height.
    int slack() const;
    bool isHiddenForSpace(QWidget *panel) const { return m_hidden.contains(panel); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void moved(TitledWidget *from, TitledWidget *to);

private:
    void panelClosed(QWidget *panel);

    QSet<QWidget *> m_hidden;
};
