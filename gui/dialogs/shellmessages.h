// The message boxes and file choosers of the shell, in one place: they go to the program's
// message dialogs once those exist. Tests script the answers instead of showing boxes.
#pragma once

#include <QString>
#include <Qt>
#include <QStringList>
#include <QVariant>

class QPrinter;
class QWidget;

namespace ShellMessages {

enum Button { Yes = 0x4000, No = 0x10000, Cancel = 0x400000 };

// Texts from outside (a server) go as plain text, so they can bring no markup of their own.
void information(const QString &text, const QString &title, Qt::TextFormat format = Qt::AutoText);
void warning(const QString &text, const QString &title, Qt::TextFormat format = Qt::AutoText);
void error(const QString &text, const QString &title);
bool yesNoQuestion(const QString &text, const QString &title);
int yesNoCancel(const QString &text, const QString &title);
bool question(const QString &text, const QString &first, const QString &second, const QString &title);
QString selectFile(const QString &filter, const QString &caption, const QString &category, const QString &folder);
QString saveFile(const QString &filter, const QString &caption, const QString &category, const QString &folder);
QStringList selectFiles(const QString &filter, const QString &caption, const QString &category, const QString &folder);
// The print dialog; scripted, the answer is the PDF file to print to (empty cancels).
bool print(QPrinter *printer, QWidget *parent);
// An integer input box; scripted, the answer is the number (none cancels: 0).
int number(const QString &title, const QString &label, int value, int minimum, int maximum);

// Scripted mode: every box takes the next answer (a bool, a button, a path; any value for a
// plain box) and records its text instead of showing it. A box without an answer is counted.
void script(const QVariantList &answers);
// For the program that tests run without anyone to answer (app/tests/scriptedmain.cpp): every box
// answers "no" or cancel and writes its text to the error stream.
void answerEveryBoxNo();
void endScript();
bool isScripted();
QStringList shownTexts();
int unscriptedCount();

} // namespace ShellMessages
