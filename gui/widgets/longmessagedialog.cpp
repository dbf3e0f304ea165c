/*
 * Shows a text in a scrollable browser with a Close button. showMessage builds the dialog on the
 * stack, shows it, fits the text area to the content and then either hands it to the current
 * MessageScript or runs it until it is closed.
 */
#include "longmessagedialog.h"

#include "messagescript.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QAbstractTextDocumentLayout>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

LongMessageDialog::LongMessageDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("LongMessageDialog"));
    resize(661, 300);
    setWindowTitle(tr("Dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_textBrowser = new QTextBrowser(this);
    m_textBrowser->setObjectName(QStringLiteral("textBrowser"));
    m_textBrowser->setOpenExternalLinks(true);
    layout->addWidget(m_textBrowser);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void LongMessageDialog::showMessage(const QString &text, const QString &title)
{
    // Read before the dialog exists, so the dialog cannot be taken for its own parent.
    QWidget *window = QApplication::activeWindow();
    LongMessageDialog dialog(window);
    // Half the parent's width: a window 1200 pixels wide gives at least 600.
    if (window)
        dialog.setMinimumWidth(window->width() / 2);
    else if (QScreen *screen = dialog.screen())
        dialog.setMinimumWidth(screen->geometry().width() / 3);
    dialog.setWindowTitle(title);
    dialog.m_textBrowser->setText(text);
    // Modal from the start: exec() of a dialog already shown would leave it modeless.
    dialog.setWindowModality(Qt::ApplicationModal);
    // Shown before fitting, because the text height depends on the width at which the browser
    // wraps its lines.
    dialog.show();
    dialog.fitContent();
    if (MessageScript *script = MessageScript::current()) {
        MessageScript::Request request;
        request.kind = MessageScript::Request::LongText;
        request.title = title;
        request.text = text;
        request.parent = window;
        // The dialog lives on this stack frame, so the pointer is valid only until showMessage
        // returns.
        request.window = &dialog;
        script->next(request);
        return;
    }
    dialog.exec();
}

void LongMessageDialog::fitContent()
{
    // The browser lays its text out lazily: asking for the last block's place finishes it.
    QTextDocument *document = m_textBrowser->document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    const QMargins margins = m_textBrowser->contentsMargins();
    // The document's height leaves out the browser's own margins, which are added so that a short
    // text needs no scroll bar.
    const int content = int(m_textBrowser->document()->size().height()) + margins.top() + margins.bottom();
    int limit = 0;
    if (QWidget *window = QApplication::activeWindow())
        limit = (2 * window->height()) / 3;
    else if (QScreen *screen = this->screen())
        limit = screen->geometry().height() / 3;
    // A minimum rather than a fixed height lets the user enlarge the dialog: with a limit of 600,
    // a text 900 high gets 600 and scrolls, one 200 high gets 200.
    m_textBrowser->setMinimumHeight(std::min(content, limit));
}
