#include "tools/levelplay/PointerScript.hpp"

#include <cmath>
#include <sstream>

namespace loo::tools {

namespace {

bool ReadNumbers(std::istringstream& in, std::vector<float>& out) {
    std::string word;
    while (in >> word) {
        std::size_t used = 0;
        try {
            float v = std::stof(word, &used);
            if (used != word.size() || !std::isfinite(v))
                return false;
            out.push_back(v);
        } catch (...) {
            return false;
        }
    }
    return true;
}

} // namespace

PointerScriptResult ParsePointerScript(const std::string& text, const std::string& sourceName) {
    PointerScriptResult result;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string verb;
        if (!(in >> verb))
            continue;
        auto fail = [&](const std::string& why) {
            result.m_errors.push_back(sourceName + ":" + std::to_string(number) + ": " + why);
        };
        std::vector<float> args;
        if (!ReadNumbers(in, args)) {
            fail("\"" + verb + "\" takes numbers only");
            continue;
        }
        PointerCommand c;
        c.m_line = number;
        auto wholeCount = [&](PointerCommand::Kind kind, const char* what) {
            // above the int range the conversion below would be undefined
            if (args.size() != 1 || args[0] < 0 || std::floor(args[0]) != args[0] ||
                args[0] >= 2147483648.0f) {
                fail(std::string("\"") + verb + "\" takes one whole number of " + what + " below 2^31");
                return false;
            }
            c.m_kind = kind;
            c.m_frames = static_cast<int>(args[0]);
            return true;
        };
        auto seconds = [&](PointerCommand::Kind kind) {
            if (args.size() != 1 || args[0] < 0) {
                fail("\"" + verb + "\" takes one number of seconds, 0 or more");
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
            if (args.size() < 5 || args.size() % 2 != 1 || args[0] <= 0) {
                fail("\"trace\" takes a speed above 0 and at least two points: SPEED X1 Y1 X2 Y2 ...");
            } else {
                c.m_kind = PointerCommand::Kind::Trace;
                c.m_speed = args[0];
                for (std::size_t i = 1; i + 1 < args.size(); i += 2)
                    c.m_points.push_back({args[i], args[i + 1]});
                ok = true;
            }
        } else {
            fail("unknown command \"" + verb + "\"");
        }
        if (ok)
            result.m_commands.push_back(std::move(c));
    }
    return result;
}

std::vector<eng::Vector2> TracePoints(const std::vector<eng::Vector2>& polyline, float speed, float step) {
    std::vector<eng::Vector2> out;
    if (polyline.empty())
        return out;
    out.push_back(polyline.front());
    const float stride = speed * step;
    float next = stride; // arc distance of the next point, from the start of the current segment
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const eng::Vector2 a = polyline[i - 1], b = polyline[i];
        const float length = eng::Vector2::Distance(a, b);
        while (next < length) {
            out.push_back(eng::Vector2::Lerp(a, b, next / length));
            next += stride;
        }
        next -= length;
    }
    if (!(out.back() == polyline.back()))
        out.push_back(polyline.back());
    return out;
}

} // namespace loo::tools
