// The table of a game's extra header tags: a name and a value per row, names completed from
// the known extra tags and names used before, values from the values used before with that
// name; tags can be pasted as PGN tag pairs, tab-separated lines or bare names. The values in
// the table are remembered (20 per name) when the table goes.
#pragma once

#include <QMap>
#include <QStringList>
#include <QTableWidget>

class CompletionItemDelegate;
class TagList;

class TagsTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit TagsTableWidget(QWidget *parent = nullptr);
    ~TagsTableWidget() override;

    void setTags(const TagList &tags);
    void addEmptyTag();
    void addTag(const QString &name, const QString &value);
    void removeTag();
    int emptyCount() const;

    CompletionItemDelegate *nameDelegate() const { return m_nameDelegate; }
    CompletionItemDelegate *valueDelegate() const { return m_valueDelegate; }

public slots:
    void pasteTags();
    void updateCompletion(QTableWidgetItem *item);
    void extraTagEdited(QTableWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QMap<QString, QStringList> m_remembered;
    CompletionItemDelegate *m_nameDelegate;
    CompletionItemDelegate *m_valueDelegate;
};
