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
//
// Limits, each refused with its line and the limit: numbers lie within ±1e30 (the range of level
// coordinates); "wait" and "at" take at most kMaxPlayFrames frames, "seconds" and "run" at most
// kMaxPlaySeconds; a trace's speed lies from kMinTraceSpeed to kMaxTraceSpeed and the trace takes at most
// kMaxPlayFrames frames. A level ends within seconds, so far longer asks only ever come from mistakes,
// and each would otherwise run for hours.

#include "engine/core/Math.hpp"
#include "engine/core/Result.hpp"

#include <string>
#include <vector>

namespace loo::tools {

/// The frame every script is written for.
inline constexpr float kScriptFrameSeconds = 1.0f / 60.0f;
/// The longest stretch of game time a script, a trace or a tool option may ask for: ten minutes.
inline constexpr float kMaxPlaySeconds = 600.0f;
/// The same in frames of kScriptFrameSeconds.
inline constexpr int kMaxPlayFrames = 36000;
/// Trace speeds, in world units a second (a board is some 20 units across).
inline constexpr float kMinTraceSpeed = 0.1f;
inline constexpr float kMaxTraceSpeed = 1000.0f;

struct PointerCommand {
    enum class Kind { Wait, Seconds, At, Down, Move, Up, Trace, Run };
    Kind m_kind = Kind::Wait;
    int m_frames = 0;
    float m_seconds = 0;
    float m_speed = 0;
    std::vector<eng::Vector2> m_points;
    int m_line = 0;
};

/// Parses a script: its commands, or every error found, each naming the source and the line
/// ("bug.txt:3: ...").
eng::Result<std::vector<PointerCommand>> ParsePointerScript(const std::string& text,
                                                            const std::string& sourceName);

/// The pointer positions, one a frame, of tracing a polyline at `speed` units per second with frames of
/// `step` seconds: the first point, then points along the segments, then exactly the last point. Fails,
/// with the numbers, when a frame would not move forward (a speed or step of zero, negative or too small)
/// or when the trace would take more than kMaxPlayFrames frames (a segment too long for the speed).
eng::Result<std::vector<eng::Vector2>> TracePoints(const std::vector<eng::Vector2>& polyline, float speed,
                                                   float step);

} // namespace loo::tools
