/*
 * Turns script text into pointer commands, and a polyline with a speed into one pointer position
 * per frame. ParsePointerScript reads a verb and its numbers from each line and returns commands
 * only when no line had an error. TracePoints does the sampling when a trace is played. Both pass
 * the trace through CheckTrace, the parser at the script's frame length and TracePoints at the
 * caller's step, so the bound on frames holds before any point is made.
 */
#include "tools/levelplay/PointerScript.hpp"

#include <charconv>
#include <cmath>
#include <sstream>

namespace loo::tools {

namespace {

// the same bound as level coordinates, so that nothing a script says overflows a float on the way
constexpr double kMaxMagnitude = 1e30;

// Each word must be a number to its last character: 12px stops early and 1e400 is out of range, so
// both fail. from_chars also reads inf and nan, hence the finite test. After a failure, out keeps
// the numbers read before it.
bool ReadNumbers(std::istringstream& in, std::vector<float>& out) {
    std::string word;
    while (in >> word) {
        double v = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(v) ||
            std::fabs(v) > kMaxMagnitude)
            return false;
        out.push_back(static_cast<float>(v));
    }
    return true;
}

// Stream formatting keeps six significant digits, so a float 0.1 widened to double prints as 0.1.
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

/// The length of each segment, once a trace is known to end within kMaxPlayFrames.
eng::Result<std::vector<double>> CheckTrace(const std::vector<eng::Vector2>& polyline, float speed,
                                            float step) {
    // in doubles: two points near the float limit are further apart than a float can say
    const double stride = double{speed} * step;
    // Negated so that a NaN stride is refused along with zero and negative ones, before the total
    // is divided by it.
    if (!(stride > 0) || !std::isfinite(stride))
        return eng::Fail("a trace at " + Number(speed) + " units a second with frames of " + Number(step) +
                         " s moves " + Number(stride) + " units a frame, so it never gets anywhere");
    std::vector<double> lengths;
    double total = 0;
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const eng::Vector2 a = polyline[i - 1], b = polyline[i];
        const double length = std::hypot(double{b.x} - a.x, double{b.y} - a.y);
        if (!std::isfinite(length))
            return eng::Fail("segment " + std::to_string(i) + " of the trace has no finite length");
        lengths.push_back(length);
        total += length;
    }
    // counted before any point is made, so that a long line is refused instead of filling the memory
    const double frames = total / stride;
    // At 12 units a second and 0.05 s a frame the stride is 0.6, so 30 units take 50 frames. The
    // negated test also refuses a NaN.
    if (!(frames <= kMaxPlayFrames))
        return eng::Fail("a trace of " + Number(total) + " units at " + Number(speed) +
                         " units a second takes " + Number(frames) + " frames, more than the " +
                         std::to_string(kMaxPlayFrames) + " traced at most");
    return lengths;
}

} // namespace

