/*
 * Switches a line edit between read-only display and editing, with buttons shown to match.
 * startEditing saves the text first; confirmEditing then keeps the typed text and emits
 * textEdited, while cancelEditing puts the saved text back. All of them switch through setEditing,
 * and isEditing reads the state from the widgets instead of a separate flag.
 */
#include "lineeditwidget.h"

#include "fontawesome.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

QToolButton *glyphButton(QWidget *parent, const char *name, char16_t glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    // Clicking a button must not pull the keyboard focus out of the line edit.
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = parent->font();
    font.setFamily(QStringLiteral("FontAwesome"));
    button->setFont(font);
    button->setText(FontAwesome::iconSymbol(FontAwesomeIcon(glyph)));
    return button;
}

} // namespace

LineEditWidget::LineEditWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LineEditWidget"));
    resize(542, 40);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setFrame(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHorizontalStretch(10);
    m_lineEdit->setSizePolicy(policy);
    m_lineEdit->setReadOnly(true);
    m_lineEdit->installEventFilter(this);
    layout->addWidget(m_lineEdit);
    m_editButton = glyphButton(this, "editButton", 0xF044);
    m_confirmButton = glyphButton(this, "confirmEditButton", 0xF00C);
    m_cancelButton = glyphButton(this, "cancelEditButton", 0xF00D);
    for (QToolButton *button : {m_editButton, m_confirmButton, m_cancelButton})
        layout->addWidget(button);
    m_confirmButton->hide();
    m_cancelButton->hide();

    connect(m_editButton, &QToolButton::clicked, this, &LineEditWidget::startEditing);
    connect(m_confirmButton, &QToolButton::clicked, this, &LineEditWidget::confirmEditing);
    connect(m_cancelButton, &QToolButton::clicked, this, &LineEditWidget::cancelEditing);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, [this] {
        // Return can also arrive outside editing or with input the validator rejects; neither may
        // confirm.
        if (isEditing() && m_confirmButton->isEnabled())
            confirmEditing();
    });
    connect(m_lineEdit, &QLineEdit::textChanged, this, &LineEditWidget::updateConfirm);
}

QString LineEditWidget::text() const
{
    return isEditing() ? m_savedText : m_lineEdit->text();
}

void LineEditWidget::setText(const QString &text)
{
    m_lineEdit->setText(text);
    // During editing the new value also replaces the saved one, so that text() returns it and a
    // cancel restores it.
    if (isEditing())
        m_savedText = text;
}

bool LineEditWidget::isEditing() const
{
    // isHidden reports only an explicit hide, so the answer is right even before the surrounding
    // window is on screen.
    return !m_lineEdit->isReadOnly() && !m_confirmButton->isHidden();
}

void LineEditWidget::setEditing(bool editing)
{
    m_lineEdit->setReadOnly(!editing);
    m_editButton->setVisible(!editing && !m_readOnly);
    m_confirmButton->setVisible(editing);
    m_cancelButton->setVisible(editing);
    if (editing) {
        // Entering the editing state changes no text and so sends no textChanged; the confirm
        // button is brought up to date here.
        updateConfirm();
        m_lineEdit->setFocus(Qt::OtherFocusReason);
    } else {
        m_lineEdit->clearFocus();
    }
}

void LineEditWidget::startEditing()
{
    m_savedText = m_lineEdit->text();
    setEditing(true);
}

void LineEditWidget::confirmEditing()
{
    // Editing ends before the signal is sent, because text() returns the saved value while editing
    // and a receiver asking for it would get the old text.
    setEditing(false);
    emit textEdited(m_lineEdit->text());
}

void LineEditWidget::cancelEditing()
{
    setEditing(false);
    m_lineEdit->setText(m_savedText);
}

void LineEditWidget::setReadOnly(bool readOnly)
{
    // Set before setEditing runs, which reads this field to decide whether the edit button may
    // appear.
    m_readOnly = readOnly;
    if (readOnly)
        setEditing(false);
    else if (!isEditing())
        m_editButton->show();
}

void LineEditWidget::setShortcut(const QKeySequence &keys)
{
    m_editButton->setShortcut(keys);
}

void LineEditWidget::updateConfirm()
{
    m_confirmButton->setEnabled(m_lineEdit->hasAcceptableInput());
}

bool LineEditWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lineEdit && event->type() == QEvent::KeyPress && isEditing()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancelEditing();
        // Consuming Escape keeps it from travelling on to a surrounding dialog, which would close
        // on it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
