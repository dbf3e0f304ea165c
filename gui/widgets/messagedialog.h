// The one way the application shows message boxes, asks questions and opens file choosers.
// Every call blocks until the user has answered. Each chooser starts in the folder last used
// for the caller's category ("Paths/<category>" in the settings) and remembers the folder of
// what the user picked.
#pragma once

#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class MessageDialog : public QObject
{
    Q_OBJECT

public:
    static void warning(const QString &text, const QString &title = tr("Error"));
    static void error(const QString &text, const QString &title = tr("Error"));
    // A text of more than 200 characters opens the scrollable `LongMessageDialog`.
    static void information(const QString &text, const QString &title = tr("Information"));
    static bool yesNoQuestion(const QString &text, const QString &title = tr("Question"));
    // Yes, No or Cancel.
    static QMessageBox::StandardButton yesNoCancel(const QString &text, const QString &title = tr("Question"));
    // True for the first button; Escape counts as the second.
    static bool question(const QString &text, const QString &first, const QString &second,
                         const QString &title = tr("Question"));
    // Yes for the first button, No for the second, Cancel otherwise (Escape included).
    static QMessageBox::StandardButton questionCancel(const QString &text, const QString &first,
                                                      const QString &second, const QString &third = tr("Cancel"),
                                                      const QString &title = tr("Question"));

    // One box per text: a second box of a text that is open only brings the open one forward.
    static void show(QMessageBox::Icon icon, const QString &text, const QString &title);
    static QMessageBox::StandardButton showDialog(const QString &text, const QStringList &buttons,
                                                  const QString &title);

    // The choosers: the chosen absolute path, or an empty text or list when cancelled.
    static QString selectFile(const QString &filter, const QString &caption, const QString &category,
                              const QString &fallback = QString());
    static QStringList selectFiles(const QString &filter, const QString &caption, const QString &category,
                                   const QString &fallback = QString());
    // Adds the extension of the selected filter entry to a name typed without one, and asks
    // before such a completed name replaces an existing file.
    static QString saveFile(const QString &filter, const QString &caption, const QString &category,
                            QString proposed = QString());
    static QString selectDirectory(const QString &caption, const QString &category);
    static QString selectExecutable(const QString &caption, const QString &category);
    // Starts in the folder when it exists (remembering nothing), else as `selectExecutable`.
    static QString selectExecutableFrom(const QString &caption, const QString &folder, const QString &category);

    // The folder a chooser of the category starts in: the remembered one, its parent, the
    // fallback, then the user's Documents folder.
    static QString defaultPath(const QString &category, const QString &fallback);
    // Remembers the folder holding the path (for a folder, its parent).
    static void setDefaultPath(const QString &category, const QString &path);
    // The filter with the entry for all files appended.
    static QString filePattern(const QString &filter);
    // Whether the path exists; for a name with an extension, whether its folder does.
    static bool pathExists(const QString &path);
    // The parent of boxes and choosers: the active modal widget, else the active window.
    static QWidget *activeWindow();

private:
    MessageDialog() = default;

    // Runs the box modally, or takes the script's answer; the button clicked (or null).
    static QAbstractButton *run(QMessageBox &box, const QList<QAbstractButton *> &buttons);
    static QString runSaveChooser(const QString &caption, const QString &start, const QString &filter,
                                  QString *selectedFilter);

    static QMap<QString, QMessageBox *> m_activeMessages;
};
