// The reset hooks let the later parts of the engine (tables, threads) drop their blocks before
// the registry frees everything, so that tests start from the state of a fresh process.
#include "state.h"

#include <cstring>

#include "exchange.h"
#include "memory.h"
#include "setup.h"
#include "tables.h"

namespace engine {

uint32_t g_optionBits[2];
CastlingGeometry g_castling;
GameRecord g_game;
PositionBlock *g_rootBlock;

namespace {

constexpr int kMaxResetHooks = 16;
ResetHook g_resetHooks[kMaxResetHooks];
int g_resetHookCount;
bool g_tablesReady;

} // namespace

void InitEngineCore()
{
    if (!g_tablesReady) {
        InitTables();
        InitExchangeTables();
        g_tablesReady = true;
    }
    if (!g_rootBlock) {
        void *memory = AllocateTracked("", 1, sizeof(PositionBlock));
        if (!memory) {
            return;
        }
        g_rootBlock = static_cast<PositionBlock *>(memory);
        InitPositionBlock(g_rootBlock);
        g_rootBlock->inUse = 1;
        SetupPosition(2, 0);
    }
}

void RegisterResetHook(ResetHook hook)
{
    for (int i = 0; i < g_resetHookCount; ++i) {
        if (g_resetHooks[i] == hook) {
            return;
        }
    }
    if (g_resetHookCount < kMaxResetHooks) {
        g_resetHooks[g_resetHookCount++] = hook;
    }
}

void ResetEngineState()
{
    for (int i = 0; i < g_resetHookCount; ++i) {
        g_resetHooks[i]();
    }
    g_rootBlock = nullptr;
    ResetMemoryRegistry();
    memset(&g_game, 0, sizeof g_game);
    memset(&g_castling, 0, sizeof g_castling);
    g_optionBits[0] = g_optionBits[1] = 0;
    for (int kind = 0; kind < 8; ++kind) {
        g_pieceValue[kind] = kDefaultPieceValue[kind];
    }
    InitEngineCore();
}

} // namespace engine
