// The layout test: plays every level of a content folder's build list with the
// autoplay on a screen of the given size, dumps the interface at the moments a
// player sees something new (the tutorial's hints, the shop open, each stage,
// the win screen, and every few seconds between), and holds each dump to the
// rules a phone's screen asks of the interface:
//
//   - every text fits its rectangle, as its designer allows (wrap, minFontSize);
//   - no widget of a screen canvas leaves the screen (effects that fly in from
//     outside it by design aside);
//   - the HUD's parts (money, gauge, level bar, settings button, the tutorial's
//     banners) never overlap one another;
//   - no banner covers the hero, the level bar keeps to the HUD's top row and
//     covers no zone counter;
//   - a panel's title overlaps none of its rows.
//
// Prints one line per problem (level, time, screen, widget, rule) and exits 1
// when there is any.
//
//   tidyrow_layout_check --tidyrow PATH --content DIR --work DIR --screen W H
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static Box Of(const Json& r) {
        const float x = r[0], y = r[1], w = r[2], h = r[3];
        return {x, y, x + w, y + h};
    }
    Box Union(const Box& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    // Overlap by more than a pixel's rounding either way.
    bool Overlaps(const Box& o) const {
        constexpr float kSlack = 0.5f;
        return std::min(x1, o.x1) - std::max(x0, o.x0) > kSlack &&
               std::min(y1, o.y1) - std::max(y0, o.y0) > kSlack;
    }
    bool Contains(const Box& o) const {
        constexpr float kSlack = 0.5f;
        return o.x0 >= x0 - kSlack && o.y0 >= y0 - kSlack && o.x1 <= x1 + kSlack &&
               o.y1 <= y1 + kSlack;
    }
    std::string Text() const {
        std::ostringstream s;
        s << "[" << std::lround(x0) << ", " << std::lround(y0) << " .. " << std::lround(x1) << ", "
          << std::lround(y1) << "]";
        return s.str();
    }
};

// One drawn widget of the dump.
struct Widget {
    const Json* object = nullptr;
    std::string path;  // names from the top, for messages
    std::string id;    // the last part of the object's id
    Box box;
    bool screen = true;                  // on a screen canvas (else projected from a world canvas)
    bool effect = false;                 // under an effect layer that flies in from off screen
    int parent = -1;                     // the nearest drawn widget above it
    const Json* parentObject = nullptr;  // the object right above it
    std::optional<bool> fits;
};

