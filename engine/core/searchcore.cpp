// Search core start-up; see searchcore.h.
#include "searchcore.h"

#include "eval.h"
#include "materialtable.h"
#include "searchio.h"
#include "searchstate.h"
#include "state.h"
#include "tt.h"

#include <cstring>

namespace engine {

namespace {

bool g_materialReady = false;

// The registry frees every block on a reset: forget the pointers into it.
void DropSearchBlocks()
{
    MainThread = nullptr;
    std::memset(&tt::Hash, 0, sizeof tt::Hash);
}

} // namespace

bool InitSearchCore(uint32_t hashMb)
{
    RegisterResetHook(DropSearchBlocks);
    InitEngineCore();
    if (!g_materialReady) {
        material::InitMaterialTable();
        g_materialReady = true;
    }
    ResetEvalState();
    if (!AllocateMainThread())
        return false;
    MainThread->position = g_rootBlock;
    g_rootBlock->thread = MainThread;
    g_rootBlock->pos.nodeCounter = &MainThread->nodes;
    if (!tt::Hash.allocated)
        tt::ResizeHash(uint64_t(hashMb) * 1024, RootPosition().key);
    tt::ClearSearchHistoriesHook = ResetHistories;
    InstallSearchBookkeeping();
    return true;
}

} // namespace engine
