// The table of the game list, the move tables and the open dialog: columns sized from a
// template of sample texts, rows of one fixed height, optional columns hidden when the view
// gets too narrow and shown again when it widens, and navigation keys passed in from outside.
#pragma once

#include <QSet>
#include <QTableView>

#include <vector>

class TableView : public QTableView
{
    Q_OBJECT

public:
    explicit TableView(QWidget *parent = nullptr);

    void configureHeader();
    // Entries separated by ",": "*" stretches, "=" fits the contents, anything else is a sample text.
    void setColumnSizes(const QString &sizes);
    // In priority order: the first is hidden first and shown again last.
    void setOptionalColumns(const std::vector<int> &columns);
    void setColumnHidden(int column, bool hidden);
    void showAllColumns();
    void showMoreColumns(int available);
    void showLessColumns(int available);
    int visibleColumnsWidth() const;
    int visibleRowCount() const;
    void setDefaultLineHeight(int extra);
    void updateTooltip(QEvent *event);
    QList<int> columnWidths() const { return m_widths; }

public slots:
    void scrollKey(int key);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnWidth(int column) const;

    QList<int> m_widths;
    std::vector<int> m_optional;
    QSet<int> m_userHidden;
    double m_headerScale = 0.8;
};
