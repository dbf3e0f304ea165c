/*
 * Checks the two ways text passes through the comment dialog, in by setText() and out by text(),
 * and the button that adds or removes a diagram marker depending on whether the text holds one.
 * Some tests write straight into the editor to get around the trimming in setText(). There is no
 * fixture, so each test resets the settings itself.
 */
#include "commentdialog.h"

#include <appenvironment.h>
#include <plaintextedit.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextCursor>

#include <gtest/gtest.h>
#include <qstringprinter.h>

namespace {

PlainTextEdit *editor(CommentDialog &dialog)
{
    return dialog.findChild<PlainTextEdit *>(QStringLiteral("textEdit"));
}

QPushButton *button(CommentDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

} // namespace

TEST(CommentDialog, GivesBackTrimmedTextWithoutBraces)
{
    apptest::resetSettings();
    CommentDialog dialog;
    dialog.setText(QStringLiteral("  \n Good move {see game 2}\nand more \t\n"));
    // The editor keeps the braces. Only text() turns them into parentheses, because a PGN comment
    // ends at its first closing brace.
    EXPECT_EQ(editor(dialog)->toPlainText(), QStringLiteral("Good move {see game 2}\nand more"));
    editor(dialog)->setPlainText(QStringLiteral("\n  {a} line }{ \n"));
    EXPECT_EQ(dialog.text(), QStringLiteral("(a) line )("));
}

TEST(CommentDialog, DiagramMarkerGoesInAtTheCursor)
{
    apptest::resetSettings();
    // A blank is added only on a side that has text but no blank yet, and the cursor ends behind
    // the marker and any blank added after it. "[diagram]" has 9 characters: "two words" at 4
    // gives 4 + 9 + 1 = 14, while "two  words" at 4 already has both blanks and gives 13.
    const struct
    {
        const char *text; // as the editor holds it
        int cursor;
        const char *result;
        int cursorAfter;
    } cases[] = {
        {"Strong", 6, "Strong [diagram]", 16},
        {"Strong", 0, "[diagram] Strong", 10},
        {"two words", 4, "two [diagram] words", 14},
        {"two  words", 4, "two [diagram] words", 13},
        {"Strong", 5, "Stron [diagram] g", 16},
        {"", 0, "[diagram]", 9},
        // The cursor counts in the editor's text, the comment lacks the leading blanks.
        {"   Strong", 9, "Strong [diagram]", 16},
        {"   Strong", 1, "[diagram] Strong", 10},
        {"Strong   ", 9, "Strong [diagram]", 16},
        {"{x}", 3, "(x) [diagram]", 13},
        {"a\u2003b", 1, "a [diagram]\u2003b", 11}, // an em space
    };
    for (const auto &c : cases) {
        CommentDialog dialog;
        editor(dialog)->setPlainText(QString::fromUtf8(c.text));
        QTextCursor cursor = editor(dialog)->textCursor();
        cursor.setPosition(c.cursor);
        // textCursor() returns a copy, so moving it has no effect on the editor until it is set
        // back.
        editor(dialog)->setTextCursor(cursor);
        EXPECT_EQ(dialog.diagramButton()->text(), QStringLiteral("Add &diagram"));
        dialog.diagramButton()->click();
        EXPECT_EQ(editor(dialog)->toPlainText(), QString::fromUtf8(c.result)) << c.text << ' ' << c.cursor;
        EXPECT_EQ(editor(dialog)->textCursor().position(), c.cursorAfter) << c.text << ' ' << c.cursor;
        EXPECT_EQ(dialog.diagramButton()->text(), QStringLiteral("Remove &diagram"));
    }
}

TEST(CommentDialog, RemovesEveryFormOfTheMarkerAndClears)
{
    apptest::resetSettings();
    CommentDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit comment"));
    // The dialog reuses standard buttons under its own labels: Reset is the diagram button and
    // RestoreDefaults clears the text.
    EXPECT_EQ(dialog.diagramButton(), button(dialog, QDialogButtonBox::Reset));
    for (const char *text : {"Diagram # White to move", "White [DIAGRAM] to move", "White to move Diagram [#]"}) {
        dialog.setText(QString::fromLatin1(text));
        EXPECT_EQ(dialog.diagramButton()->text(), QStringLiteral("Remove &diagram")) << text;
        dialog.diagramButton()->click();
        EXPECT_EQ(dialog.text(), QStringLiteral("White to move")) << text;
        EXPECT_EQ(dialog.diagramButton()->text(), QStringLiteral("Add &diagram")) << text;
    }
    // The form with a bare "#" is matched with its capital letter, unlike the bracketed word,
    // which was found as "[DIAGRAM]" too.
    dialog.setText(QStringLiteral("diagram # is lower case"));
    EXPECT_EQ(dialog.diagramButton()->text(), QStringLiteral("Add &diagram"));

    dialog.setText(QStringLiteral("[diagram] Strong"));
    QPushButton *clear = button(dialog, QDialogButtonBox::RestoreDefaults);
    EXPECT_EQ(clear->text(), QStringLiteral("C&lear"));
    clear->click();
    EXPECT_EQ(dialog.text(), QString());
    EXPECT_EQ(dialog.diagramButton()->text(), QStringLiteral("Add &diagram"));
}
