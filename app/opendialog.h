// File > Open: the databases the user has used, filtered by name as the user types, with a
// menu of file actions (convert, open folder, copy, rename, forget, remove index) and a way
// to pick other files. It opens nothing itself: it emits opened(path, convertTo), and
// offers the conversion to the native format where opening the original would be slow or
// impossible.
#pragma once

#include <action.h>
#include <dialog.h>

#include <QModelIndex>

class ComboLineEdit;
class DatabasesTableModel;
class MenuItemDelegate;
class QAction;
class QDialogButtonBox;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class TableView;

class OpenDialog : public Dialog
{
    Q_OBJECT

public:
    // A PGN file larger than this is offered the conversion.
    static constexpr qint64 ConversionThreshold = 1000000;

    explicit OpenDialog(QWidget *parent = nullptr);

    // The files open in tabs; sorts by last use and selects the first row.
    void setDatabaseList(const QStringList &openFiles);
    QString filename() const;

    bool offerConversion(const QString &path) const;
    // The file to convert into, the path itself to open the original, or empty: cancelled.
    QString askToConvert(const QString &path);
    QString convertedFilename(const QString &path) const;
    static QString suggestedFilename(const QString &path);
    QString selectDestinationFile(const QString &path, const QString &title) const;

    void convertDatabase(const QString &path);
    void copyDatabase(const QString &path);
    void renameDatabase(const QString &path);
    void forgetDatabase(const QString &path);
    void removeIndex(const QString &path);
    void openDatabaseFolder(const QString &path);

    TableView *view() const { return m_view; }
    ComboLineEdit *searchEdit() const { return m_search; }
    QPushButton *openButton() const;
    QAction *removeIndexAction() const { return m_removeIndex; }
    QAction *renameAction() const { return m_rename; }
    QAction *forgetAction() const { return m_forget; }
    QAction *convertAction() const { return m_convert; }

public slots:
    void accept() override;
    void selectAnotherFiles();
    void modifyFile(QAction *action);
    void menuRequested(const QModelIndex &index);
    void ensureSelected();
    // Shows the entries that fit the row, just before the menu opens.
    void updateActions(const QModelIndex &index);

signals:
    void opened(const QString &path, const QString &convertTo);

private:
    void configureActions();
    void configureAction(QAction *action, ActionKey key);
    void updateOpenButton();
    QString pathAt(const QModelIndex &index) const;
    bool isOpen(const QString &path) const;

    ComboLineEdit *m_search;
    TableView *m_view;
    DatabasesTableModel *m_model;
    QSortFilterProxyModel *m_proxy;
    MenuItemDelegate *m_delegate;
    QDialogButtonBox *m_buttons;
    QPushButton *m_actions;
    QPushButton *m_another;
    QMenu *m_menu;
    QAction *m_convert;
    QAction *m_openFolder;
    QAction *m_copy;
    QAction *m_rename;
    QAction *m_forget;
    QAction *m_removeIndex;
};
