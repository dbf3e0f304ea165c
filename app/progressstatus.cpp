#include "progressstatus.h"

ProgressStatus::ProgressStatus(QWidget *parent)
    : QStatusBar(parent)
{ }

void ProgressStatus::operationStarted(const QString &text)
{
    ++m_running;
    showMessage(text);
}

void ProgressStatus::operationFinished()
{
    if (m_running > 0 && --m_running == 0)
        clearMessage();
}
