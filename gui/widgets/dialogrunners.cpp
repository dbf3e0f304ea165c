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

DialogRunners::CtgBookChoice &ctgBookChoiceRunner()
{
    static DialogRunners::CtgBookChoice runner;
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
    return ctgBooksRunner() && ctgBooksRunner()(parent);
}

void DialogRunners::setCtgBookChoice(const CtgBookChoice &runner)
{
    ctgBookChoiceRunner() = runner;
}

bool DialogRunners::ctgBooks(QWidget *parent, QString &currentPath)
{
    if (ctgBookChoiceRunner())
        return ctgBookChoiceRunner()(parent, currentPath);
    return ctgBooks(parent);
}
