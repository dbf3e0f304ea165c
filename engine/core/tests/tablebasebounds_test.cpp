// Syzygy bounds that do not decide a node of the principal variation still narrow it: a proved win
// is a floor under its score, a proved loss or draw a ceiling over it. Other nodes only take
// bounds that decide them. The probe is a stand-in that answers for the test's position alone.
#include "engine_fixture.h"
#include "eval.h"
#include "nodesearch.h"
#include "searchstate.h"
#include "tablebaseprobes.h"
#include "tt.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

uint64_t g_probedKey;
int g_value;
uint32_t g_bound;

bool ProbeStandIn(const SearchPosition &pos, int, int, int, int, int *score, uint32_t *bound)
{
    if (pos.key != g_probedKey)
        return false;
    *score = g_value;
    *bound = g_bound;
    return true;
}

class TablebaseBoundsTest : public SearchCoreFixture
{
protected:
    void SetUp() override
    {
        SearchCoreFixture::SetUp();
        Search.silent = true;
        Search.drawValue[0] = Search.drawValue[1] = 0;
        saved = Tablebases;
        Tablebases.syzygyInSearch = ProbeStandIn;
        MainThread->settings.syzygyPieceLimit = 4;
        MainThread->settings.syzygyProbeDepth = 1;
    }
    void TearDown() override
    {
        Tablebases = saved;
        MainThread->settings.syzygyPieceLimit = 0;
        SearchCoreFixture::TearDown();
    }
    // Searches the position (side to move in check, so no static evaluation ends the node) with a
    // full window, the probe answering value and bound for it.
    int SearchWithProbe(const char *fen, int value, uint32_t bound, int nodeType)
    {
        SearchPosition &pos = Load(fen);
        // The probe's answer counts only where the evaluation has given the node a verdict.
        pos.undoTop->flags |= 0x100;
        g_probedKey = pos.key;
        g_value = value;
        g_bound = bound;
        tt::ClearHash(false, pos.key);
        PrepareThreadForSearch(pos);
        return SearchNode(pos, 1, 4, 0, -8192, 8192, 0, nodeType);
    }
    TablebaseProbes saved {};
};

TEST_F(TablebaseBoundsTest, ProvedWinIsAFloorAtPrincipalVariationNodesOnly)
{
    // Black, a rook down and in check, scores far below 0 by search alone.
    const char *fen = "k7/8/8/8/8/8/8/R3K3 b - - 0 1";
    EXPECT_GE(SearchWithProbe(fen, 3000, tt::LowerBound, 0), 3000);
    EXPECT_LT(SearchWithProbe(fen, 3000, tt::LowerBound, 1), 0)
        << "a non-PV node ignores a bound inside its window";
}

TEST_F(TablebaseBoundsTest, ProvedLossIsACeilingAtPrincipalVariationNodesOnly)
{
    // Rook against rook, White in check: about even by search alone.
    const char *fen = "4k3/8/8/8/8/8/8/r3K2R w - - 0 1";
    EXPECT_LE(SearchWithProbe(fen, -3000, tt::UpperBound, 0), -3000);
    EXPECT_GT(SearchWithProbe(fen, -3000, tt::UpperBound, 1), -1000);
}

} // namespace
