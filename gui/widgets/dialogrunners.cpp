/*
 * Holds one replaceable function for each dialog and forwards calls to it, so widgets can open a
 * dialog without linking to its class. Installing an empty function brings back the cancelled
 * answer.
 */
#include "dialogrunners.h"

namespace {

DialogRunners::EngineOptions &engineOptionsRunner()
{
    static DialogRunners::EngineOptions runner;
    return runner;
}

DialogRunners::CtgBooks &ctgBooksRunner()
{
    static DialogRunners::CtgBooks runner;
    return runner;
}

} // namespace

void DialogRunners::setEngineOptions(const EngineOptions &runner)
{
    engineOptionsRunner() = runner;
}

void DialogRunners::setCtgBooks(const CtgBooks &runner)
{
    ctgBooksRunner() = runner;
}

std::optional<EngineData> DialogRunners::engineOptions(QWidget *parent, const EngineData &data,
                                                       EngineOptionsMode mode)
{
    if (!engineOptionsRunner())
        return std::nullopt;
    return engineOptionsRunner()(parent, data, mode);
}

bool DialogRunners::ctgBooks(QWidget *parent)
{
    // For callers that don't need the path: the dialog starts with an empty one and the choice is
    // dropped.
    QString currentPath;
    return ctgBooks(parent, currentPath);
}

bool DialogRunners::ctgBooks(QWidget *parent, QString &currentPath)
{
    return ctgBooksRunner() && ctgBooksRunner()(parent, currentPath);
}
