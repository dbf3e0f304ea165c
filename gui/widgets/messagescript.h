// Answers given in place of the user. While a script exists, every box and chooser of
// `MessageDialog` is built and handled as usual, but where the toolkit would run it modally
// the next answer of the script is taken instead, and the request is recorded. Tests and the
// screenshot gallery use it; the application never makes one.
//
//   MessageScript script;
//   script.press(QMessageBox::Yes).choose("games", "PGN database (*.pgn)");
//   ... code that asks a question, then picks a file to save ...
//   EXPECT_EQ(script.requests().size(), 2);
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class MessageScript
{
public:
    struct Request
    {
        enum Kind { Box, LongText, OpenFile, OpenFiles, SaveFile, Folder };

        Kind kind = Box;
        QString title; // the window title, or a chooser's caption
        QString text; // a box's text
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons; // the texts of a box's buttons, in the order they were added
        QString start; // a chooser's start folder or name
        QString filter; // a chooser's filter
        QWidget *parent = nullptr;
        // The box or dialog itself; valid only during the answer's `whileOpen`.
        QWidget *window = nullptr;
    };

    struct Answer
    {
        enum Kind { Button, Escape, Names };

        Kind kind = Escape;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QStringList names; // typed or selected names; none cancels a chooser
        QString filter; // the selected filter entry; empty: the first
        std::function<void(const Request &)> whileOpen;
    };

    // Installs the script; the one before it (if any) comes back when this one ends.
    MessageScript();
    ~MessageScript();
    MessageScript(const MessageScript &) = delete;
    MessageScript &operator=(const MessageScript &) = delete;

    // The box's button of that standard kind. For boxes with the caller's button texts Yes
    // is the first button, No the second, Cancel the third; Ok closes an information box.
    MessageScript &press(QMessageBox::StandardButton button);
    // The Escape key or the window's close button.
    MessageScript &escape();
    // A chooser's answer: a name typed or picked (relative to the start folder, or absolute)
    // and the filter entry selected (empty for the first entry).
    MessageScript &choose(const QString &name, const QString &filter = QString());
    MessageScript &chooseFiles(const QStringList &names);
    // A chooser left with Cancel.
    MessageScript &cancel();
    // Runs while the last answer's box is still open (before it is answered).
    MessageScript &whileOpen(std::function<void(const Request &)> action);

    const QList<Request> &requests() const { return m_requests; }

    // The script in force, or null when the user answers.
    static MessageScript *current();
    // Records the request and hands out the next answer (Escape when none is left).
    Answer next(const Request &request);

private:
    MessageScript &add(Answer answer);

    QList<Answer> m_answers;
    QList<Request> m_requests;
    MessageScript *m_previous;
};
