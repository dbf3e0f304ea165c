// The main window's status bar: the long operations running anywhere in the application,
// one of them on display with its progress, a cancel button and, while several run, a menu
// of all of them. It learns everything from the process-wide progress manager.
#pragma once

#include <fontawesome.h>

#include <QMap>
#include <QPointer>
#include <QStatusBar>

class ProgressManager;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

class ProgressStatus : public QStatusBar
{
    Q_OBJECT

public:
    struct OperationDescription
    {
        QString description;
        bool cancellable = false;
        int percentage = 0;
    };

    explicit ProgressStatus(QWidget *parent = nullptr);

    // True while the progress bar shows: the main window then keeps menu hints off the bar.
    bool inProgress() const;
    bool hasActiveOperation() const { return m_current >= 0; }
    int currentOperation() const { return m_current; }
    ProgressManager *manager() const;
    // The open task menu, or null.
    QMenu *taskMenu() const { return m_taskMenu; }

public slots:
    void started(int id, const QString &description, bool cancellable);
    void progressChanged(int id, int percentage);
    void finished(int id, int milliseconds);
    void canceled(int id, const QString &reason);
    void cancel();
    void showTasks();

private:
    void removeOperation(int id);
    void updateDisplay();
    void updateProgress();
    QAction *taskMenuAction(int id) const;
    QPoint menuPosition() const;
    QPushButton *createButton(FontAwesomeIcon glyph, const QString &toolTip);

    QMap<int, OperationDescription> m_operations;
    int m_current = -1;
    QLabel *m_label;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QPushButton *m_details;
    QPointer<QMenu> m_taskMenu;
};
