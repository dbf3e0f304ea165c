// The words of the two line protocols the application speaks, the helper protocol and the
// service-server protocol, kept scrambled in the program and read by index. Both tables are
// written at build time from the word lists in resources/helper/ (tools/commandgen.cpp), which
// the helper program and the test service server share, so the peers cannot drift apart.
#pragma once

#include <QList>
#include <QString>

class Commands
{
public:
    // DecryptOnStore deciphers when the entry is stored; any other value keeps the scrambled
    // text and deciphers it on every access.
    enum Decrypt { DecryptOnAccess = 0, DecryptOnStore = 1 };

    // Entries of the service-server table.
    enum ServerCommand {
        ConnectRequest, // %1 server address, %2 new key in decimal, %3 that text scrambled
        QueryRequest, // %1 server address, %2 session id, %3 query path
        ResyncRequest, // %1 server address, %2 session id, %3 the key in decimal scrambled
        ServicesRequest, // %1 server address, %2 session id
        SessionLine, // connect and resync replies: "<prefix> <scrambled session id>"
        LoginLine, // services reply: "<prefix> <scrambled payload>"
        ErrorLine, // services reply: "<prefix> text" for an error box
        FailureLine, // services reply: the second error prefix
        MessageLine, // services reply: "<prefix> text" for an information box
        ListStart, // services reply: the service lines follow
        ListEnd,
        ResyncAnswer, // query replies
        NewSessionAnswer,
        SessionEndedAnswer,
        ErrorWarning, // log texts: %1 failures in a row, %2 the limit, %3 the network error code
        ErrorGiveUp, // %1 the limit, %2 the network error code
        ServerCommandCount
    };

    explicit Commands(int count = 0);

    int size() const { return int(m_entries.size()); }
    void setCommand(int index, const QString &text, Decrypt mode);
    QString operator[](int index) const;

    // (Re)build the table as the helper table or the service-server table.
    void helperCommands();
    void serverCommands();

private:
    struct Entry
    {
        QString text;
        bool decoded = false;
    };
    QList<Entry> m_entries;
};
