/*
 * Edits a comment in a plain text field and hands it out cleaned through text(), on which the
 * diagram functions also work. The editor's content is the only state: the diagram button's label
 * and its action are both decided by looking for the marker in the text, so they follow a marker
 * typed or deleted by hand.
 */
#include "commentdialog.h"

#include "dialogplacementpolicy.h"

#include <configurationmapper.h>
#include <pgncomment.h>
#include <plaintextedit.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

CommentDialog::CommentDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("CommentDialog"));
    resize(440, 181);
    setWindowTitle(tr("Edit comment"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_textEdit = new PlainTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tab moves on to the buttons instead of entering a tab character.
    m_textEdit->setTabChangesFocus(true);
    layout->addWidget(m_textEdit);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset
                                           | QDialogButtonBox::RestoreDefaults,
                                       Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &CommentDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &CommentDialog::reject);

    // The standard buttons RestoreDefaults and Reset serve as Clear and as the diagram button.
    // Both are found again by these roles, so the roles must stay in step with diagramButton().
    QPushButton *clear = m_buttonBox->button(QDialogButtonBox::RestoreDefaults);
    clear->setText(tr("C&lear"));
    diagramButton()->setText(tr("Add diagram"));
    connect(m_textEdit, &PlainTextEdit::textChanged, this, &CommentDialog::updateDiagramButton);
    connect(clear, &QPushButton::clicked, m_textEdit, &PlainTextEdit::clear);
    connect(diagramButton(), &QPushButton::clicked, this, &CommentDialog::toggleDiagram);
    new ConfigurationMapper(this);
    new DialogPlacementPolicy(this, DialogPlacementPolicy::PreferAbove);
}

void CommentDialog::setText(const QString &text)
{
    m_textEdit->setPlainText(text.trimmed());
}

// A closing brace would end a PGN comment early, so braces become parentheses. They are swapped
// one for one, which keeps the length, so toggleDiagram only has to allow for the trimmed white
// space.
QString CommentDialog::text() const
{
    QString text = m_textEdit->toPlainText().trimmed();
    text.replace(QLatin1Char('{'), QLatin1Char('('));
    text.replace(QLatin1Char('}'), QLatin1Char(')'));
    return text;
}

QPushButton *CommentDialog::diagramButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Reset);
}

void CommentDialog::updateDiagramButton()
{
    diagramButton()->setText(PgnComment::containsDiagram(text()) ? tr("Remove &diagram") : tr("Add &diagram"));
}

void CommentDialog::toggleDiagram()
{
    QString comment = text();
    if (PgnComment::containsDiagram(comment)) {
        m_textEdit->setPlainText(PgnComment::removeDiagram(comment));
    } else {
        // The cursor counts in the editor's text; the comment lacks its leading white space.
        const QString shown = m_textEdit->toPlainText();
        const qsizetype leading = std::find_if_not(shown.cbegin(), shown.cend(), [](QChar c) { return c.isSpace(); })
                                  - shown.cbegin();
        // With "  abc" and the cursor at 4, leading is 2 and the marker goes to 2 in "abc". The
        // clamp catches a cursor inside the trimmed white space, which would otherwise fall before
        // 0 or past the end.
        const qsizetype at = std::clamp<qsizetype>(m_textEdit->textCursor().position() - leading, 0, comment.size());
        QString marker = PgnComment::diagramText();
        // Spaces are added only where the marker would touch a word: inside "abcd" it gets one on
        // both sides, at the start or end of the text only one.
        if (at > 0 && !comment.at(at - 1).isSpace())
            marker.prepend(QLatin1Char(' '));
        if (at < comment.size() && !comment.at(at).isSpace())
            marker.append(QLatin1Char(' '));
        comment.insert(at, marker);
        m_textEdit->setPlainText(comment);
        QTextCursor cursor = m_textEdit->textCursor();
        // setPlainText puts the cursor back to the start, so it is set behind the marker and its
        // added space, ready for typing on.
        cursor.setPosition(int(at + marker.size()));
        m_textEdit->setTextCursor(cursor);
    }
    m_textEdit->setFocus();
}
