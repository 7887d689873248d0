// Recipe files in, WAVE files out, for the command line and the build.

#include "tools/synth/Synth.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace synth {

namespace {

// Writes beside the target, so the rename stays within one folder and need not copy between file
// systems. On a failed write or rename the temporary file is removed and the old target is left as
// it was.
eng::Status WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Renamed into place so that a build interrupted mid-write never finds a short file looking up to date.
    std::filesystem::path temp = path;
    // Added to the whole name, not swapped for the extension: jump.wav is written as jump.wav.tmp.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return eng::Fail(temp.string() + ": cannot create the file");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed by hand because the last buffered bytes may fail only now, and the destructor
        // would hide that.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return eng::Fail(temp.string() + ": writing the file failed");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // Removal gets its own error code so that ec still holds the rename's error for the
        // message.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return eng::Fail(path.string() + ": cannot move the rendered file into place: " + ec.message());
    }
    return eng::Success();
}

} // namespace

// Nothing is written until the recipe has parsed and rendered, so a faulty recipe leaves an
// existing clip untouched.
eng::Status RenderFile(const std::filesystem::path& recipe, const std::filesystem::path& wav,
                       const RenderOptions& options) {
    eng::Result<Recipe> parsed = LoadRecipe(recipe);
    if (!parsed)
        return eng::Fail(parsed.ErrorText());
    const RenderedClip clip = Render(*parsed, options);
    return WriteBytes(wav, eng::WriteWav(clip.m_pcm));
}

eng::Result<std::vector<std::filesystem::path>> ListRecipes(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return eng::Fail(dir.string() + ": cannot list the folder: " + ec.message());
    // Stepping reports through ec instead of throwing. An error also turns the iterator into the
    // end iterator, which ends the loop as if the listing were complete, so ec is tested again
    // afterwards.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::filesystem::directory_entry& entry = *it;
        // Kept apart from ec: an entry whose type cannot be read is skipped and does not end the
        // listing.
        std::error_code typeError;
        if (entry.path().extension() == ".json" && entry.is_regular_file(typeError))
            files.push_back(entry.path());
    }
    if (ec)
        return eng::Fail(dir.string() + ": listing the folder failed: " + ec.message());
    // A folder is listed in no set order; sorting gives the same order of rendering and of errors
    // on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// One bad recipe does not stop the others. If any failed, the result is the list of errors, though
// the clips that did render stay in the output folder.
eng::Result<std::vector<std::filesystem::path>> RenderDirectory(const std::filesystem::path& recipeDir,
                                                                const std::filesystem::path& outDir,
                                                                const RenderOptions& options) {
    eng::Result<std::vector<std::filesystem::path>> recipes = ListRecipes(recipeDir);
    if (!recipes)
        return recipes.AsFailure();
    if (recipes->empty())
        return eng::Fail(recipeDir.string() + ": no recipes (*.json) in the folder");
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec)
        return eng::Fail(outDir.string() + ": cannot create the folder: " + ec.message());
    std::vector<std::filesystem::path> written;
    std::vector<std::string> errors;
    for (const std::filesystem::path& recipe : *recipes) {
        // The clip is named after its recipe, whose name comes from a folder listing: no separators.
        std::filesystem::path wav = outDir / recipe.stem();
        // Appended because a stem may hold a dot itself: a.b.json has to become a.b.wav, not
        // a.wav.
        wav += ".wav";
        if (eng::Status rendered = RenderFile(recipe, wav, options); rendered)
            written.push_back(wav);
        else
            errors.push_back(rendered.ErrorText());
    }
    if (!errors.empty())
        return eng::Fail(std::move(errors));
    return written;
}

} // namespace synth
