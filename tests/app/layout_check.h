// The layout check over the "layout" records of one screen (app/layout_list.h): what a player
// would call a broken screen, as one line per fault.
//   - a text (its letters) or a button (its picture or its hit area) not wholly on the screen
//   - a button whose hit area is under 48 dp across (133 script pixels on a phone 1080 wide)
//   - a button whose hit area reaches into the banner's strip
//   - two buttons whose hit areas overlap (a press could go to either)
//   - letters over letters, a picture drawn over letters, or a small picture (an icon, less
//     than four times the letters' area) under them, when neither element holds the other
// Designed overlaps are allowed by name: {over, under} path patterns (fnmatch), "over" the
// element drawn later (for two buttons, either order).
#pragma once

#include <fnmatch.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace layoutcheck {

constexpr double kMinHit = 133;

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
};

inline Box BoxOf(const nlohmann::ordered_json& r) {
    return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}

// Overlap by more than a pixel each way.
inline bool Overlap(const Box& a, const Box& b) {
    return std::min(a.right(), b.right()) - std::max(a.x, b.x) > 1 &&
           std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y) > 1;
}

inline bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 &&
           inner.right() <= outer.right() + 0.5 && inner.bottom() <= outer.bottom() + 0.5;
}

// One holds the other (a path is the other's ancestor, or the same object).
inline bool Related(const std::string& a, const std::string& b) {
    const auto under = [](const std::string& child, const std::string& parent) {
        return child.size() > parent.size() && child.compare(0, parent.size(), parent) == 0 &&
               child[parent.size()] == '/';
    };
    return a == b || under(a, b) || under(b, a);
}

using AllowList = std::vector<std::pair<std::string, std::string>>;  // {over, under}

inline bool Allowed(const AllowList& allow, const std::string& over, const std::string& under) {
    for (const auto& [o, u] : allow)
        if (fnmatch(o.c_str(), over.c_str(), 0) == 0 && fnmatch(u.c_str(), under.c_str(), 0) == 0)
            return true;
    return false;
}

inline std::string Str(const Box& b) {
    char s[96];
    std::snprintf(s, sizeof s, "[%.0f %.0f %.0fx%.0f]", b.x, b.y, b.w, b.h);
    return s;
}

inline std::vector<std::string> Problems(const std::vector<nlohmann::ordered_json>& records,
                                         const AllowList& allow, double minHit = kMinHit) {
    struct El {
        std::string what, path, text;
        Box box, ink, hit;
        int order = 0;
    };
    std::vector<El> texts, images, buttons;
    Box screen, banner;
    bool hasBanner = false;
    for (const auto& r : records) {
        const std::string what = r.value("what", "");
        El e;
        e.what = what;
        e.path = r.value("path", "");
        if (r.contains("rect")) e.box = BoxOf(r["rect"]);
        e.order = r.value("order", 0);
        if (what == "screen") screen = e.box;
        if (what == "banner") {
            banner = e.box;
            hasBanner = true;
        }
        if (what == "text") {
            e.ink = BoxOf(r["ink"]);
            e.text = r.value("text", "");
            texts.push_back(e);
        }
        if (what == "image") images.push_back(e);
        if (what == "button") {
            e.hit = BoxOf(r["hit"]);
            buttons.push_back(e);
        }
    }
    // `under` lies wholly under a picture drawn after it and before `order`: nothing of it
    // shows by the time `order` is drawn.
    const auto hidden = [&](const El& under, const Box& box, int order) {
        return std::any_of(images.begin(), images.end(), [&](const El& im) {
            return im.order > under.order && im.order < order && !Related(im.path, under.path) &&
                   Inside(box, im.box);
        });
    };
    std::vector<std::string> out;
    for (const El& t : texts)
        if (!Inside(t.ink, screen))
            out.push_back("off screen: text \"" + t.text + "\" " + t.path + " " + Str(t.ink));
    for (const El& b : buttons) {
        if (!Inside(b.box, screen) || !Inside(b.hit, screen))
            out.push_back("off screen: button " + b.path + " " + Str(b.hit));
        if (b.hit.w < minHit - 0.5 || b.hit.h < minHit - 0.5)
            out.push_back("hit area too small: " + b.path + " " + Str(b.hit));
        if (hasBanner && Overlap(b.hit, banner))
            out.push_back("under the banner: " + b.path + " " + Str(b.hit));
    }
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            const El &a = buttons[i], &b = buttons[j];
            if (Related(a.path, b.path) || !Overlap(a.hit, b.hit)) continue;
            if (Allowed(allow, a.path, b.path) || Allowed(allow, b.path, a.path)) continue;
            out.push_back("hit areas overlap: " + a.path + " and " + b.path);
        }
    for (size_t i = 0; i < texts.size(); ++i) {
        const El& t = texts[i];
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const El& u = texts[j];
            if (Related(t.path, u.path) || !Overlap(t.ink, u.ink)) continue;
            const El& over = u.order > t.order ? u : t;
            const El& under = u.order > t.order ? t : u;
            if (Allowed(allow, over.path, under.path) || hidden(under, under.ink, over.order))
                continue;
            out.push_back("text over text: " + over.path + " over \"" + under.text + "\" " +
                          under.path);
        }
        for (const El& im : images) {
            if (Related(t.path, im.path) || !Overlap(t.ink, im.box)) continue;
            if (im.order > t.order) {
                if (Allowed(allow, im.path, t.path) || hidden(t, t.ink, im.order)) continue;
                out.push_back("covers text: " + im.path + " over \"" + t.text + "\" " + t.path);
            } else if (im.box.w * im.box.h < 4 * t.ink.w * t.ink.h) {
                if (Allowed(allow, t.path, im.path) || hidden(im, im.box, t.order)) continue;
                out.push_back("text over a picture: \"" + t.text + "\" " + t.path + " over " +
                              im.path);
            }
        }
    }
    return out;
}

}  // namespace layoutcheck
