// The books a panel, a chooser or a game can play from, drawn from three sources: the helper's
// local book, the online books of the service server and the CTG files of the setting
// "Book/filenames". The owner picks one entry; `query` asks that source about a position and
// every source answers the same way, with one `moves` signal. A CTG book is read in a thread of
// its own, made on the first CTG selection.
#pragma once

#include "board.h"
#include "bookdescription.h"
#include "movedata.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class BookQuery;
class CtgBook;
class HelperRequest;
class QThread;

class BookInterface : public QObject
{
    Q_OBJECT

public:
    enum Type { UnknownType = 0, LocalType = 1, OnlineType = 2, CtgType = 3 };

    explicit BookInterface(QObject *parent = nullptr);
    ~BookInterface() override;

    // The key of the local book. Not translated, so that a stored choice survives a change of
    // language; only its label is.
    static QString localKey();

    // Rebuilds the list (local book, online books, CTG files); the current entry stays current
    // wherever it now stands, else the first entry becomes current.
    void updateList();
    // False for an index outside the list. Selecting does not query.
    bool select(int index);
    // Selects the entry of the key, or the first entry when the key is not listed.
    bool setCurrentKey(const QString &key);

    QString currentKey() const { return m_keys.value(m_current); }
    int currentIndex() const { return m_current; }
    QStringList keys() const { return m_keys; }
    int size() const { return int(m_keys.size()); }
    Type type(int index) const;
    QString label(int index) const;
    QStringList labels() const;
    QString fullLabel(int index) const;
    BookDescription aboutCurrent() const;

    // Asks the current book; its answer comes as `moves`.
    void query(const Board &board);

signals:
    void listUpdated();
    void moves(const MoveDataList &rows);
    void ctgBookRequested(const QString &path);
    void ctgSearch(const QString &fen);
    void error(const QString &message);

private:
    // The text after the first ":" of a key (a CTG path keeps its later colons).
    QString keyText(int index) const;
    void createCtgBook();
    void helperResponse(const QList<QString> &lines);
    void onlineBookReceived();
    void ctgBookOpened();
    void ctgBookReceived();

    QStringList m_keys;
    int m_current = 0;
    Type m_type = LocalType;
    Board m_position;
    BookQuery *m_online;
    HelperRequest *m_helper;
    // Made on the first CTG selection; the book lives in the thread and has no parent.
    std::unique_ptr<CtgBook> m_ctgBook;
    QThread *m_thread = nullptr;
};
