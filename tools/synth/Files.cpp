// Recipe files in, WAVE files out, for the command line and the build.

#include "tools/synth/Synth.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace synth {

namespace {

FileResult WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Renamed into place so that a build interrupted mid-write never finds a short file looking up to date.
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return {temp.string() + ": cannot create the file"};
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return {temp.string() + ": writing the file failed"};
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return {path.string() + ": cannot move the rendered file into place: " + ec.message()};
    }
    return {};
}

} // namespace

FileResult RenderFile(const std::filesystem::path& recipe, const std::filesystem::path& wav,
                      const RenderOptions& options) {
    RecipeResult parsed = LoadRecipe(recipe);
    if (!parsed)
        return {parsed.Message()};
    const RenderedClip clip = Render(*parsed.m_recipe, options);
    return WriteBytes(wav, eng::WriteWav(clip.m_pcm));
}

RecipeList ListRecipes(const std::filesystem::path& dir) {
    RecipeList list;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) {
        list.m_error = dir.string() + ": cannot list the folder: " + ec.message();
        return list;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::filesystem::directory_entry& entry = *it;
        std::error_code typeError;
        if (entry.path().extension() == ".json" && entry.is_regular_file(typeError))
            list.m_files.push_back(entry.path());
    }
    if (ec) {
        list.m_error = dir.string() + ": listing the folder failed: " + ec.message();
        list.m_files.clear();
        return list;
    }
    std::sort(list.m_files.begin(), list.m_files.end());
    return list;
}

BatchResult RenderDirectory(const std::filesystem::path& recipeDir, const std::filesystem::path& outDir,
                            const RenderOptions& options) {
    BatchResult batch;
    RecipeList recipes = ListRecipes(recipeDir);
    if (!recipes) {
        batch.m_errors.push_back(recipes.m_error);
        return batch;
    }
    if (recipes.m_files.empty()) {
        batch.m_errors.push_back(recipeDir.string() + ": no recipes (*.json) in the folder");
        return batch;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        batch.m_errors.push_back(outDir.string() + ": cannot create the folder: " + ec.message());
        return batch;
    }
    for (const std::filesystem::path& recipe : recipes.m_files) {
        // The clip is named after its recipe, whose name comes from a folder listing: no separators.
        std::filesystem::path wav = outDir / recipe.stem();
        wav += ".wav";
        FileResult written = RenderFile(recipe, wav, options);
        if (written)
            batch.m_written.push_back(wav);
        else
            batch.m_errors.push_back(written.m_error);
    }
    return batch;
}

} // namespace synth
