/*
 * Ties the typed words to a completer and a stored history. After an ordinary key
 * searchForPrefix() takes the end of the text as m_prefix and passes it to the completer;
 * insertCompletion() later cuts off that prefix and puts the picked row in its place. Return
 * without a picked row leads to doSearch(), which hides the line, records the text and emits
 * search().
 */
#include "searchedit.h"

#include "tagcompleter.h"

#include <configuration.h>
#include <services.h>

#include <QAbstractItemView>
#include <QCursor>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

constexpr int HistorySize = 10;

QStringList history()
{
    return Services::configuration()->value(Configuration::searchHistory).toStringList();
}

} // namespace

SearchEdit::SearchEdit(const Database *database, QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Return would otherwise add the typed text to the combo box's own items; the history is kept
    // in the configuration instead.
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setPlaceholderText(tr("Enter player names, site, event, opening, date or result"));
    m_completer = new TagCompleter(database, this);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &SearchEdit::insertCompletion);
}

// Splits at spaces, then rejoins a piece with the one before if that ends in a comma or colon, or
// if the piece closes a quote opened there. "Carlsen, Magnus" is thus one word.
QString SearchEdit::lastWord(Prefix kind) const
{
    const QStringList parts = currentText().split(QLatin1Char(' '));
    QStringList tokens;
    for (const QString &part : parts) {
        if (!tokens.isEmpty()) {
            QString &last = tokens.last();
            const bool closesQuote = part.endsWith(QLatin1Char('"')) && last.contains(QLatin1Char('"'));
            if (closesQuote || last.endsWith(QLatin1Char(',')) || last.endsWith(QLatin1Char(':'))) {
                last += QLatin1Char(' ') + part;
                continue;
            }
        }
        tokens.append(part);
    }
    if (tokens.isEmpty())
        return QString();
    if (kind == LastWord || tokens.size() == 1)
        return tokens.last();
    const QString &before = tokens.at(tokens.size() - 2);
    const QString &last = tokens.last();
    // Two words are returned only if the first has no colon or quote and the second was not
    // rejoined: "Magnus Carl" comes back whole, "site:Oslo Carl" gives "Carl".
    const bool plainBefore = before.isEmpty() || (!before.contains(QLatin1Char(':')) && !before.contains(QLatin1Char('"')));
    if (plainBefore && (last.isEmpty() || !last.contains(QLatin1Char(' '))))
        return before + QLatin1Char(' ') + last;
    return last;
}

bool SearchEdit::hasCompletion() const
{
    // The completer makes its first row current without selecting it; only a row the user
    // picked counts, so that Return searches what was typed.
    const QItemSelectionModel *selection = m_completer->popup()->selectionModel();
    return selection && selection->hasSelection() && m_completer->popup()->currentIndex().isValid();
}

// Tries the last two words first and falls back to the last one when they match nothing. m_prefix
// must stay what the completer was given, because insertCompletion() cuts by its length.
void SearchEdit::searchForPrefix()
{
    m_prefix = lastWord(LastTwoWords);
    m_completer->setPrefix(m_prefix);
    if (!m_completer->hasMatches()) {
        const QString word = lastWord(LastWord);
        if (word != m_prefix) {
            m_prefix = word;
            m_completer->setPrefix(m_prefix);
        }
    }
}

void SearchEdit::insertCompletion()
{
    if (!hasCompletion())
        return;
    const QModelIndex index = m_completer->popup()->currentIndex();
    const QString completion = index.data(Qt::UserRole).toString();
    const QString text = currentText();
    // The extra 1 is the space before the prefix: "Kasparov Carl" with prefix "Carl" keeps 13 - 4
    // - 1 = 8 characters. A prefix that is the whole text leaves nothing.
    QString rest = text.size() > m_prefix.size() + 1 ? text.left(text.size() - m_prefix.size() - 1) : QString();
    if (!rest.isEmpty())
        rest += QLatin1Char(' ');
    setEditText(rest + completion + QLatin1Char(' '));
    m_completer->popup()->hide();
}

void SearchEdit::doSearch()
{
    hide();
    const QString text = currentText().trimmed();
    updateHistory(text);
    emit search(text);
}

// A repeated text moves to the front instead of appearing twice; an eleventh entry pushes out the
// oldest.
void SearchEdit::updateHistory(const QString &text)
{
    const QString entry = text.trimmed();
    QStringList entries = history();
    entries.removeAll(entry);
    entries.prepend(entry);
    while (entries.size() > HistorySize)
        entries.removeLast();
    Services::configuration()->setValue(Configuration::searchHistory, entries);
}

QMenu *SearchEdit::historyMenu()
{
    auto *menu = new QMenu(this);
    // Picking an entry only fills the line; it does not start a search.
    for (const QString &entry : history())
        menu->addAction(entry, this, [this, entry] { setEditText(entry); });
    menu->addSeparator();
    menu->addAction(tr("Clear history"), this, [] {
        Configuration *configuration = Services::configuration();
        configuration->setValue(Configuration::searchHistory, configuration->defaultValue(Configuration::searchHistory));
    });
    return menu;
}

void SearchEdit::showPopup()
{
    // exec() blocks while the menu is open; the flag keeps focusOutEvent() from hiding the line
    // when the menu takes the focus.
    m_menuOpen = true;
    QMenu *menu = historyMenu();
    menu->exec(QCursor::pos());
    menu->deleteLater();
    m_menuOpen = false;
}

void SearchEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_completer->popup()->isVisible() && hasCompletion()) {
        insertCompletion();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        emit editingCancelled();
        return;
    }
    if (enter && !currentText().trimmed().isEmpty()) {
        doSearch();
        return;
    }
    // The base class must handle the key first, since searchForPrefix() reads the edited text. A
    // prefix under two characters shows no suggestions.
    QComboBox::keyPressEvent(event);
    searchForPrefix();
    if (m_prefix.size() < 2) {
        m_completer->popup()->hide();
    } else {
        m_completer->complete(rect());
    }
}

void SearchEdit::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (!m_menuOpen)
        hide();
}

void SearchEdit::hideEvent(QHideEvent *event)
{
    // The popup is a window of its own and does not disappear with the line.
    m_completer->popup()->hide();
    QComboBox::hideEvent(event);
}
