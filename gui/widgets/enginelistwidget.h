// The editable list of the UCI engines known to the program, on the engines page of the
// preferences. A user adds engines by choosing or dropping their programs, renames them in
// place, copies them with their option values and points them at other programs. The records
// are read from the settings group "Engines" and written back as a whole, in row order.
#pragma once

#include <enginedata.h>

#include <QHash>
#include <QListWidget>
#include <QStyledItemDelegate>

class QMenu;

class EngineListWidget : public QListWidget
{
    Q_OBJECT
public:
    enum UniqueLabel { KeepLabel = 0, MakeUniqueLabel = 1 };

    explicit EngineListWidget(QWidget *parent = nullptr);

    void restoreSettings();
    void saveSettings();
    QListWidgetItem *addEngineData(const EngineData &data, UniqueLabel mode);
    EngineData engineData(QListWidgetItem *item) const { return m_engines.value(item); }
    QMenu *menu() const { return m_menu; }

    EngineData selectEngineFile(const QString &folder);
    EngineData detectEngine(const QString &path);
    QString uniqueLabel(const QString &label, QListWidgetItem *except) const;
    void updateItem(QListWidgetItem *item, UniqueLabel mode);

public slots:
    void addEngine();
    void renameEngine(QListWidgetItem *item);
    void removeEngine(QListWidgetItem *item);
    void configureEngine(QListWidgetItem *item);
    void changeExecutable(QListWidgetItem *item);
    void copyEngine(QListWidgetItem *item);
    void openFolder(QListWidgetItem *item);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The local programs among the URLs of a drop.
    static QStringList executables(const QList<QUrl> &urls);

    QHash<QListWidgetItem *, EngineData> m_engines;
    QMenu *m_menu;
};

// Paints a row of the engine list (label, the engine's own name in grey, the shortcut hint of
// the first nine rows) and edits the label in place.
class EngineItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    QPoint drawText(QPainter *painter, QPoint position, const QString &text) const;
};
