// The main window's status bar: the text of the running operations.
#pragma once

#include <QStatusBar>

class ProgressStatus : public QStatusBar
{
    Q_OBJECT

public:
    explicit ProgressStatus(QWidget *parent = nullptr);

    // True while an operation is shown.
    bool inProgress() const { return m_running > 0; }
    void operationStarted(const QString &text);
    void operationFinished();

private:
    int m_running = 0;
};
