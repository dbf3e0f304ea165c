// The helper protocol's command table as the helper client reads it: 18 texts by index (their
// roles are listed in torvexhelper.h), written at build time from the word list the client shares
// with the helper process, so the two sides cannot drift apart. The table is obfuscation at most:
// nothing secret is in it and nothing relies on it for protection.
#pragma once

#include <QString>

class HelperCommands
{
public:
    enum Entry {
        ReplyBegin = 0,
        ReplyEnd = 1,
        ReplyCancelled = 2,
        Ready = 3,
        ErrorPrefix = 4,
        ErrorMessage = 5,
        Abort = 6,
        StartUp = 7,
        SetUp = 8,
        TextSetUp = 9,
        FirstRequest = 10,
        Quit = 17,
    };
    static constexpr int count = 18;

    // The text of an entry; empty outside the table.
    QString operator[](int index) const;
};
