// A one-line editor for a file or folder path with a "..." button that opens the fitting
// chooser. Paths below the base folder are shown relative to it; a path that does not fit the
// mode is shown in red.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

class PathEdit : public QWidget
{
    Q_OBJECT

public:
    enum Mode { OpenFileMode = 0, SaveFileMode = 1, ProgramMode = 2, FolderMode = 3, FolderListMode = 4 };

    // The choosers the editor opens. The dialogs library installs the program's own choosers
    // (it sits above this one); until then a chooser answers nothing, as if cancelled.
    struct Choosers
    {
        // (filter, caption, category, start folder) → the chosen file.
        std::function<QString(const QString &, const QString &, const QString &, const QString &)> selectFile;
        std::function<QString(const QString &, const QString &, const QString &, const QString &)> saveFile;
        // (caption, category) → the chosen program or folder.
        std::function<QString(const QString &, const QString &)> selectExecutable;
        std::function<QString(const QString &, const QString &)> selectDirectory;
        // (parent, category, mask extension, mask description, current folders) → the accepted
        // list, which may be empty; nothing when cancelled.
        std::function<std::optional<QStringList>(
            QWidget *, const QString &, const QString &, const QString &, const QStringList &)>
            selectDirectories;
    };
    static void setChoosers(const Choosers &choosers);

    explicit PathEdit(QWidget *parent = nullptr);

    QString path() const;
    void setPath(const QString &path);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    QString basePath() const { return m_basePath; }
    void setBasePath(const QString &path);
    void setMask(const QString &extension, const QString &description);
    QString mask() const;

    bool isPathValid(const QString &path) const;
    QString relativePath(const QString &path) const;
    QString absolutePath(const QString &path) const;

    QString selectPath();
    // The accepted folder list; nothing when cancelled.
    std::optional<QStringList> selectDirectories();
    QLineEdit *lineEdit() const { return m_edit; }

public slots:
    void validate();
    void edit();

signals:
    // Spelled as the rest of the program expects it.
    void textChaanged();
    void selected();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Mode m_mode = OpenFileMode;
    QString m_extension;
    QString m_description;
    QString m_category;
    QString m_basePath;
    QLineEdit *m_edit;
    QToolButton *m_button;
};
