// Shared pieces of the tests of the service session and its queries: a session on a fresh
// network manager, logged in to a loopback service server.
#pragma once

#include "applicationenvironment.h"
#include "configuration.h"
#include "log.h"
#include "loopbackserviceserver.h"
#include "networkmanager.h"
#include "onlineserver.h"
#include "openingtestsupport.h"
#include "services.h"

#include <gtest/gtest.h>

namespace onlinetest {

class SessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Services::add(new NetworkManager);
        session = new OnlineServer;
        Services::add(session);
        ASSERT_TRUE(session->setServerAddress(server.address()));
        Services::configuration()->setValue(Configuration::advancedOnlineInformation, true);
        openingtest::takeLogLines();
    }

    bool waitForLogIn() { return processEventsUntil([&] { return session->isConnected(); }); }
    bool logIn()
    {
        session->log();
        return waitForLogIn();
    }
    // Lets replies that may still come arrive.
    static void settle() { processEventsUntil([] { return false; }, 30); }

    QStringList logLines() const { return Services::log()->messages(); }
    int countLog(const QString &text) const
    {
        int count = 0;
        for (const QString &line : logLines())
            count += line.contains(text);
        return count;
    }

    LoopbackServiceServer server;
    OnlineServer *session = nullptr;
};

} // namespace onlinetest
