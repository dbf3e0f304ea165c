/*
 * Shows message boxes, questions and file dialogs, or answers them from a prepared list when
 * scripted mode is on. The dialog functions first ask isScripted(): if it is on, take() records
 * the text and hands out the next answer, otherwise a modal Qt dialog opens over parentWindow().
 * All of this rests on one process-wide Script object. script() has to run before the calls it
 * answers, with the answers in the order of those calls, and endScript() goes back to real
 * dialogs.
 */
#include "shellmessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ShellMessages {

namespace {

struct Script
{
    bool on = false;
    QVariantList answers;
    QStringList texts;
    int unscripted = 0;
    bool echo = false;
};

// The static is built on the first call, so the environment variable is read once and a later
// change to it has no effect.
Script &scripted()
{
    // Start-up tests run the program without anyone to answer: TQP_SCRIPTED_MESSAGES=1 answers
    // every box "no" or cancel and writes its text to the error stream.
    static Script state = [] {
        Script s;
        s.on = qEnvironmentVariableIntValue("TQP_SCRIPTED_MESSAGES") == 1;
        s.echo = s.on;
        return s;
    }();
    return state;
}

// In scripted mode: the next answer, or an invalid value (and a count) when none is left.
QVariant take(const QString &text)
{
    Script &s = scripted();
    s.texts.append(text);
    if (s.echo)
        qWarning("message: %s", qPrintable(text));
    // An invalid QVariant converts to false, 0 or an empty string, so a caller without an answer
    // left behaves as if the user had declined.
    if (s.answers.isEmpty()) {
        ++s.unscripted;
        return {};
    }
    return s.answers.takeFirst();
}

QWidget *parentWindow()
{
    // An open modal dialog comes first, so that a box raised from it stacks above it and not
    // behind it. With neither window the box has no parent.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

} // namespace

// Replaces the remaining answers, not appends to them, and clears the texts and the count; echo
// keeps its value.
void script(const QVariantList &answers)
{
    Script &s = scripted();
    s.on = true;
    s.answers = answers;
    s.texts.clear();
    s.unscripted = 0;
}

// Also drops the recorded texts and the count, so read them first. Scripted mode ends even if the
// environment variable had turned it on.
void endScript()
{
    scripted() = Script();
}

bool isScripted()
{
    return scripted().on;
}

QStringList shownTexts()
{
    return scripted().texts;
}

int unscriptedCount()
{
    return scripted().unscripted;
}

namespace {

void showBox(QMessageBox::Icon icon, const QString &text, const QString &title, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parentWindow());
    box.setTextFormat(format);
    box.exec();
}

} // namespace

void information(const QString &text, const QString &title, Qt::TextFormat format)
{
    // The answer is dropped, but it still uses up an entry: with {true, false}, an information
    // followed by a yesNoQuestion makes the question return false.
    if (isScripted()) {
        take(text);
        return;
    }
    showBox(QMessageBox::Information, text, title, format);
}

void warning(const QString &text, const QString &title, Qt::TextFormat format)
{
    if (isScripted()) {
        take(text);
        return;
    }
    showBox(QMessageBox::Warning, text, title, format);
}

void error(const QString &text, const QString &title)
{
    if (isScripted()) {
        take(text);
        return;
    }
    QMessageBox::critical(parentWindow(), title, text);
}

bool yesNoQuestion(const QString &text, const QString &title)
{
    if (isScripted())
        return take(text).toBool();
    return QMessageBox::question(parentWindow(), title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

int yesNoCancel(const QString &text, const QString &title)
{
    if (isScripted()) {
        const QVariant answer = take(text);
        // toInt() would turn a missing answer into 0, so an exhausted script is mapped to Cancel
        // explicitly.
        return answer.isValid() ? answer.toInt() : int(Cancel);
    }
    return QMessageBox::question(
        parentWindow(), title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

bool question(const QString &text, const QString &first, const QString &second, const QString &title)
{
    if (isScripted())
        return take(text).toBool();
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parentWindow());
    QAbstractButton *firstButton = box.addButton(first, QMessageBox::AcceptRole);
    box.addButton(second, QMessageBox::RejectRole);
    box.exec();
    // Closing the box in another way than by the first button counts as the second choice.
    return box.clickedButton() == firstButton;
}

QString selectFile(const QString &filter, const QString &caption, const QString &, const QString &folder)
{
    // The caption is what gets recorded, since a file dialog has no message text. No answer gives
    // an empty name, as cancelling does.
    if (isScripted())
        return take(caption).toString();
    return QFileDialog::getOpenFileName(parentWindow(), caption, folder, filter);
}

QString saveFile(const QString &filter, const QString &caption, const QString &, const QString &folder)
{
    if (isScripted())
        return take(caption).toString();
    return QFileDialog::getSaveFileName(parentWindow(), caption, folder, filter);
}

} // namespace ShellMessages
