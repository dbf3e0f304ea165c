// The dialogs that the engine and book widgets open but that belong to the dialogs above this
// library: the engine options dialog and the list of CTG books. The dialogs library installs
// them; until then (and in tests that install their own answers) they answer as if cancelled.
#pragma once

#include <enginedata.h>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

class DialogRunners
{
public:
    // Whether the options dialog edits a record of the engine list (its label editable) or
    // tunes an engine for one task.
    enum EngineOptionsMode { PlainMode = 0, ListMode = 1 };
    // (parent, record, mode) → the resulting record when accepted, none when cancelled.
    using EngineOptions = std::function<std::optional<EngineData>(QWidget *, const EngineData &, EngineOptionsMode)>;
    // (parent, current path) → whether the CTG book list was accepted; the dialog opens on the
    // current path and leaves the one chosen in it behind.
    using CtgBooks = std::function<bool(QWidget *, QString &)>;

    static void setEngineOptions(const EngineOptions &runner);
    static void setCtgBooks(const CtgBooks &runner);

    static std::optional<EngineData> engineOptions(QWidget *parent, const EngineData &data, EngineOptionsMode mode);
    static bool ctgBooks(QWidget *parent);
    static bool ctgBooks(QWidget *parent, QString &currentPath);
};
