// The book panel: the moves of the board's position in the chosen opening book (the helper's
// local book, an online book or a CTG file), with the book's best move proposed for the board.
// A chosen book that is not available yet stays pending until the book list names it.
#pragma once

#include "movetableexplorer.h"

class BookInterface;

class BookExplorer : public MoveTableExplorer
{
    Q_OBJECT

public:
    BookExplorer(ZerezTab *tab, const QString &settings = QString());

    BookInterface *books() const { return m_books; }
    QString pendingKey() const { return m_pendingKey; }

    ActionKey action() const override { return ActionKey::ToggleBook; }
    void titlebarButtonClicked(FontAwesomeIcon icon) override;
    void titlebarMenuClicked(FontAwesomeIcon icon, int index) override;
    void restoreConfiguration(const TextConfiguration &configuration) override;
    void saveConfiguration(TextConfiguration &configuration) const override;
    void startSearch() override;
    int moveQuality() const override { return 100; }

public slots:
    void updateBookMenu();
    void setCurrentBook(const QString &key);
    void currentBookChanged();
    void configureBooks();
    void bookInformation();
    void saveDefaultBook();

private:
    BookInterface *m_books;
    QString m_pendingKey;
};
