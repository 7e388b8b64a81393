/*
 * Turns colour text into Color values, either straight from hex digits or by name through the
 * palette asset. LoadAsset reads the file, parses it and passes the document to FromJson, which
 * checks the names and uses ParseHexColor for the values. ReadPaletteColor goes the other way: it
 * splits a reference into name and opacity, gets the palette from Assets and looks the name up.
 * Outputs are written once the checks have passed, so a failed call leaves the caller's colour or
 * palette as it was.
 */
#include "engine/core/palette.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/parse_json.h"
#include "engine/core/read_file.h"

namespace engine {

namespace {

// Neither '#' nor '/' can be part of a name, so a name is never mistaken for a hex colour and the
// slash stays free to mark an opacity. The casts to unsigned char matter: the cctype functions are
// undefined for negative char values.
bool IsColorName(std::string_view name) {
    if (name.empty() || !std::islower(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return std::islower(c) || std::isdigit(c) || c == '_';
    });
}

}  // namespace

bool ParseHexColor(std::string_view s, Color& out) {
    const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                    std::all_of(s.begin() + 1, s.end(), [](char ch) {
                        return std::isxdigit(static_cast<unsigned char>(ch));
                    });
    if (!ok) return false;
    // Reads two hex digits at `at`; the check above has proved them, so the from_chars result
    // needs no test. In "#ff8000" byte(3) reads "80", which is 128 and gives about 0.502.
    auto byte = [&](size_t at) {
        int value = 0;
        std::from_chars(s.data() + at, s.data() + at + 2, value, 16);
        return static_cast<float>(value) / 255.0f;
    };
    out = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
    return true;
}

const Color* Palette::Find(std::string_view name) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? nullptr : &it->second;
}

bool Palette::FromJson(const nlohmann::json& json, const std::string& file, Palette& out,
                       Problems& problems) {
    // The caller's list may already hold problems, so success is judged by whether the count grew,
    // not by the list being empty.
    const size_t before = problems.size();
    if (!json.is_object()) {
        problems.push_back({file, "", "a palette is a JSON object: {\"colors\": {...}}"});
        return false;
    }
    // Filled aside and moved into `out` at the end. The loops carry on after a bad entry, so one
    // call reports the faults of the whole document.
    Palette palette;
    for (const auto& [key, value] : json.items()) {
        if (key != "colors") {
            problems.push_back(
                {file, "/" + PointerToken(key), "unknown palette field (expected colors)"});
            continue;
        }
        if (!value.is_object()) {
            problems.push_back({file, "/colors", "expected an object of name: \"#rrggbb\""});
            continue;
        }
        for (const auto& [name, hex] : value.items()) {
            const std::string at = "/colors/" + PointerToken(name);
            if (!IsColorName(name)) {
                problems.push_back({file, at,
                                    "a colour's name is lower-case letters, digits and _, "
                                    "starting with a letter"});
                continue;
            }
            Color color;
            if (!hex.is_string() || !ParseHexColor(hex.get<std::string>(), color)) {
                problems.push_back(
                    {file, at, "expected a colour like \"#rrggbb\" or \"#rrggbbaa\""});
                continue;
            }
            palette._colors.emplace(name, color);
        }
    }
    // Covers an absent "colors"; one of the wrong kind was reported in the loop. An empty object
    // passes and gives a palette without colours.
    if (!json.contains("colors")) problems.push_back({file, "", "a palette needs its \"colors\""});
    if (problems.size() != before) return false;
    out = std::move(palette);
    return true;
}

std::shared_ptr<Palette> Palette::LoadAsset(const std::filesystem::path& file,
                                            const std::string& contentPath, Assets&,
                                            Problems& problems) {
    std::string text, whyNot;
    if (ReadRegularFile(file, kMaxFileBytes, text, whyNot) != ReadFileStatus::Ok) {
        problems.push_back({contentPath, "", whyNot});
        return nullptr;
    }
    nlohmann::json json;
    if (!ParseJson(text, contentPath, json, problems)) return nullptr;
    auto palette = std::make_shared<Palette>();
    if (!FromJson(json, contentPath, *palette, problems)) return nullptr;
    return palette;
}

bool ReadPaletteColor(std::string_view text, Assets& assets, Color& out, std::string& whyNot) {
    const size_t slash = text.find('/');
    const std::string_view name = text.substr(0, slash);
    // -1 means no opacity was written. "panel/80" splits into "panel" and 80; without a slash,
    // substr takes the whole text as the name.
    int percent = -1;
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), percent);
        // The number must use up the whole rest: "80x" and "80/2" stop early and are refused,
        // while "-5" parses but fails the range.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            percent < 0 || percent > 100) {
            whyNot = "expected an opacity in per cent, 0 to 100, after the '/' (\"panel/80\")";
            return false;
        }
    }
    if (!IsColorName(name)) {
        whyNot =
            "expected a colour like \"#rrggbb\", \"#rrggbbaa\" or a name of the palette "
            "(\"gold\", \"panel/80\")";
        return false;
    }
    if (assets.ContentDir().empty()) {
        whyNot = "a colour name needs the game's palette, and there is no content folder here";
        return false;
    }
    Problems problems;
    std::shared_ptr<const Palette> palette = assets.Get<Palette>(Palette::kPath, problems);
    if (!palette) {
        whyNot = "the colour '" + std::string(name) +
                 "' needs the palette, which cannot be read (" +
                 (problems.empty() ? std::string(Palette::kPath) : problems[0].ToString()) + ")";
        return false;
    }
    const Color* color = palette->Find(name);
    if (!color) {
        whyNot = "no colour '" + std::string(name) + "' in the palette (" +
                 std::string(Palette::kPath) + ")";
        return false;
    }
    out = *color;
    // A written 0 counts, so "panel/0" is fully transparent, while -1 keeps the palette colour's
    // own alpha.
    if (percent >= 0) out.a = static_cast<float>(percent) / 100.0f;
    return true;
}

}  // namespace engine
