// The base of the application's dialogs: a plain dialog that fits itself again to the
// screen it was moved to.
#pragma once

#include <QDialog>

class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    bool event(QEvent *event) override;

private slots:
    void fitToScreen();
};
