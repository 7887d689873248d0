#include "engine/assets/AssetsInternal.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace eng {

std::string CheckContentPath(std::string_view path) {
    if (path.empty())
        return "a content path cannot be empty";
    if (path.size() > 400)
        return "a content path cannot be longer than 400 characters";
    for (char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            return "a content path uses '/' and no backslashes";
        if (c == ':')
            return "a content path cannot contain ':'";
        if (u < 0x20 || u == 0x7f)
            return "a content path cannot contain control characters";
    }
    if (path.front() == '/')
        return "a content path is relative and cannot start with '/'";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view part =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty())
            return "a content path cannot have empty parts";
        if (part == "..")
            return "a content path cannot contain \"..\"";
        if (part == ".")
            return "a content path cannot contain \".\" parts";
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return {};
}

// ---- folder on disk ----------------------------------------------------------------------------------

DirectoryFileSource::DirectoryFileSource(std::filesystem::path root) : m_root(std::move(root)) {}

std::optional<std::string> DirectoryFileSource::Read(std::string_view path) const {
    // the check is repeated here because a file source may be handed paths that did not pass the store
    if (!CheckContentPath(path).empty())
        return std::nullopt;
    const std::filesystem::path full = m_root / std::filesystem::path(std::string(path));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec))
        return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(out).str();
}

bool DirectoryFileSource::Exists(std::string_view path) const {
    if (!CheckContentPath(path).empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(m_root / std::filesystem::path(std::string(path)), ec);
}

std::vector<std::string> DirectoryFileSource::List(std::string_view dir) const {
    std::vector<std::string> out;
    if (!dir.empty() && !CheckContentPath(dir).empty())
        return out;
    const std::filesystem::path base =
        dir.empty() ? m_root : m_root / std::filesystem::path(std::string(dir));
    std::error_code ec;
    if (!std::filesystem::is_directory(base, ec))
        return out;
    auto it = std::filesystem::recursive_directory_iterator(
        base, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc))
            continue;
        std::string relative = it->path().lexically_relative(m_root).generic_string();
        // names that data could not address (odd characters) are not content
        if (!typeEc && CheckContentPath(relative).empty())
            out.push_back(std::move(relative));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string DirectoryFileSource::Describe(std::string_view path) const {
    if (path.empty())
        return m_root.generic_string();
    return (m_root / std::filesystem::path(std::string(path))).generic_string();
}

// ---- files in memory ---------------------------------------------------------------------------------

MemoryFileSource::MemoryFileSource(std::string label) : m_label(std::move(label)) {}

bool MemoryFileSource::Add(std::string_view path, std::string bytes) {
    if (!CheckContentPath(path).empty())
        return false;
    std::lock_guard lock(m_mutex);
    m_files[std::string(path)] = std::move(bytes);
    return true;
}

bool MemoryFileSource::Remove(std::string_view path) {
    std::lock_guard lock(m_mutex);
    auto it = m_files.find(path);
    if (it == m_files.end())
        return false;
    m_files.erase(it);
    return true;
}

std::optional<std::string> MemoryFileSource::Read(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_files.find(path);
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

bool MemoryFileSource::Exists(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    return m_files.find(path) != m_files.end();
}

std::vector<std::string> MemoryFileSource::List(std::string_view dir) const {
    std::vector<std::string> out;
    const std::string prefix = dir.empty() ? std::string() : std::string(dir) + "/";
    std::lock_guard lock(m_mutex);
    for (auto& [path, bytes] : m_files)
        if (path.compare(0, prefix.size(), prefix) == 0)
            out.push_back(path);
    return out; // the map keeps them sorted
}

std::string MemoryFileSource::Describe(std::string_view path) const {
    return path.empty() ? m_label : m_label + "/" + std::string(path);
}

// ---- helpers -----------------------------------------------------------------------------------------

namespace assets_detail {

namespace {
std::pair<std::size_t, std::size_t> LineColumn(const std::string& text, std::size_t index) {
    index = std::min(index, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

/// The library quotes the bytes it stopped at; garbage must not reach the log as raw bytes.
std::string Printable(std::string text) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f)
            c = '?';
    }
    return text;
}

std::string At(const std::string& file, const std::string& text, std::size_t index) {
    auto [line, column] = LineColumn(text, index);
    return file + ": line " + std::to_string(line) + ", column " + std::to_string(column);
}
} // namespace

std::string PointerSegment(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

ParsedJson ParseJsonText(const std::string& text, const std::string& file) {
    ParsedJson result;
    // nesting is measured before parsing: later passes recurse over the document
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                result.m_errors.push_back(At(file, text, i) + ": invalid JSON (nested deeper than " +
                                          std::to_string(kMaxJsonDepth) + " levels)");
                return result;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // nlohmann keeps the last of repeated keys without a word; a level that sets a value twice is an error
    struct Frame {
        bool m_array = false;
        std::size_t m_index = 0;
        std::string m_key;
        std::set<std::string> m_keys;
    };
    std::vector<Frame> frames;
    auto elementDone = [&frames] {
        if (!frames.empty() && frames.back().m_array)
            ++frames.back().m_index;
    };
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            frames.emplace_back().m_array = false;
            break;
        case Json::parse_event_t::array_start:
            frames.emplace_back().m_array = true;
            break;
        case Json::parse_event_t::key:
            if (!frames.empty()) {
                Frame& frame = frames.back();
                frame.m_key = parsed.get<std::string>();
                if (!frame.m_keys.insert(frame.m_key).second && result.m_errors.size() < kMaxErrorsPerFile) {
                    std::string path;
                    for (const Frame& f : frames) {
                        path += '/';
                        path += f.m_array ? std::to_string(f.m_index) : PointerSegment(f.m_key);
                    }
                    result.m_errors.push_back(file + ": " + path + ": the key is repeated in its object");
                }
            }
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!frames.empty())
                frames.pop_back();
            elementDone();
            break;
        case Json::parse_event_t::value:
            elementDone();
            break;
        }
        return true;
    };
    try {
        result.m_json = Json::parse(text, callback);
        result.m_parsed = true;
    } catch (const Json::parse_error& e) {
        // the library's message repeats the position; keep only its reason
        std::string reason = e.what();
        if (auto column = reason.find("column "); column != std::string::npos) {
            if (auto colon = reason.find(": ", column); colon != std::string::npos)
                reason = reason.substr(colon + 2);
        } else if (auto bracket = reason.find("] "); bracket != std::string::npos) {
            reason = reason.substr(bracket + 2);
        }
        result.m_errors = {At(file, text, e.byte == 0 ? 0 : e.byte - 1) + ": invalid JSON (" +
                           Printable(reason) + ")"};
    } catch (const std::exception& e) {
        std::string reason = e.what();
        if (auto bracket = reason.find("] "); bracket != std::string::npos)
            reason = reason.substr(bracket + 2);
        result.m_errors = {file + ": invalid JSON (" + Printable(reason) + ")"};
    }
    return result;
}

std::string Quote(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& line : lines) {
        if (!out.empty())
            out += '\n';
        out += line;
    }
    return out;
}

bool IsA(const TypeInfo& type, std::string_view name) {
    for (const TypeInfo* t = &type; t; t = t->Base())
        if (t->Name() == name)
            return true;
    return false;
}

} // namespace assets_detail
} // namespace eng
