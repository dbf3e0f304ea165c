/*
 * Pins down how an import status converts to bool, how its standard messages are built from a
 * path, and what it prints through QDebug.
 */
#include "iostatus.h"
#include "printers.h"

#include <gtest/gtest.h>

TEST(IOStatus, ResultsAndTheirBooleanValue)
{
    EXPECT_TRUE(static_cast<bool>(IOStatus()));
    EXPECT_TRUE(static_cast<bool>(IOStatus::ok()));
    EXPECT_FALSE(static_cast<bool>(IOStatus::cancelled()));
    // Cancelled is false just like an error, so a caller that must tell the two apart has to ask
    // isCancelled().
    EXPECT_TRUE(IOStatus::cancelled().isCancelled());
    const IOStatus failed(QStringLiteral("broken"));
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_TRUE(failed.isError());
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("broken"));
}

TEST(IOStatus, StandardErrorNamesTheFileWithoutFolderAndExtension)
{
    // One extension goes, not everything after the first dot: "Games.v2.pgn" keeps its inner dot
    // and gives "Games.v2".
    const IOStatus status = IOStatus::error(IOStatus::CannotOpen, QStringLiteral("/data/Games.v2.pgn"));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.errorMessage(), QStringLiteral("Error: cannot open the database 'Games.v2'."));
    EXPECT_EQ(IOStatus::error(IOStatus::DoesNotExist, QStringLiteral("x.epd")).errorMessage(),
        QStringLiteral("Error: the database 'x' does not exist."));
    EXPECT_EQ(IOStatus::error(IOStatus::IncorrectFormat, QStringLiteral("a/b.txt")).errorMessage(),
        QStringLiteral("Error: the database 'b' has incorrect format."));
}

TEST(IOStatus, DebugForm)
{
    QString text;
    // The temporary QDebug ends with this statement, so the text is complete on the next line.
    QDebug(&text) << IOStatus::ok() << IOStatus::cancelled() << IOStatus(QStringLiteral("x"));
    EXPECT_EQ(text.trimmed(), QStringLiteral("IOStatus(OK) IOStatus(Cancelled) IOStatus(Error:x)"));
}
