// What a game or a match is doing, for the tab's status glyph.
#pragma once

enum class PlayStatus { Stopped, Running, Paused };