const Json* Component(const Json& object, const std::string& type) {
    for (const Json& c : object["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}

std::string LastPart(const std::string& id) {
    const size_t slash = id.rfind('/');
    return slash == std::string::npos ? id : id.substr(slash + 1);
}

// Effects that start or travel outside the screen on purpose: the sale's coins
// and "+N", the win's confetti.
bool IsEffectLayer(const Json& object) {
    return Component(object, "SaleEffects") || LastPart(object.value("id", "")) == "confettiLayer";
}

void Collect(const Json& object, const Json* parentObject, const std::string& path, bool screen,
             bool effect, int parent, std::vector<Widget>& out) {
    if (const Json* canvas = Component(object, "Canvas")) screen = (*canvas)["mode"] == "Screen";
    effect = effect || IsEffectLayer(object);
    const std::string here =
        path.empty() ? object.value("name", "") : path + "/" + object.value("name", "");
    int self = parent;
    const Json* rect = Component(object, "UiRect");
    if (rect && (*rect)["screenRect"].is_array()) {
        Widget w;
        w.object = &object;
        w.path = here;
        w.id = LastPart(object.value("id", ""));
        w.box = Box::Of((*rect)["screenRect"]);
        w.screen = screen;
        w.effect = effect;
        w.parent = parent;
        w.parentObject = parentObject;
        if (const Json* text = Component(object, "Text"); text && (*text)["fits"].is_boolean())
            w.fits = (*text)["fits"].get<bool>();
        out.push_back(w);
        self = static_cast<int>(out.size()) - 1;
    }
    for (const Json& child : object["children"])
        Collect(child, &object, here, screen, effect, self, out);
}

const Json* FindById(const Json& object, const std::string& id) {
    if (object.value("id", "") == id) return &object;
    for (const Json& child : object["children"])
        if (const Json* found = FindById(child, id)) return found;
    return nullptr;
}

glm::vec3 Vec3Of(const Json& v) {
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// The hero's body as the main camera draws it: the box round the projected
// corners of his 0.8 m x 1.9 m x 0.8 m standing box; none when behind the camera.
std::optional<Box> HeroOnScreen(const Json& scene, float width, float height) {
    const Json* hero = nullptr;
    const Json* cameraObject = nullptr;
    const Json* camera = nullptr;
    for (const Json& o : scene["objects"]) {
        if (!hero) hero = FindById(o, "hero");
        if (!cameraObject)
            if (const Json* c = FindById(o, "camera"); c && Component(*c, "Camera")) {
                cameraObject = c;
                camera = Component(*c, "Camera");
            }
    }
    if (!hero || !camera || !(*hero)["activeInHierarchy"].get<bool>()) return std::nullopt;
    // Rotations are Euler degrees applied Z, then X, then Y.
    const glm::vec3 r = glm::radians(Vec3Of((*cameraObject)["rotation"]));
    const glm::quat turn = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
                           glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    const glm::mat4 pose =
        glm::translate(glm::mat4(1.0f), Vec3Of((*cameraObject)["position"])) * glm::mat4_cast(turn);
    const glm::mat4 toClip =
        glm::perspectiveLH_NO(glm::radians((*camera)["fieldOfView"].get<float>()), width / height,
                              (*camera)["nearClip"].get<float>(),
                              (*camera)["farClip"].get<float>()) *
        glm::inverse(pose);
    const glm::vec3 feet = Vec3Of((*hero)["position"]);
    std::optional<Box> box;
    for (const float dx : {-0.4f, 0.4f})
        for (const float dy : {0.0f, 1.9f})
            for (const float dz : {-0.4f, 0.4f}) {
                const glm::vec4 clip = toClip * glm::vec4(feet + glm::vec3(dx, dy, dz), 1.0f);
                if (clip.w <= 0.0f) return std::nullopt;
                const float x = (clip.x / clip.w + 1.0f) * 0.5f * width;
                const float y = (1.0f - clip.y / clip.w) * 0.5f * height;
                const Box p{x, y, x, y};
                box = box ? box->Union(p) : p;
            }
    return box;
}

// The HUD's parts, by the last part of their ids; each covers its own widget
// and everything drawn under it.
constexpr std::array<std::pair<const char*, const char*>, 6> kHudParts{{
    {"money", "moneyPanel"},
    {"gauge", "gaugePanel"},
    {"level bar", "progress"},
    {"settings button", "openButton"},
    {"joystick banner", "joystickBanner"},
    {"arrow banner", "arrowBanner"},
}};

struct Check {
    std::string where;  // "plot1 at 15.2 s"
    float width = 0, height = 0;
    std::vector<std::string> problems;

    void Problem(const std::string& what) { problems.push_back(where + ": " + what); }

    void Dump(const Json& dump) {
        std::vector<Widget> widgets;
        for (const char* scene : {"activeScene", "keptScene"})
            for (const Json& o : dump[scene]["objects"])
                Collect(o, nullptr, "", true, false, -1, widgets);

        const Box screen{0, 0, width, height};
        for (const Widget& w : widgets) {
            if (w.fits == false) Problem("'" + w.path + "': its text does not fit");
            if (w.screen && !w.effect && !screen.Contains(w.box))
                Problem("'" + w.path + "' leaves the screen: " + w.box.Text());
        }

        // Each HUD part drawn now, with what is drawn under it.
        std::vector<std::pair<std::string, Box>> parts;
        for (const auto& [label, id] : kHudParts)
            for (size_t i = 0; i < widgets.size(); ++i) {
                if (!widgets[i].screen || widgets[i].id != id) continue;
                Box box = widgets[i].box;
                for (size_t j = i + 1; j < widgets.size(); ++j)
                    if (IsUnder(widgets, j, i)) box = box.Union(widgets[j].box);
                parts.emplace_back(label, box);
            }
        for (size_t a = 0; a < parts.size(); ++a)
            for (size_t b = a + 1; b < parts.size(); ++b)
                if (parts[a].second.Overlaps(parts[b].second))
                    Problem("the " + parts[a].first + " " + parts[a].second.Text() +
                            " overlaps the " + parts[b].first + " " + parts[b].second.Text());

        // The top row: the money and the gauge, and the level bar between them.
        float topRowBottom = 0.0f;
        for (const auto& [label, box] : parts)
            if (label == "money" || label == "gauge") topRowBottom = std::max(topRowBottom, box.y1);
        const std::optional<Box> hero = HeroOnScreen(dump["activeScene"], width, height);
        for (const auto& [label, box] : parts) {
            if (hero && label.ends_with("banner") && box.Overlaps(*hero))
                Problem("the " + label + " " + box.Text() + " covers the hero " + hero->Text());
            if (label == "level bar" && topRowBottom > 0.0f && box.y1 > topRowBottom + 0.5f)
                Problem("the level bar " + box.Text() +
                        " reaches below the money and the gauge: "
                        "it belongs in the HUD's top row");
            // The zone counters in the play area below the top row stay in sight
            // of the level bar (under the top row they pass behind the HUD as the
            // camera moves, and a banner may cross them for a moment).
            if (label != "level bar") continue;
            for (const Widget& w : widgets)
                if (!w.screen && w.fits && w.box.y0 >= topRowBottom && box.Overlaps(w.box))
                    Problem("the " + label + " " + box.Text() + " covers '" + w.path + "' " +
                            w.box.Text());
        }

        // A panel's title sits above its rows: it overlaps no sibling but a backdrop.
        for (size_t i = 0; i < widgets.size(); ++i) {
            const Widget& title = widgets[i];
            if (!title.screen || (*title.object)["name"] != "Title") continue;
            for (size_t j = 0; j < widgets.size(); ++j)
                if (j != i && widgets[j].parentObject == title.parentObject && !widgets[j].effect &&
                    !widgets[j].box.Contains(title.box) && title.box.Overlaps(widgets[j].box))
                    Problem("the title of '" + title.path + "' " + title.box.Text() +
                            " overlaps '" + widgets[j].path + "' " + widgets[j].box.Text());
        }
    }

    static bool IsUnder(const std::vector<Widget>& widgets, size_t child, size_t ancestor) {
        for (int p = widgets[child].parent; p >= 0; p = widgets[p].parent)
            if (static_cast<size_t>(p) == ancestor) return true;
        return false;
    }
};

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int Run(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += Quote(a) + " ";
    const int status = std::system((line + ">/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<Json> ReadLines(const fs::path& file) {
    std::vector<Json> lines;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);)
        if (!text.empty()) lines.push_back(Json::parse(text, nullptr, false));
    return lines;
}

// When to look: the start, each tutorial step, each tap of the autoplay (the
// shop open, the win screen's buttons), each stage once its scenery is in, the
// end, and every few seconds between.
std::vector<double> Moments(const std::vector<Json>& trace) {
    constexpr double kEverySeconds = 8.0;
    constexpr double kSettleSeconds = 1.5;  // a panel's pop and a stage's scenery are done
    std::vector<double> at{0.5};
    double end = 0.0;
    for (const Json& l : trace) {
        if (!l.is_object() || !l.contains("t")) continue;
        const double t = l["t"];
        end = std::max(end, t);
        const std::string kind = l.value("kind", "");
        if (kind == "tutorial") at.push_back(t + 0.5);
        if (kind == "stage") at.push_back(t + kSettleSeconds);
        if (kind == "autoplay" && l.contains("press")) at.push_back(t);
    }
    for (double t = kEverySeconds; t < end; t += kEverySeconds) at.push_back(t);
    at.push_back(end);
    std::sort(at.begin(), at.end());
    std::vector<double> kept;
    for (const double t : at)
        if (t <= end && (kept.empty() || t - kept.back() > 0.25)) kept.push_back(t);
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tidyrow, content, work;
    int width = 540, height = 960;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tidyrow")
            tidyrow = argv[++i];
        else if (a == "--content")
            content = argv[++i];
        else if (a == "--work")
            work = argv[++i];
        else if (a == "--screen" && i + 2 < argc) {
            width = std::atoi(argv[++i]);
            height = std::atoi(argv[++i]);
        }
    }
    if (tidyrow.empty() || content.empty() || work.empty() || width <= 0 || height <= 0) {
        std::cerr
            << "usage: tidyrow_layout_check --tidyrow PATH --content DIR --work DIR --screen W H\n";
        return 2;
    }
    fs::remove_all(work);
    fs::create_directories(work);
    const Json build = Json::parse(std::ifstream(fs::path(content) / "build.json"));
    const std::string screen = std::to_string(width) + "x" + std::to_string(height);
    const std::vector<std::string> common{
        tidyrow,    "--headless",          "--content-dir",       content,
        "--screen", std::to_string(width), std::to_string(height)};

    const fs::path settingsScript = fs::path(work) / "open_settings.json";
    std::ofstream(settingsScript) << R"({"events": [{"t": 0.5, "press": "settings/openButton"}]})";
    std::vector<std::string> problems;
    int taken = 0;
    // Scene 0 is the loading screen, seen for a frame; the levels follow it.
    for (size_t index = 0; index < build["scenes"].size(); ++index) {
        const Json& entry = build["scenes"][index];
        const std::string file =
            entry.is_string() ? entry.get<std::string>() : entry.value("scene", "");
        const std::string level = fs::path(file).stem().string();
        const fs::path data = fs::path(work) / (level + "-data");
        const fs::path trace = fs::path(work) / (level + ".jsonl");
        // Looks a dump of that file, taken at the moment it tells.
        auto look = [&](const fs::path& dumpFile, const std::string& label) {
            std::ifstream in(dumpFile);
            const Json dump = Json::parse(in, nullptr, false);
            std::ostringstream where;
            where.precision(1);
            where << std::fixed << level << " at " << dump.value("t", 0.0) << " s"
                  << (label.empty() ? "" : " " + label) << " on " << screen;
            if (dump.is_discarded()) {
                problems.push_back(where.str() + ": no dump was written");
                return;
            }
            Check check{where.str(), static_cast<float>(width), static_cast<float>(height), {}};
            check.Dump(dump);
            ++taken;
            for (const std::string& p : check.problems) problems.push_back(p);
        };
        // One run of the level and its dump at the end, after `how`.
        auto run = [&](const std::vector<std::string>& how, const std::string& label) {
            const fs::path dumpFile = fs::path(work) / "dump.json";
            fs::remove(dumpFile);
            fs::remove_all(data);
            auto args = common;
            args.insert(args.end(), {"--scene", std::to_string(index), "--data-dir", data.string(),
                                     "--dump", dumpFile.string()});
            args.insert(args.end(), how.begin(), how.end());
            Run(args);  // 6 when the level is not over yet: the dump is what counts
            look(dumpFile, label);
        };
        if (index == 0) {
            run({"--frames", "1"}, "");
            continue;
        }
        fs::remove_all(data);
        auto args = common;
        args.insert(args.end(), {"--scene", std::to_string(index), "--autoplay", "--data-dir",
                                 data.string(), "--trace", trace.string()});
        if (const int code = Run(args); code != 0) {
            problems.push_back(level + ": the autoplay did not finish it (exit code " +
                               std::to_string(code) + ")");
            continue;
        }
        // The same play again (it is deterministic), dumped at each moment on the way.
        std::vector<std::string> how{"--autoplay", "--dump-at"};
        std::vector<double> moments;
        for (const double t : Moments(ReadLines(trace))) moments.push_back(std::max(t, 0.02));
        std::sort(moments.begin(), moments.end());
        for (const double t : moments) how.push_back(std::to_string(t));
        const fs::path dumpFile = fs::path(work) / "dump.json";
        for (size_t i = 1; i <= moments.size(); ++i)
            fs::remove(fs::path(work) / ("dump." + std::to_string(i) + ".json"));
        fs::remove_all(data);
        auto play = common;
        play.insert(play.end(), {"--scene", std::to_string(index), "--data-dir", data.string(),
                                 "--dump", dumpFile.string()});
        play.insert(play.end(), how.begin(), how.end());
        Run(play);
        for (size_t i = 1; i <= moments.size(); ++i)
            look(fs::path(work) / ("dump." + std::to_string(i) + ".json"), "");
        // The settings panel, which the autoplay never opens (the game stands
        // still while it is open, so the frames count).
        run({"--input", settingsScript.string(), "--frames", "120"}, "with the settings open");
    }
    // A fault that stays on screen is told once, at its first moment.
    std::set<std::string> told;
    int shown = 0;
    for (const std::string& p : problems) {
        std::string rule = p.substr(p.find(": ") + 2);
        for (size_t open = rule.find('['); open != std::string::npos; open = rule.find('[', open))
            rule.erase(open, rule.find(']', open) - open + 1);
        if (!told.insert(rule).second) continue;
        std::cout << p << "\n";
        ++shown;
    }
    std::cout << screen << ": " << taken << " dumps looked at, " << shown << " problems\n";
    return problems.empty() ? 0 : 1;
}
