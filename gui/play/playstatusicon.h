// The tab's status glyph of a game or a match.
#pragma once

#include <fontawesome.h>
#include <playstatus.h>

inline FontAwesomeIcon playStatusIcon(PlayStatus status)
{
    switch (status) {
    case PlayStatus::Running:
        return IconPlay;
    case PlayStatus::Paused:
        return IconPause;
    case PlayStatus::Stopped:
        break;
    }
    return NoIcon;
}