eng::Result<std::vector<PointerCommand>> ParsePointerScript(const std::string& text,
                                                            const std::string& sourceName) {
    std::vector<PointerCommand> commands;
    std::vector<std::string> errors;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Cut before the verb is read, so a line with only a remark is skipped like an empty one,
        // yet still counts in the line numbers of messages.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string verb;
        if (!(in >> verb))
            continue;
        auto fail = [&](const std::string& why) {
            errors.push_back(sourceName + ":" + std::to_string(number) + ": " + why);
        };
        std::vector<float> args;
        if (!ReadNumbers(in, args)) {
            fail("\"" + verb + "\" takes numbers only, each from -1e30 to 1e30");
            continue;
        }
        PointerCommand c;
        c.m_line = number;
        auto wholeCount = [&](PointerCommand::Kind kind, const char* what) {
            // The size is tested first because args may be empty. The upper bound also protects
            // the cast to int below, which is undefined for a value that does not fit. 2.5 fails
            // because its floor is 2.
            if (args.size() != 1 || args[0] < 0 || std::floor(args[0]) != args[0] ||
                args[0] > kMaxPlayFrames) {
                fail(std::string("\"") + verb + "\" takes one whole number of " + what + " from 0 to " +
                     std::to_string(kMaxPlayFrames));
                return false;
            }
            c.m_kind = kind;
            c.m_frames = static_cast<int>(args[0]);
            return true;
        };
        auto seconds = [&](PointerCommand::Kind kind) {
            if (args.size() != 1 || args[0] < 0 || args[0] > kMaxPlaySeconds) {
                fail("\"" + verb + "\" takes one number of seconds from 0 to " + Number(kMaxPlaySeconds));
                return false;
            }
            c.m_kind = kind;
            c.m_seconds = args[0];
            return true;
        };
        auto point = [&](PointerCommand::Kind kind) {
            if (args.size() != 2) {
                fail("\"" + verb + "\" takes a point: X Y");
                return false;
            }
            c.m_kind = kind;
            // Exactly one point, which the player relies on when it reads m_points[0].
            c.m_points = {{args[0], args[1]}};
            return true;
        };
        bool ok = false;
        if (verb == "wait")
            ok = wholeCount(PointerCommand::Kind::Wait, "frames");
        else if (verb == "at")
            ok = wholeCount(PointerCommand::Kind::At, "frames");
        else if (verb == "seconds")
            ok = seconds(PointerCommand::Kind::Seconds);
        else if (verb == "run")
            ok = seconds(PointerCommand::Kind::Run);
        else if (verb == "down")
            ok = point(PointerCommand::Kind::Down);
        else if (verb == "move")
            ok = point(PointerCommand::Kind::Move);
        else if (verb == "up")
            ok = point(PointerCommand::Kind::Up);
        else if (verb == "trace") {
            // A speed plus coordinate pairs makes an odd count: 12 0 0 3 4 is speed 12 from (0, 0)
            // to (3, 4), while a sixth number would be half a point.
            if (args.size() < 5 || args.size() % 2 != 1 || !(args[0] >= kMinTraceSpeed) ||
                args[0] > kMaxTraceSpeed) {
                fail("\"trace\" takes a speed from " + Number(kMinTraceSpeed) + " to " +
                     Number(kMaxTraceSpeed) + " and at least two points: SPEED X1 Y1 X2 Y2 ...");
            } else {
                c.m_kind = PointerCommand::Kind::Trace;
                c.m_speed = args[0];
                for (std::size_t i = 1; i + 1 < args.size(); i += 2)
                    c.m_points.push_back({args[i], args[i + 1]});
                // the frames of the trace are known now: a line too long for its speed is refused here
                if (auto traced = CheckTrace(c.m_points, c.m_speed, kScriptFrameSeconds); !traced)
                    fail("\"trace\": " + traced.ErrorText());
                else
                    ok = true;
            }
        } else {
            fail("unknown command \"" + verb + "\"");
        }
        if (ok)
            commands.push_back(std::move(c));
    }
    // One bad line withholds the whole script, but only after the last line was read, so all bad
    // lines are reported together.
    if (!errors.empty())
        return eng::Fail(std::move(errors));
    return commands;
}

// Samples at equal distances along the line and carries what is left at a corner into the next
// segment. A stride of 0.75 along (0, 0), (1, 0), (1, 1) gives (0, 0), (0.75, 0), (1, 0.5), (1,
// 1): the corner itself is not visited.
eng::Result<std::vector<eng::Vector2>> TracePoints(const std::vector<eng::Vector2>& polyline, float speed,
                                                   float step) {
    std::vector<eng::Vector2> out;
    if (polyline.empty())
        return out;
    auto checked = CheckTrace(polyline, speed, step);
    if (!checked)
        return checked.AsFailure();
    const std::vector<double>& lengths = *checked;
    const double stride = double{speed} * step;
    double frames = 0;
    for (double length : lengths)
        frames += length / stride;
    // The fraction is cut off, and two places are added for the first point and the end: 2 units
    // at a stride of 0.75 give 2 + 2 = 4.
    out.reserve(static_cast<std::size_t>(frames) + 2);
    out.push_back(polyline.front());
    double next = stride; // arc distance of the next point, from the start of the current segment
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const eng::Vector2 a = polyline[i - 1], b = polyline[i];
        const double length = lengths[i - 1];
        // Strictly less, so a point that falls on the segment's end is left to the next segment at
        // distance 0, or to the closing test below. A segment of length 0 is passed without
        // dividing by it.
        while (next < length) {
            out.push_back(eng::Vector2::Lerp(a, b, static_cast<float>(next / length)));
            next += stride;
        }
        next -= length;
    }
    // Ends the trace on the last point even when the length is no multiple of the stride; the
    // comparison keeps a line of one point from giving it twice.
    if (!(out.back() == polyline.back()))
        out.push_back(polyline.back());
    return out;
}

} // namespace loo::tools
