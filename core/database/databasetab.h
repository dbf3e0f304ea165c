// What the list of open databases needs of a database tab of the main window: the
// database it shows, that database's file name, and word when it is about to close.
// The shell's tab implements it.
#pragma once

#include <QString>

#include <functional>

class Database;
class QObject;

class DatabaseTab
{
public:
    virtual ~DatabaseTab() = default;

    virtual Database *database() const = 0;
    // The database's filename(): a working copy's source.
    virtual QString filename() const = 0;
    // Calls the function when the tab is about to close, for as long as the context
    // object lives.
    virtual void onAboutToClose(QObject *context, std::function<void()> function) = 0;
};
