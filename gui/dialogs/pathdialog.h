// An editor of an ordered list of files or folders: entries are added through the file or
// folder chooser or dropped onto the list, removed, and reordered by dragging.
#pragma once

#include "dialog.h"

#include <QStringList>

#include <optional>

class AddRemoveButton;
class FileListView;
class QDialogButtonBox;

class PathDialog : public Dialog
{
    Q_OBJECT

public:
    explicit PathDialog(QWidget *parent = nullptr);

    void setPaths(const QStringList &paths);
    QStringList paths() const;
    QString currentPath() const;
    // Selects the row of a key's path: the part after its first ":".
    void setCurrentPath(const QString &key);
    void setFolderMode(bool on);
    bool isFolderMode() const;
    // The kind of file listed: its extension without dot (empty: any file) and its name.
    void setMask(const QString &extension, const QString &description);
    QString mask() const;
    void setCategory(const QString &category);
    QString category() const { return m_category; }
    void removePath(const QString &path);

    // Runs the dialog in folder mode over a list of folders: the accepted list (empty when
    // the user removed every folder), or nothing when cancelled.
    static std::optional<QStringList> selectFolders(QWidget *parent, const QString &category,
        const QString &extension, const QString &description, const QStringList &folders);

public slots:
    void addPath();
    void removeCurrentPath();
    void updateTitle();

signals:
    void pathAdded(const QString &path);

private:
    void makeCurrent(int row);

    FileListView *m_listView;
    AddRemoveButton *m_addRemoveWidget;
    QDialogButtonBox *m_buttonBox;
    QString m_extension;
    QString m_description;
    QString m_category;
};
