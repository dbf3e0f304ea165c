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
    // (parent) → whether the CTG book list was accepted.
    using CtgBooks = std::function<bool(QWidget *)>;
    // (parent, current path) → whether accepted; the dialog leaves its current path behind.
    using CtgBookChoice = std::function<bool(QWidget *, QString &)>;

    static void setEngineOptions(const EngineOptions &runner);
    static void setCtgBooks(const CtgBooks &runner);
    static void setCtgBookChoice(const CtgBookChoice &runner);

    static std::optional<EngineData> engineOptions(QWidget *parent, const EngineData &data, EngineOptionsMode mode);
    static bool ctgBooks(QWidget *parent);
    // The list dialog opened on a current path; without a choice runner the plain list runs
    // and the path stays as it was.
    static bool ctgBooks(QWidget *parent, QString &currentPath);
};
