/*
 * Shows the moves a chosen opening book holds for the current position. BookInterface supplies the
 * list of books and answers queries by signal, and the answers fill the inherited move table. A
 * book is remembered by key; a key that is not in the list yet waits in m_pendingKey and is tried
 * again at each list update.
 */
#include "bookexplorer.h"

#include <bookinterface.h>
#include <configuration.h>
#include <dialogrunners.h>
#include <propertydialog.h>
#include <services.h>
#include <titlebar.h>

namespace {

const FontAwesomeIcon ManageIcon = FontAwesomeIcon(0xF013);
const FontAwesomeIcon InformationIcon = FontAwesomeIcon(0xF05A);
const FontAwesomeIcon MenuIcon = FontAwesomeIcon(0xF0C9);

} // namespace

BookExplorer::BookExplorer(ZerezTab *tab, const QString &settings)
    : MoveTableExplorer(tab)
    , m_books(new BookInterface(this))
{
    connect(m_books, &BookInterface::listUpdated, this, &BookExplorer::updateBookMenu);
    connect(m_books, &BookInterface::moves, this, &BookExplorer::setMoves);
    connect(m_books, &BookInterface::error, this, &BookExplorer::showError);
    setEmptyMessage(tr("[Out of book]"), false);
    titleBar()->addButton(ManageIcon, tr("Manage CTG books"), 1000);
    titleBar()->addButton(InformationIcon, tr("Book information"), 1000);
    settingsFromText(settings);
    updateBookMenu();
    updatePosition();
}

// The waiting key is tried first, so that the menu is built with the right book checked. After the
// books come two extra entries: with three books, indexes 0 to 2 are books and 4 is "Set as
// default".
void BookExplorer::updateBookMenu()
{
    if (!m_pendingKey.isEmpty())
        setCurrentBook(m_pendingKey);
    QStringList entries = m_books->labels();
    entries << QStringLiteral("-") << tr("Set as default");
    if (titleBar()->findMenu(MenuIcon))
        titleBar()->updateMenu(MenuIcon, entries, m_books->currentIndex());
    else
        titleBar()->addMenuButton(MenuIcon, tr("Select book"), entries, m_books->currentIndex(), 1000);
    currentBookChanged();
}

void BookExplorer::setCurrentBook(const QString &key)
{
    if (m_books->keys().contains(key)) {
        // The key may be a reference to m_pendingKey itself, as updateBookMenu() passes it, so it
        // has to be used before the clear below empties it.
        m_books->setCurrentKey(key);
        m_pendingKey.clear();
    } else {
        m_pendingKey = key;
    }
}

void BookExplorer::currentBookChanged()
{
    titleBar()->setWindowTitle(m_books->fullLabel(m_books->currentIndex()));
    titleBar()->update();
    toggleSection(YearSection, m_books->type(m_books->currentIndex()) != BookInterface::CtgType);
    if (hasPosition())
        m_books->query(position());
}

void BookExplorer::configureBooks()
{
    const QString key = m_books->currentKey();
    // Only the first colon splits the key, so "ctg:C:/a" gives "C:/a". Without a colon, indexOf()
    // returns -1 and the whole key is kept.
    QString path = key.mid(key.indexOf(QLatin1Char(':')) + 1);
    if (!DialogRunners::ctgBooks(this, path))
        return;
    // The list is refreshed before the search, so that a book just added in the dialog can be
    // found.
    m_books->updateList();
    const qsizetype index = path.isEmpty() ? -1 : m_books->keys().indexOf(QStringLiteral("ctg:") + path);
    if (index >= 0)
        titleBar()->setCurrentMenuItem(MenuIcon, int(index));
}

void BookExplorer::bookInformation()
{
    // show() returns at once, so the dialog lives on the heap with the explorer as its parent.
    auto *dialog = new PropertyDialog(this);
    dialog->setWindowTitle(tr("About book"));
    dialog->addProperties(m_books->aboutCurrent().properties());
    dialog->show();
}

void BookExplorer::saveDefaultBook()
{
    // While a key is waiting, the current book is not the one asked for, so the default stays as
    // it is.
    if (m_pendingKey.isEmpty())
        Services::configuration()->setValue(Configuration::bookCurrent, m_books->currentKey());
}

void BookExplorer::startSearch()
{
    m_books->query(position());
}

void BookExplorer::titlebarButtonClicked(FontAwesomeIcon icon)
{
    if (icon == InformationIcon)
        bookInformation();
    else if (icon == ManageIcon)
        configureBooks();
    else
        MoveTableExplorer::titlebarButtonClicked(icon);
}

void BookExplorer::titlebarMenuClicked(FontAwesomeIcon icon, int index)
{
    if (icon != MenuIcon)
        return;
    if (index < m_books->size()) {
        m_books->select(index);
        // An explicit choice drops the waiting key; otherwise a later list update could switch the
        // book back.
        m_pendingKey.clear();
        currentBookChanged();
        return;
    }
    // "Set as default", then the current book is checked again: a renewed choice of it.
    saveDefaultBook();
    titleBar()->setCurrentMenuItem(MenuIcon, m_books->currentIndex());
}

void BookExplorer::restoreConfiguration(const TextConfiguration &configuration)
{
    setCurrentBook(configuration
                       .value(QStringLiteral("book"), Services::configuration()->textValue(Configuration::bookCurrent))
                       .toString());
}

void BookExplorer::saveConfiguration(TextConfiguration &configuration) const
{
    // A waiting key is saved in place of the current one, so a book that is absent for now is not
    // lost from the settings.
    configuration.setValue(QStringLiteral("book"), m_pendingKey.isEmpty() ? m_books->currentKey() : m_pendingKey);
}
