// The read-only rich-text view both analysis views build on: the page frame with its style
// sheet, one status message with a priority level above the lines, and the line height of
// the notation font. The subclass supplies the lines and rebuilds the text.
#pragma once

#include <analysis.h>

#include <QTextBrowser>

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
    QString styleSheetText() const { return m_style; }

    void setMessage(const QString &text, int level);
    void clearMessage();
    void clearTemporaryMessage();
    int messageLevel() const { return m_level; }
    // The message as shown, empty when there is none.
    QString extraHtml() const { return m_message; }

private:
    QString m_style;
    QString m_message;
    int m_level = NoMessage;
    int m_lineHeight = 0;
};
