/*
 * Routes message boxes, file choosers, printing and number input either to the real dialogs or, in
 * scripted mode, to a queue of prepared answers in one shared state. In scripted mode take()
 * records the text and hands out the next answer, which the caller converts to its return type. A
 * missing answer is an invalid variant and converts to false, 0 or an empty text, so it acts as a
 * refusal. Read shownTexts() and unscriptedCount() before endScript(), which wipes them.
 */
#include "shellmessages.h"

#include <messagedialog.h>

#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace ShellMessages {

namespace {

// A default-constructed value is the unscripted state, which is why endScript() only has to assign
// one.
struct Script
{
    bool on = false;
    QVariantList answers;
    QStringList texts;
    int unscripted = 0;
    bool echo = false;
};

Script &scripted()
{
    static Script state;
    return state;
}

// In scripted mode: the next answer, or an invalid value (and a count) when none is left.
QVariant take(const QString &text)
{
    Script &s = scripted();
    // Recorded before an answer is looked for, so boxes that find none are listed as well.
    s.texts.append(text);
    if (s.echo)
        qWarning("message: %s", qPrintable(text));
    if (s.answers.isEmpty()) {
        ++s.unscripted;
        return {};
    }
    return s.answers.takeFirst();
}

} // namespace

// Starts a new script: leftover answers, texts and the count are dropped, while echo keeps its
// setting.
void script(const QVariantList &answers)
{
    Script &s = scripted();
    s.on = true;
    s.answers = answers;
    s.texts.clear();
    s.unscripted = 0;
}

// Leaves the answer list empty on purpose, so each box falls through to the invalid answer. As a
// result unscriptedCount() counts each box shown.
void answerEveryBoxNo()
{
    Script &s = scripted();
    s = Script();
    s.on = true;
    s.echo = true;
}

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
    // Texts from outside must not be read as markup: escape them for the program's boxes.
    const QString shown = format == Qt::PlainText
        ? QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")))
        : text;
    // For plain text the line breaks are inserted after escaping; the other way round, their own
    // markup would be escaped and shown as text.
    MessageDialog::show(icon, shown, title);
}

} // namespace

void information(const QString &text, const QString &title, Qt::TextFormat format)
{
    if (isScripted()) {
        // A plain box uses up an answer too. With the answers 0 and true, a box followed by a
        // yes/no question gives 0 to the box and true to the question.
        take(text);
        return;
    }
    if (format == Qt::AutoText)
        MessageDialog::information(text, title);
    else
        showBox(QMessageBox::Information, text, title, format);
}

void warning(const QString &text, const QString &title, Qt::TextFormat format)
{
    if (isScripted()) {
        take(text);
        return;
    }
    if (format == Qt::AutoText)
        MessageDialog::warning(text, title);
    else
        showBox(QMessageBox::Warning, text, title, format);
}

void error(const QString &text, const QString &title)
{
    if (isScripted()) {
        take(text);
        return;
    }
    MessageDialog::error(text, title);
}

bool yesNoQuestion(const QString &text, const QString &title)
{
    if (isScripted())
        return take(text).toBool();
    return MessageDialog::yesNoQuestion(text, title);
}

int yesNoCancel(const QString &text, const QString &title)
{
    if (isScripted()) {
        const QVariant answer = take(text);
        // An invalid answer would convert to 0, which is none of the Button values, so it is
        // mapped to Cancel explicitly.
        return answer.isValid() ? answer.toInt() : int(Cancel);
    }
    return MessageDialog::yesNoCancel(text, title);
}

bool question(const QString &text, const QString &first, const QString &second, const QString &title)
{
    if (isScripted())
        return take(text).toBool();
    return MessageDialog::question(text, first, second, title);
}

QString selectFile(const QString &filter, const QString &caption, const QString &category, const QString &folder)
{
    // A chooser has no message, so its caption is what gets recorded.
    if (isScripted())
        return take(caption).toString();
    return MessageDialog::selectFile(filter, caption, category, folder);
}

QString saveFile(const QString &filter, const QString &caption, const QString &category, const QString &folder)
{
    if (isScripted())
        return take(caption).toString();
    return MessageDialog::saveFile(filter, caption, category, folder);
}

QStringList selectFiles(const QString &filter, const QString &caption, const QString &category, const QString &folder)
{
    if (isScripted())
        return take(caption).toStringList();
    return MessageDialog::selectFiles(filter, caption, category, folder);
}

// Either way the caller's printer is set up for the job on true. A scripted cancel returns before
// the printer is touched.
bool print(QPrinter *printer, QWidget *parent)
{
    if (isScripted()) {
        const QString file = take(QStringLiteral("Print")).toString();
        if (file.isEmpty())
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        return true;
    }
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Returns 0 for a cancelled box, so callers can tell that from a real answer only if minimum is
// above 0. A scripted answer is not checked against the limits.
int number(const QString &title, const QString &label, int value, int minimum, int maximum)
{
    if (isScripted())
        return take(label).toInt();
    bool ok = false;
    const int answer = QInputDialog::getInt(nullptr, title, label, value, minimum, maximum, 1, &ok);
    return ok ? answer : 0;
}

} // namespace ShellMessages
