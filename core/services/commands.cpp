/*
 * Keeps beside each word a flag for whether it is already deciphered, so a read never deciphers it
 * twice.
 */
#include "commands.h"

#include "encryption.h"

Commands::Commands(int count)
    : m_entries(count)
{ }

void Commands::setCommand(int index, const QString &text, Decrypt mode)
{
    // Q_ASSERT is compiled out of release builds, so callers must keep index below size().
    Q_ASSERT(index >= 0 && index < m_entries.size());
    Entry &entry = m_entries[index];
    entry.decoded = mode == DecryptOnStore;
    entry.text = entry.decoded ? Encryption::decrypt(text) : text;
}

QString Commands::operator[](int index) const
{
    const Entry &entry = m_entries.at(index);
    return entry.decoded ? entry.text : Encryption::decrypt(entry.text);
}
