/*
 * Maps content paths to bytes for the asset code, either from a folder on disk or from a map held
 * in memory. CheckContentPath defines which paths are legal: the folder source applies it before
 * it reads and again to the names it lists, the memory source when a file is added. A file that
 * cannot be had comes back as an empty optional, so callers need no separate error channel. The
 * memory source takes its mutex around each use of the map, so files can be added while others are
 * read.
 */
#include "engine/assets/AssetsInternal.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace eng {

// Returns the reason a path is refused, or an empty string when it is legal, so callers test the
// result with empty().
std::string CheckContentPath(std::string_view path) {
    if (path.empty())
        return "a content path cannot be empty";
    if (path.size() > 400)
        return "a content path cannot be longer than 400 characters";
    for (char c : path) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as less than 0x20.
        // The cast lets non-ASCII names through.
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
    // The `<=` matters for a trailing slash: for "a/" the second round starts at 2, which equals
    // the size, and finds the empty part to refuse.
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

std::optional<SharedBytes> IFileSource::ReadShared(std::string_view path) const {
    std::optional<std::string> text = Read(path);
    if (!text)
        return std::nullopt;
    auto owner = std::make_shared<const std::string>(std::move(*text));
    // Taken after the move into `owner`: a short string may keep its characters inside the string
    // object, so a pointer into `text` would not follow them. The span is valid only while `owner`
    // lives.
    const auto* data = reinterpret_cast<const std::uint8_t*>(owner->data());
    return SharedBytes{owner, std::span<const std::uint8_t>(data, owner->size())};
}

std::optional<std::string> DirectoryFileSource::Read(std::string_view path) const {
    // the check is repeated here because a file source may be handed paths that did not pass the store
    if (!CheckContentPath(path).empty())
        return std::nullopt;
    // Joining with an absolute path would discard m_root; the check above has already refused a
    // leading '/' and any ':'.
    const std::filesystem::path full = m_root / std::filesystem::path(std::string(path));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec))
        return std::nullopt;
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // sized once from the file's length: a stream copy grows by doubling and keeps up to twice the
    // bytes for as long as the caller keeps the text (a font keeps its file for the whole run)
    const std::streamoff size = in.tellg();
    in.seekg(0);
    std::string bytes;
    // An empty file skips this block and yields an empty string, not nullopt. A failed tellg gives
    // -1 and skips it too.
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        // If the file shrank after its length was taken, the string is cut to what was really
        // read. The short read also sets the fail state, so the tail step below is skipped.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    // a file that grew since its length was taken is read to its end, as a plain copy would
    if (in && in.peek() != std::char_traits<char>::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        bytes += std::move(rest).str();
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool DirectoryFileSource::Exists(std::string_view path) const {
    if (!CheckContentPath(path).empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(m_root / std::filesystem::path(std::string(path)), ec);
}

// Paths are relative to m_root, not to `dir`, so each can be passed straight to Read:
// List("levels") gives "levels/a.json".
std::vector<std::string> DirectoryFileSource::List(std::string_view dir) const {
    std::vector<std::string> out;
    if (!dir.empty() && !CheckContentPath(dir).empty())
        return out;
    const std::filesystem::path base =
        dir.empty() ? m_root : m_root / std::filesystem::path(std::string(dir));
    std::error_code ec;
    if (!std::filesystem::is_directory(base, ec))
        return out;
    // An error while walking ends the loop, and the names gathered up to then are still returned.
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

// Adding a path that is already there replaces its bytes.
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

// The copy is made under the lock, so a later Add or Remove does not affect the caller's text.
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
    // The added slash keeps sibling names apart: "a" lists "a/x" but not "ab/x". An empty prefix
    // matches every path.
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

bool IsA(const TypeInfo& type, std::string_view name) {
    for (const TypeInfo* t = &type; t; t = t->Base())
        if (t->Name() == name)
            return true;
    return false;
}

} // namespace assets_detail
} // namespace eng
