// DeepTorvex15.4-engine: the multi-threaded UCI engine.
#include "builds.h"

int main(int argc, char **argv)
{
    return engine::EngineMain(engine::kDeepTorvex154, argc, argv);
}
