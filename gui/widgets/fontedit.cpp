/*
 * Keeps a font and its text form in step. Typed text is parsed by updateFont when editing
 * finishes, and the button's dialog or an installed chooser delivers a font through selectFont.
 * Both end in setCurrentFont, which stores the font and rewrites the text in its normal form.
 */
#include "fontedit.h"

#include <QCompleter>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace {

FontEdit::Chooser &chooser()
{
    static FontEdit::Chooser theChooser;
    return theChooser;
}

} // namespace

void FontEdit::setChooser(const Chooser &value)
{
    chooser() = value;
}

FontEdit::FontEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    auto *completer = new QCompleter(QFontDatabase::families(), m_edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    m_edit->setCompleter(completer);
    connect(m_edit, &QLineEdit::editingFinished, this, &FontEdit::updateFont);
    connect(m_button, &QToolButton::clicked, this, &FontEdit::selectFont);
}

void FontEdit::setCurrentFont(const QFont &font)
{
    m_font = font;
    const QString family = font.family() == QFont().family() ? tr("Default") : font.family();
    m_edit->setText(QStringLiteral("%1 %2").arg(family).arg(font.pointSize()));
}

void FontEdit::setCurrentFont(const QString &family, int size)
{
    // Starts from the application's font, so an empty family or a size of 0 keeps the default for
    // that part.
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    if (size != 0)
        font.setPointSize(size);
    setCurrentFont(font);
}

void FontEdit::updateFont()
{
    QString text = m_edit->text();
    int size = 0;
    // Digits at the end are the size: "Arial 12" gives 12 and leaves "Arial " to be trimmed. A
    // number too large for int leaves the size at 0.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("([0-9]+)$")).match(text);
    if (match.hasMatch()) {
        bool ok = false;
        const int value = match.captured(1).toInt(&ok);
        if (ok)
            size = value;
        text.chop(match.capturedLength(1));
    }
    text = text.trimmed();
    // An unknown name, such as the displayed word for the default family, becomes empty and so
    // selects the application's family.
    const QString family = QFontDatabase::families().contains(text) ? text : QString();
    setCurrentFont(family, size);
}

void FontEdit::selectFont()
{
    std::optional<QFont> font;
    if (chooser()) {
        font = chooser()(this, m_font);
    } else {
        QFontDialog dialog(m_font, this);
        if (dialog.exec() == QDialog::Accepted)
            font = dialog.selectedFont();
    }
    if (font)
        setCurrentFont(*font);
}
