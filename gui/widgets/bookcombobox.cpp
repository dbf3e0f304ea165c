/*
 * Fills the box with books whose item data is their key, and keeps the chosen key in m_currentKey.
 * The last entry is an action, not a book: choosing it opens a dialog, after which bookChanged()
 * rebuilds the list or goes back to the stored book.
 */
#include "bookcombobox.h"

#include "dialogrunners.h"

#include <bookinterface.h>

BookComboBox::BookComboBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &BookComboBox::bookChanged);
    updateList();
}

int BookComboBox::indexOfKey(const QString &key) const
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toString() == key)
            return i;
    return -1;
}

void BookComboBox::selectStoredKey()
{
    // A key that is not in the list selects entry 0, "No book".
    setCurrentIndex(std::max(0, indexOfKey(m_currentKey)));
}

void BookComboBox::updateList()
{
    // Clearing gives index -1 and the first addItem() a count of 1; bookChanged() stores neither,
    // so m_currentKey survives the rebuild.
    clear();
    addItem(tr("No book"));
    addItem(tr("Internal book"), QStringLiteral("internal:"));
    BookInterface books;
    const QStringList keys = books.keys();
    for (int i = 0; i < keys.size(); ++i) {
        // The loop counts over all keys, so label(i) still matches its key when online books are
        // left out.
        if (!m_onlineEnabled && keys.at(i).startsWith(QStringLiteral("online:")))
            continue;
        addItem(books.label(i), keys.at(i));
    }
    addItem(tr("Manage CTG books..."), manageKey());
    selectStoredKey();
}

void BookComboBox::setOnlineEnabled(bool enabled)
{
    if (enabled == m_onlineEnabled)
        return;
    m_onlineEnabled = enabled;
    updateList();
}

void BookComboBox::setCurrentBook(const QString &key, int fallbackIndex)
{
    if (key.isEmpty()) {
        setCurrentIndex(0);
        return;
    }
    const int index = indexOfKey(key);
    setCurrentIndex(index >= 0 ? index : fallbackIndex);
}

void BookComboBox::bookChanged()
{
    const int index = currentIndex();
    if (index >= 0 && itemData(index).toString() == manageKey()) {
        if (DialogRunners::ctgBooks(this)) {
            updateList();
            emit listUpdated();
        } else {
            selectStoredKey();
        }
        return;
    }
    // While the list is rebuilt nothing is stored.
    if (index >= 0 && count() >= 2)
        m_currentKey = itemData(index).toString();
}
