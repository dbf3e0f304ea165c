// A tab of any kind without a database, for the routing and tab-widget tests.
#pragma once

#include "zereztab.h"

#include <QList>

// Records what it is asked to do instead of doing it: actions land in a list, and saves and
// configure calls are counted. Tests set the database pointer, file name and close answer
// directly; the pointer is not owned here, so the database must outlive its use.
class FakeTab : public ZerezTab
{

public:
    explicit FakeTab(int kind, const QString &title = QString(), QWidget *parent = nullptr)
        : ZerezTab(parent)
        , m_kind(kind)
    {
        setWindowTitle(title);
    }

    int mode() const override { return m_kind; }
    QString filename() const override { return m_file; }
    Database *database() const override { return tabDatabase; }
    void setFilename(const QString &file) { m_file = file; }
    void handleAction(const Action &action) override { handled.append(action); }
    bool queryClose(CloseReason) override { return allowClose; }
    void saveSettings() override { ++saved; }
    void configure() override
    {
        ++configured;
        // The base class still configures itself; the count is only added.
        ZerezTab::configure();
    }

    QList<Action> handled;
    Database *tabDatabase = nullptr;
    bool allowClose = true;
    int saved = 0;
    int configured = 0;

private:
    int m_kind;
    QString m_file;
};
