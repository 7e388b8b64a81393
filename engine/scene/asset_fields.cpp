/*
 * Checks the files that scene fields name and reads the JSON data files. CheckContentFile answers
 * with a reason, or an empty string when the path is good. ReadDataFile checks the document's
 * declared type, then hands the remaining fields to the caller's `fill` with a DataContext, which
 * reports each error under the data file's own path and counts it. That count decides the result.
 */
#include "engine/scene/asset_fields.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/scene/scene_file.h"

namespace engine {

std::string detail::CheckContentFile(Assets& assets, const std::string& path, std::string_view what,
                                     std::span<const std::string_view> extensions) {
    std::string whyNot;
    auto file = assets.Resolve(path, whyNot);
    if (!file) return whyNot;
    // Lower-cased before the comparison, so Coin.PNG matches .png.
    std::string ext = file->extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) {
        std::string list;
        for (std::string_view e : extensions) list += (list.empty() ? "" : ", ") + std::string(e);
        return "'" + path + "' is not a " + std::string(what) + " file (" + list + ")";
    }
    // With an error code a failed lookup gives false instead of throwing, so a directory, a
    // missing file and an unreadable path end in the same message.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec))
        return std::string(what) + " not found: " + path;
    return {};
}

namespace {

// Fields of a data file: no scene around it, so references are refused.
class DataContext final : public LoadContext {
public:
    // Keeps references only, so the path and the problem list must outlive it; ReadDataFile holds
    // it as a local.
    DataContext(Assets& assets, const std::string& file, Problems& problems)
        : _assets(assets), _file(file), _problems(problems) {}
    void Error(std::string reason) override {
        _problems.push_back({_file, PointerSuffix(), std::move(reason)});
        ++errors;
    }
    void DeferObject(std::string, std::function<void(SceneObject&)>) override {
        Error("a data file cannot name scene objects");
    }
    void DeferComponent(std::string, std::string_view, std::function<Component*(Component&)>,
                        std::function<void(Component*)>) override {
        Error("a data file cannot name scene objects");
    }
    Assets& GetAssets() override { return _assets; }
    const std::string& File() const override { return _file; }

    // Counted apart from the problem list, which may already hold entries when the caller passes
    // it in.
    int errors = 0;

private:
    Assets& _assets;
    const std::string& _file;
    Problems& _problems;
};

}  // namespace

bool detail::ReadDataFile(const std::filesystem::path& file, const std::string& contentPath,
                          const std::string& typeName, Assets& assets, Problems& problems,
                          const std::function<void(const Json& document, LoadContext& ctx)>& fill) {
    Json doc;
    if (!ReadJsonFile(file, contentPath, doc, problems)) return false;
    if (!doc.is_object()) {
        problems.push_back(
            {contentPath, "", "expected a JSON object {\"type\": \"" + typeName + "\", ...}"});
        return false;
    }
    auto type = doc.find("type");
    if (type == doc.end() || !type->is_string()) {
        problems.push_back({contentPath, "/type", "expected the data type: \"" + typeName + "\""});
        return false;
    }
    if (type->get<std::string>() != typeName) {
        problems.push_back(
            {contentPath, "/type",
             "a " + type->get<std::string>() + " file where a " + typeName + " is expected"});
        return false;
    }
    // A copy without "type", which tells the kind of file and is not a field of the record.
    Json fields = doc;
    fields.erase("type");
    DataContext ctx(assets, contentPath, problems);
    fill(fields, ctx);
    // On false the record may be partly filled; DataAsset::LoadAsset then drops it and returns
    // null.
    return ctx.errors == 0;
}

}  // namespace engine
