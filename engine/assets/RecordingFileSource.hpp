#pragma once
// A file source that remembers every file read through it, and can be sealed: from then on it serves only
// those files. The packer uses the record to learn what a scene needs; the game seals the plain content
// once its loading scene is built, so that everything after it (levels, clips, screens) can only come from
// the bundle mounted on top, and a file left beside the executable never stands in for the bundle's.
// Reading and sealing may overlap (the main scene is prepared on a worker thread).

#include "engine/assets/Assets.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace eng {

class RecordingFileSource final : public IFileSource {
public:
    explicit RecordingFileSource(std::shared_ptr<const IFileSource> inner) : m_inner(std::move(inner)) {}

    std::optional<std::string> Read(std::string_view path) const override {
        if (m_sealed.load(std::memory_order_acquire) && !WasRead(path))
            return std::nullopt;
        std::optional<std::string> bytes = m_inner->Read(path);
        if (bytes)
            Record(path);
        return bytes;
    }
    std::optional<SharedBytes> ReadShared(std::string_view path) const override {
        if (m_sealed.load(std::memory_order_acquire) && !WasRead(path))
            return std::nullopt;
        std::optional<SharedBytes> bytes = m_inner->ReadShared(path);
        if (bytes)
            Record(path);
        return bytes;
    }
    bool Exists(std::string_view path) const override {
        if (m_sealed.load(std::memory_order_acquire))
            return WasRead(path) && m_inner->Exists(path);
        return m_inner->Exists(path);
    }
    std::vector<std::string> List(std::string_view dir) const override {
        std::vector<std::string> all = m_inner->List(dir);
        if (m_sealed.load(std::memory_order_acquire))
            std::erase_if(all, [&](const std::string& p) { return !WasRead(p); });
        return all;
    }
    std::string Describe(std::string_view path) const override { return m_inner->Describe(path); }

    /// From now on only the files read so far exist.
    void Seal() { m_sealed.store(true, std::memory_order_release); }
    bool Sealed() const { return m_sealed.load(std::memory_order_acquire); }
    /// Every file read so far, sorted.
    std::set<std::string> TakeRead() const {
        std::lock_guard lock(m_mutex);
        return {m_read.begin(), m_read.end()};
    }

private:
    void Record(std::string_view path) const {
        if (m_sealed.load(std::memory_order_acquire))
            return;
        std::lock_guard lock(m_mutex);
        m_read.emplace(path);
    }
    bool WasRead(std::string_view path) const {
        std::lock_guard lock(m_mutex);
        return m_read.find(path) != m_read.end();
    }

    std::shared_ptr<const IFileSource> m_inner;
    std::atomic<bool> m_sealed{false};
    mutable std::mutex m_mutex;
    mutable std::set<std::string, std::less<>> m_read;
};

} // namespace eng
