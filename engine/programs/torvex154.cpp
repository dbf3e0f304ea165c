// Torvex15.4-engine: the single-threaded UCI engine.
#include "builds.h"

int main(int argc, char **argv)
{
    return engine::EngineMain(engine::kTorvex154, argc, argv);
}
