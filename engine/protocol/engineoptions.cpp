// Settings record, defaults and the "uci" option list; see engineoptions.h.
#include "engineoptions.h"

#include "say.h"

#include <cstring>

namespace engine {

// Holds the process-wide settings record, fills in its defaults and prints it as UCI option lines.
// SetProcessorCounts has to run before SetOptionDefaults, which takes threadsInUse from the thread
// fields derived there. PrintOptionLines reads many of its defaults from the live record, so a
// value changed since start-up is announced as the new default, while the others are fixed in the
// text. Fields that SetOptionDefaults leaves alone, such as hashKB and uciElo, keep what they had.
EngineOptions Options;

const char *const kBookModeNames[4] = {"Wild", "Surprise", "Dynamic", "Tournament"};
const char *const kStyleNames[3] = {"Active", "Aggressive", "Solid"};

namespace {

// Callers pass a masked flag word; the conversion to bool turns any set bit into true, so a flag
// in bit 31 works like one in bit 0.
const char *OnOff(bool on)
{
    return on ? "true" : "false";
}

// An empty text as GUIs write it, so that the line ends with a word and not a blank.
const char *OrEmpty(const char *text)
{
    return text[0] ? text : "<empty>";
}

} // namespace

void SetProcessorCounts(int logical, int physical, bool multiThreaded)
{
    if (logical < 1)
        logical = 1;
    // An unknown physical count falls back to the logical one, before a single-threaded build cuts
    // that to 1.
    if (physical < 1)
        physical = logical;
    if (logical > kMaxThreads)
        logical = kMaxThreads;
    if (physical > kMaxThreads)
        physical = kMaxThreads;
    // Only the thread limit drops to 1 here; physicalCores still records the real cores.
    if (!multiThreaded)
        logical = 1;
    Options.threadsMax = uint8_t(logical);
    Options.physicalCores = uint8_t(physical);
    // The default is half the physical cores, but 2 below four cores and 1 when only one thread is
    // allowed. With 16 logical and 8 physical processors it is 4.
    if (Options.threadsMax < 2)
        Options.threadsDefault = 1;
    else if (Options.physicalCores < 4)
        Options.threadsDefault = 2;
    else
        Options.threadsDefault = uint8_t(Options.physicalCores / 2);
    // Needed when fewer logical than physical processors are given: 2 logical and 8 physical would
    // otherwise yield 4 threads with a maximum of 2.
    if (Options.threadsDefault > Options.threadsMax)
        Options.threadsDefault = Options.threadsMax;
    Options.threadsCreated = Options.threadsMax;
}

uint8_t DefaultThreadsInUse()
{
    // Before SetProcessorCounts has run these fields are zero, and the final test still returns 1.
    int n = Options.threadsDefault;
    if (n > Options.threadsCreated)
        n = Options.threadsCreated;
    if (n > kMaxThreads)
        n = kMaxThreads;
    return uint8_t(n < 1 ? 1 : n);
}

void SetOptionDefaults()
{
    // Only bits in the restored mask go back to their start values; the others, such as
    // kOptDetectFortress and kOptAnalyseMode, survive. kOptAvoidDraw is in the mask but not in the
    // start value, so it is switched off.
    Options.optionBits
        = (Options.optionBits & ~kOptionBitsRestored) | (kOptionBitsStart & kOptionBitsRestored);
    // The same restore for the search's own copy of the bits, except that the strength limit is
    // also cleared here, in step with strengthRate becoming 0.
    Options.searchBits = (Options.searchBits & ~kOptionBitsRestored & ~kOptLimitStrength)
        | (kOptionBitsStart & kOptionBitsRestored);
    Options.cpuIdlePercent = 0;
    Options.whiteDrawValue = 0;
    Options.strengthRate = 0;
    Options.threadsInUse = DefaultThreadsInUse();
    Options.nalimovProbeDepth = 6;
    Options.nalimovProbeLimit = 6;
    Options.syzygyEnabled = 1;
    Options.syzygy50MoveRule = 1;
    Options.syzygyProbeDepth = 2;
    Options.syzygyProbeLimit = 6;
    Options.playingStyle = 0;
    Options.bookMode = 3;
}

void PrintOptionLines(bool withThreadOptions)
{
    const EngineOptions &o = Options;
    if (withThreadOptions) {
        SayLine("option name Threads type spin min 1 max %d default %d", o.threadsMax, o.threadsDefault);
        SayLine("option name CPU Usage type spin min 1 max 100 default 100");
    }
    SayLine("option name OwnBook type check default %s", OnOff(o.bookBits & kBookUse));
    SayLine("option name Book Learning type check default %s", OnOff(o.optionBits & kOptBookLearning));
    // The mask keeps the index inside the four names whatever the record holds.
    SayLine("option name Book Mode type combo default %s var %s var %s var %s var %s\n",
        kBookModeNames[o.bookMode & 3], kBookModeNames[0], kBookModeNames[1], kBookModeNames[2],
        kBookModeNames[3]);
    // The current text is both the default and the sole choice, so the combo box serves as a
    // display.
    SayLine("option name Book Positions type combo default %s var %s", OrEmpty(o.bookPositionsText),
        OrEmpty(o.bookPositionsText));
    SayLine("option name Book Status type combo default %s var %s", o.bookStatusText, o.bookStatusText);
    SayLine(
        "option name Limit Book Knowledge type check default %s", OnOff(o.bookBits & kBookLimitKnowledge));
    SayLine("option name Swindle Opponent type check default %s", OnOff(o.optionBits & kOptSwindle));
    SayLine("option name Detect Fortress type check default %s", OnOff(o.optionBits & kOptDetectFortress));
    SayLine("option name Nalimov Tablebases type check default %s", OnOff(o.optionBits & kOptNalimov));
    SayLine("option name NalimovCache type spin min 1 max %d default %u", 2048, o.nalimovCacheMB);
    SayLine("option name NalimovPath type string default %s", OrEmpty(o.nalimovPath));
    SayLine("option name Nalimov Probe Depth type spin min 1 max 15 default %d", o.nalimovProbeDepth);
    SayLine("option name Nalimov Probe Limit type spin min 3 max 6 default 6");
    SayLine("option name Syzygy Tablebases type check default %s", OnOff(o.syzygyEnabled));
    SayLine("option name SyzygyPath type string default %s", OrEmpty(o.syzygyPath));
    SayLine("option name Syzygy Probe Depth type spin min 1 max 15 default %d", o.syzygyProbeDepth);
    SayLine("option name Syzygy Probe Limit type spin min 3 max 6 default 6");
    SayLine("option name Syzygy 50 Move Rule type check default %s", OnOff(o.syzygy50MoveRule));
    // The record counts in KB and UCI in MB, rounded down: 65536 is shown as 64. The cast matches
    // %llu on platforms where uint64_t is unsigned long.
    SayLine("option name Hash type spin min %u max %u default %llu", 16u, o.hashMaxMB,
        static_cast<unsigned long long>(o.hashKB / 1024));
    SayLine("option name Clear Hash type button");
    SayLine("option name Retain Hash type check default %s", OnOff(o.optionBits & kOptRetainHash));
    SayLine(
        "option name Position Learning type check default %s", OnOff(o.optionBits & kOptPositionLearning));
    SayLine("option name Combinations type check default %s", OnOff(o.optionBits & kOptCombinations));
    SayLine("option name Torvex Draw Value type spin min -200 max 200 default %d", o.torvexDrawValue);
    SayLine("option name White Draw Value type spin min -200 max 200 default %d", o.whiteDrawValue);
    SayLine("option name Use Null Move Pruning type check default %s", OnOff(o.optionBits & kOptNullMove));
    // There are three names, so a remainder and not a mask bounds the index; a value of 3 would
    // show as Active.
    SayLine("option name Playing Style type combo default %s var %s var %s var %s",
        kStyleNames[o.playingStyle % 3], kStyleNames[0], kStyleNames[1], kStyleNames[2]);
    SayLine("option name Avoid Draw type check default %s", OnOff(o.optionBits & kOptAvoidDraw));
    SayLine("option name AutoSave PGN type check default %s", OnOff(o.bookBits & kBookAutoSave));
    SayLine("option name UCI_Elo type spin min %d max %d default %d", int(o.uciEloMin), int(o.uciEloMax),
        int(o.uciElo));
    SayLine("option name UCI_LimitStrength type check default false");
    SayLine("option name UCI_AnalyseMode type check default false");
    SayLine("option name UCI_SearchMoves type check default true");
    SayLine("option name UCI_ShowCurrLine type check default false");
    SayLine("option name UCI_PauseEngine type check default false");
    SayLine("option name UCI_Chess960 type check default false");
    SayLine("option name MultiPV type spin min 1 max 127 default %d", o.multiPV);
    SayLine("option name Ponder type check default false");
}

} // namespace engine
