// Picks the opening book an engine plays from: no book, the engine's internal book, or one of
// the books of the book list; its last entry opens the list of CTG book files.
#pragma once

#include <QComboBox>

class BookComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit BookComboBox(QWidget *parent = nullptr);

    // The key of the entry that opens the CTG book list.
    static QString manageKey() { return QStringLiteral("+"); }
    QString currentBook() const { return m_currentKey; }

    void updateList();
    void setOnlineEnabled(bool enabled);
    void setCurrentBook(const QString &key, int fallbackIndex);

public slots:
    void bookChanged();

signals:
    void listUpdated();

private:
    int indexOfKey(const QString &key) const;
    void selectStoredKey();

    QString m_currentKey;
    bool m_onlineEnabled = true;
};
