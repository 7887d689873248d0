#pragma once
// Several file sources seen as one: the first layer that has a file wins. Development builds read the
// authored content folder over the folder of files generated at build time (sounds, the font).

#include "engine/assets/Assets.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace eng {

class LayeredFileSource final : public IFileSource {
public:
    explicit LayeredFileSource(std::vector<std::shared_ptr<const IFileSource>> layers)
        : m_layers(std::move(layers)) {}

    std::optional<std::string> Read(std::string_view path) const override {
        for (auto& layer : m_layers)
            if (layer->Exists(path))
                return layer->Read(path);
        return std::nullopt;
    }
    std::optional<SharedBytes> ReadShared(std::string_view path) const override {
        for (auto& layer : m_layers)
            if (layer->Exists(path))
                return layer->ReadShared(path);
        return std::nullopt;
    }
    bool Exists(std::string_view path) const override {
        return std::any_of(m_layers.begin(), m_layers.end(), [&](auto& l) { return l->Exists(path); });
    }
    std::vector<std::string> List(std::string_view dir) const override {
        std::set<std::string> all;
        for (auto& layer : m_layers)
            for (auto& p : layer->List(dir))
                all.insert(p);
        return {all.begin(), all.end()};
    }
    std::string Describe(std::string_view path) const override {
        for (auto& layer : m_layers)
            if (layer->Exists(path))
                return layer->Describe(path);
        return m_layers.empty() ? std::string(path) : m_layers.front()->Describe(path);
    }

private:
    std::vector<std::shared_ptr<const IFileSource>> m_layers;
};

} // namespace eng
