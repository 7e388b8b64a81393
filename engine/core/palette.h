// The game's palette: named colours that scene files, templates and materials
// write in place of "#rrggbb", so the game's colours are one file
// (`palette.json` at the top of the content folder) that every part shares.
// A colour value is then a name ("gold"), or a name at an opacity in per cent
// ("panel/80"). The palette loads once through Assets, like any other asset.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/problem.h"

namespace engine {

class Assets;

class Palette {
public:
    // Where the palette lives inside the content folder (a designer's folder
    // without one uses the shipped palette).
    static constexpr std::string_view kPath = "palette.json";
    // Files larger than this are refused: the game's palette is a few KB.
    static constexpr size_t kMaxFileBytes = 256 * 1024;

    // The colour of `name`; null when the palette has none by that name.
    const Color* Find(std::string_view name) const;
    // Every colour by name, in name order.
    const std::map<std::string, Color, std::less<>>& Colors() const { return _colors; }

    // {"colors": {"name": "#rrggbb" or "#rrggbbaa", ...}}: names of lower-case
    // letters, digits and "_", starting with a letter. False with problems
    // (file, pointer, reason) when the document is not such a palette.
    static bool FromJson(const nlohmann::json& json, const std::string& file, Palette& out,
                         Problems& problems);
    static std::shared_ptr<Palette> LoadAsset(const std::filesystem::path& file,
                                              const std::string& contentPath, Assets& assets,
                                              Problems& problems);

private:
    std::map<std::string, Color, std::less<>> _colors;
};

// A colour written "#rrggbb" or "#rrggbbaa"; false when `text` is not one.
bool ParseHexColor(std::string_view text, Color& out);

// A colour written as the palette's name, "name" or "name/NN" (NN the opacity
// in per cent, 0 to 100, replacing the palette colour's own). False, with
// `whyNot` a reason fit for a designer, when the text is not of that form, the
// palette cannot be read or has no such name.
bool ReadPaletteColor(std::string_view text, Assets& assets, Color& out, std::string& whyNot);

}  // namespace engine
