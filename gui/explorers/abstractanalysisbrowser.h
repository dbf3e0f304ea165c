// The read-only rich-text view both analysis views build on: the page frame with its style
// sheet, one status message with a priority level above the lines, the line height of the
// notation font, and a pop-up board that previews the move under the mouse and steps through
// its line with the keys. The subclass supplies the lines and rebuilds the text.
#pragma once

#include <analysis.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTextBrowser>

class BoardPreview;

class AbstractAnalysisBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    // Message levels: a transient status (grey), a notice that stays, an error.
    enum Level { NoMessage = 0, Transient = 1, Notice = 2, Error = 3 };

    explicit AbstractAnalysisBrowser(QWidget *parent = nullptr);

    virtual void configure();
    // The line numbered line, cut after ply moves (all of them for a negative ply).
    virtual Analysis analysis(int line, int ply) const = 0;
    virtual void updateView() = 0;

    void setText(const QString &body);
    int lineHeight() const { return m_lineHeight; }

    void setMessage(const QString &text, int level);
    void clearMessage();
    void clearTemporaryMessage();
    BoardPreview *preview() const { return m_preview; }
    // The orientation of the board the lines are previewed on.
    void setFlipped(bool flipped);
    bool isFlipped() const;
    void hidePreview();
    void rereadAnchor();
    void updatePreview();
    // A mouse move shows a preview only this long after the pointer entered or left the view.
    static constexpr int hoverDelayMs = 200;
    int messageLevel() const { return m_level; }
    // The message as shown, empty when there is none.
    QString extraHtml() const { return m_message; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void giveFocusBack();

    QString m_style;
    QString m_message;
    int m_level = NoMessage;
    int m_lineHeight = 0;
    QString m_anchor;
    QPoint m_anchorPoint;
    QElapsedTimer m_hoverClock;
    QPointer<QWidget> m_borrowedFocus;
    BoardPreview *m_preview;
};
