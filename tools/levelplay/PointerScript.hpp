#pragma once
// Scripted pointer input for headless runs of a level: how bugs get reported and replayed.
//
// One command a line; '#' starts a comment; blank lines are ignored. Points are world coordinates.
//
//   wait N                    let N frames pass
//   seconds S                 let S seconds of game time pass
//   at F                      wait until frame F (frames count from 1, the level's first frame)
//   down X Y                  the pointer goes down at (X, Y); it takes one frame
//   move X Y                  the held pointer moves to (X, Y); one frame
//   up X Y                    the pointer goes up at (X, Y); one frame
//   trace SPEED X1 Y1 X2 Y2 ...
//                             down at the first point, then along the straight segments through every
//                             point at SPEED world units per second (one move per frame), up at the last
//   run S                     after the script: keep running until the level ends or S more seconds
//
// A script that does not end with "run" runs until the level ends or 30 seconds have passed.

#include "engine/core/Math.hpp"

#include <string>
#include <vector>

namespace loo::tools {

struct PointerCommand {
    enum class Kind { Wait, Seconds, At, Down, Move, Up, Trace, Run };
    Kind m_kind = Kind::Wait;
    int m_frames = 0;
    float m_seconds = 0;
    float m_speed = 0;
    std::vector<eng::Vector2> m_points;
    int m_line = 0;
};

struct [[nodiscard]] PointerScriptResult {
    std::vector<PointerCommand> m_commands;
    std::vector<std::string> m_errors;
    bool Ok() const { return m_errors.empty(); }
};

/// Parses a script; every error names the source and the line ("bug.txt:3: ...").
PointerScriptResult ParsePointerScript(const std::string& text, const std::string& sourceName);

/// The pointer positions, one a frame, of tracing a polyline at `speed` units per second with frames of
/// `step` seconds: the first point, then points along the segments, then exactly the last point.
std::vector<eng::Vector2> TracePoints(const std::vector<eng::Vector2>& polyline, float speed, float step);

} // namespace loo::tools
