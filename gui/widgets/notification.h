// A short notice shown as a rounded, semi-transparent bubble of large text in the middle
// of a window, fading out by itself. At most one exists; a new one replaces the last at once.
#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;

class Notification : public QWidget
{
    Q_OBJECT

public:
    // Shows the text over the widget's window (the active window when there is none) and
    // fades it after 50 ms per character, at most 1500 ms. Returns the bubble.
    static Notification *message(const QString &text, QWidget *widget);

    Notification(const QString &text, QWidget *parent);

    // Shows and raises the bubble and fades it after that many milliseconds.
    void run(int milliseconds);
    // The single-shot timer that starts the fade.
    QTimer *fadeTimer() const { return m_fadeTimer; }
    QLabel *label() const { return m_label; }

public slots:
    void fade();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setLabelText(const QString &text);

    QGraphicsOpacityEffect *m_effect;
    QLabel *m_label;
    QTimer *m_fadeTimer;

    static QPointer<Notification> s_last;
};
