// Names, files and thread support of the 15.4 builds.
#include "builds.h"

namespace engine {

namespace {
constexpr const char *kAuthor = "the TORVEX team";
constexpr const char *kFamily = "TORVEX chess engines";
constexpr const char *kMaker = "by the TORVEX team";
} // namespace

const EngineBuild kDeepTorvex154
    = {"Deep TORVEX 15.4", kAuthor, {kFamily, kMaker}, "DeepTorvex15-4-auto.pgn", true};

const EngineBuild kTorvex154 = {"TORVEX 15.4", kAuthor, {kFamily, kMaker}, "Torvex15-4-auto.pgn", false};

} // namespace engine
