// Edits one comment of a game as plain text and gives it back ready for a PGN comment:
// trimmed, with braces turned into parentheses. One button adds or removes the diagram
// marker at the cursor.
#pragma once

#include "dialog.h"

class PlainTextEdit;
class QDialogButtonBox;
class QPushButton;

class CommentDialog : public Dialog
{
    Q_OBJECT

public:
    explicit CommentDialog(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    QPushButton *diagramButton() const;

public slots:
    void updateDiagramButton();
    void toggleDiagram();

private:
    PlainTextEdit *m_textEdit;
    QDialogButtonBox *m_buttonBox;
};
