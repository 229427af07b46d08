/*
 * Draws a loaded level as a top-down PNG, with the winnability verdict in the header and, when a
 * replay is given, its path over the track. writeLevelMap sizes the picture from the level's
 * length, then runs the Painter's passes from the ground upward, so later passes cover earlier
 * ones. View turns metres into pixels for those passes. Labels are collected while features are
 * drawn and laid out in one go at the end, because their spacing depends on having the whole set.
 * The header is painted last over a cleared band, and its fat scale shares fatColor with the
 * replay path.
 */
#include "tools/level_map.h"

#include "tools/map_canvas.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace chonktools {

namespace {

using eng::Color;

// Unpacks 0xRRGGBB into channels from 0 to 1, with alpha given apart: 0xFF8000 becomes red 1,
// green 128/255 (about 0.5), blue 0.
Color hex(uint32_t rgb, float a = 1) {
    return Color(static_cast<float>((rgb >> 16) & 255) / 255.0f,
                 static_cast<float>((rgb >> 8) & 255) / 255.0f,
                 static_cast<float>(rgb & 255) / 255.0f, a);
}

const Color kBackground = hex(0x1B2129);
const Color kText = hex(0xF2F3F4);
const Color kDim = hex(0xAAB7B8);

constexpr float kScale = kMapPixelsPerMetre;
// The header's closing note sits at a fixed 18 pixels above this edge, so anything added to the
// header has to end before y = 132.
constexpr float kHeader = 150;   // pixels above the track
constexpr float kLeft = 52;      // the Z ruler
constexpr float kTrackHalf = 4;  // metres drawn each side of the track's centre line
// Label text starts 24 pixels right of the track's edge, which leaves 276 of these pixels for the
// words.
constexpr float kLabels = 300;   // the label column

// Metres of the level to pixels of the picture: X across, Z upward.
struct View {
    float zTop = 0;
    // Shifting by kTrackHalf puts X = -4 at the left edge of the track, pixel 52, just right of
    // the ruler.
    float px(float x) const { return kLeft + (x + kTrackHalf) * kScale; }
    // Pixel Y grows downward while the run goes up the picture, so Z is subtracted: zTop lands on
    // pixel 150 and smaller Z lies lower.
    float py(float z) const { return kHeader + (zTop - z) * kScale; }
};

// to_string already writes the minus sign, so just the plus is added: 5 gives "+5", 0 gives "0",
// -3 gives "-3".
std::string signedInt(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

// The fat a runner can bring to the obstacle, as a single number when both ends agree: 40 and 40
// give "arrives 40", 40 and 70 give "arrives 40..70". An obstacle that was not reached has no
// range to show.
std::string rangeText(const ObstacleReport& o) {
    if (!o.reached) return "avoided";
    if (o.arriveMin == o.arriveMax) return "arrives " + std::to_string(o.arriveMin);
    return "arrives " + std::to_string(o.arriveMin) + ".." + std::to_string(o.arriveMax);
}

// Holds references to the canvas, view and layout and pointers into the report, so those four must
// outlive it. The drawing passes may run in the order wanted for overlap, but labels() has to
// follow the passes that call label().
class Painter {
  public:
    Painter(MapCanvas& c, const View& v, const LevelLayout& l, const LevelReport& r)
        : c_(c), v_(v), l_(l) {
        // Keyed by object path so that label() can find the report of the feature it is naming. If
        // two reports share a path, the later one is kept.
        for (const ObstacleReport& o : r.obstacles) reports_[o.path] = &o;
    }

    void rect(const Area& a, const Color& fill) {
        // z1 is the far edge and therefore the upper one on the picture, which is why it goes in
        // as the top and z0 as the bottom.
        c_.fillRect(v_.px(a.x0), v_.py(a.z1), v_.px(a.x1), v_.py(a.z0), fill);
    }
    void outline(const Area& a, const Color& col, float w = 1) {
        c_.strokeRect(v_.px(a.x0), v_.py(a.z1), v_.px(a.x1), v_.py(a.z0), col, w);
    }
    // A bar across the track at the area's Z (walls and gates are thin in Z).
    void bar(const Area& a, const Color& fill, float minPixels = 5) {
        const float y0 = v_.py(a.z1), y1 = v_.py(a.z0);
        // Grows thin areas evenly about their middle so they stay visible: a wall 2 pixels deep
        // with minPixels 5 is drawn from mid - 2.5 to mid + 2.5, while one 12 pixels deep keeps
        // its own depth.
        const float mid = (y0 + y1) / 2, half = std::max((y1 - y0) / 2, minPixels / 2);
        c_.fillRect(v_.px(a.x0), mid - half, v_.px(a.x1), mid + half, fill);
    }

    // Queues a label at the height of z; nothing is drawn until labels(). Passing the feature's
    // path appends what the report says of it, e.g. "pit  (avoided)", plus FAILS when it cannot be
    // passed. With an empty path, or one the report does not hold, the text stays as given.
    void label(float z, const std::string& s, const Color& col, const std::string& path = "") {
        std::string t = s;
        if (auto it = reports_.find(path); !path.empty() && it != reports_.end()) {
            t += "  (" + rangeText(*it->second) + ")";
            if (!it->second->passable) t += " FAILS";
        }
        labels_.push_back({v_.py(z), t, col});
    }

    void floors() {
        // The floors get a pass of their own before the decks, since features come in no promised
        // order and a floor drawn later would hide the translucent deck above it.
        for (const Feature& f : l_.features) {
            if (f.kind == FeatureKind::Floor) rect(f.area, hex(0x5D7F99));
        }
        for (const Feature& f : l_.features) {
            if (f.kind != FeatureKind::RaisedFloor) continue;
            // The deck sits high above the track: a hatched outline over what lies below.
            rect(f.area, hex(0xB07CC6, 0.30f));
            outline(f.area, hex(0xD2B4DE), 2);
            for (float z = f.area.z0; z < f.area.z1; z += 2)
                c_.line(v_.px(f.area.x0), v_.py(z), v_.px(f.area.x1), v_.py(z + 1.5f),
                        hex(0xD2B4DE, 0.5f));
            label(f.area.midZ(),
                  "raised platform (height " + std::to_string(static_cast<int>(f.top)) + ")",
                  hex(0xD2B4DE));
        }
    }

    // Draws what lies flat on the track or narrows it. These go under the walls and gates of
    // obstacles(), so a wall standing on glass stays visible.
    void surfaces() {
        for (const Feature& f : l_.features) {
            switch (f.kind) {
                case FeatureKind::Glass:
                    rect(f.area, hex(0xAEE3FF, 0.75f));
                    outline(f.area, hex(0xE8F8FF), 1);
                    label(f.area.midZ(), "glass: drops from fat " + std::to_string(f.value),
                          hex(0xAEE3FF), f.path);
                    break;
                case FeatureKind::Pit:
                    rect(f.area, hex(0x0B0E11));
                    outline(f.area, hex(0xF4D03F), 2);
                    label(f.area.midZ(), "pit", hex(0xF4D03F), f.path);
                    break;
                case FeatureKind::Narrower: {
                    // The clamps limit the runner's centre, so the blocked strip starts one radius
                    // further out: with clampLeft -1 and radius 0.4 it covers X from -4 to -1.4.
                    // The right strip mirrors this.
                    const Area left{-kTrackHalf, f.clampLeft - l_.runnerRadius, f.area.z0,
                                    f.area.z1};
                    const Area right{f.clampRight + l_.runnerRadius, kTrackHalf, f.area.z0,
                                     f.area.z1};
                    rect(left, hex(0xF5B041, 0.8f));
                    rect(right, hex(0xF5B041, 0.8f));
                    label(f.area.midZ(), "narrower", hex(0xF5B041));
                    break;
                }
                case FeatureKind::Pole: {
                    // Wider than the real beam (0.35 m), so that it shows beside the path.
                    const Area beam{f.start.x - 0.35f, f.start.x + 0.35f, f.start.z, f.endZ};
                    rect(beam, hex(0xA0522D));
                    outline(beam, hex(0xE59866));
                    label(f.start.z, "pole (balance, no steering)", hex(0xE59866), f.path);
                    break;
                }
                default:
                    break;
            }
        }
    }

    // Draws the kinds that floors(), surfaces() and food() leave out. A kind handled by none of
    // the four passes falls through the defaults and is missing from the map without an error, so
    // a new FeatureKind needs a case in one of them.
    void obstacles() {
        for (const Feature& f : l_.features) {
            switch (f.kind) {
                case FeatureKind::BrickWall:
                    bar(f.area, hex(0xC0392B), 6);
                    label(f.area.midZ(), "brick wall: fat >= " + std::to_string(f.value),
                          hex(0xF1948A), f.path);
                    break;
                case FeatureKind::SteelWall:
                    bar(f.area, hex(0x85929E), 7);
                    outline(f.area, hex(0xD5D8DC));
                    label(f.area.midZ(), "steel wall: fat >= " + std::to_string(f.value),
                          hex(0xD5D8DC), f.path);
                    break;
                case FeatureKind::JumpableWall:
                    bar(f.area, hex(0xD4AC0D), 4);
                    label(f.area.midZ(), "jumpable wall: fat <= 100", hex(0xF7DC6F), f.path);
                    break;
                case FeatureKind::SolidWall:
                    bar(f.area, hex(0x641E16), 6);
                    outline(f.area, hex(0xE74C3C));
                    label(f.area.midZ(), "solid wall: steer round", hex(0xE74C3C), f.path);
                    break;
                case FeatureKind::Props:
                    rect(f.area, hex(0x935116, 0.8f));
                    break;
                case FeatureKind::CheeseWall: {
                    // Half the width of the gap, in metres. The wall is drawn as two bars either
                    // side of it: with the hole at X = 0.5 the gap runs from -0.15 to 1.15.
                    const float hole = 0.65f;
                    bar(Area{f.area.x0, f.start.x - hole, f.area.z0, f.area.z1}, hex(0xF4D03F), 6);
                    bar(Area{f.start.x + hole, f.area.x1, f.area.z0, f.area.z1}, hex(0xF4D03F), 6);
                    label(f.area.midZ(), "cheese wall: fat <= " + std::to_string(f.value),
                          hex(0xF9E79F), f.path);
                    break;
                }
                case FeatureKind::TrampolineRun:
                    for (size_t i = 0; i < f.parts.size(); ++i) {
                        const Area& b = f.parts[i];
                        // The radius comes from the bouncer's X extent alone: one 1.2 m wide gets
                        // a blue disc of 0.6 m and, from the division by 3 below, a dark centre of
                        // 0.4 m.
                        c_.fillDisc(v_.px(b.midX()), v_.py(b.midZ()), (b.x1 - b.x0) / 2 * kScale,
                                    hex(0x2980B9));
                        c_.fillDisc(v_.px(b.midX()), v_.py(b.midZ()), (b.x1 - b.x0) / 3 * kScale,
                                    hex(0x17202A));
                    }
                    // Marks the landing as a strip 0.2 m deep at endZ, as wide as the run's own
                    // area.
                    bar(Area{f.area.x0, f.area.x1, f.endZ - 0.1f, f.endZ + 0.1f},
                        hex(0x5DADE2, 0.6f), 2);
                    label(f.area.midZ(), "trampolines: land on each", hex(0x85C1E9), f.path);
                    break;
                case FeatureKind::Fan:
                    c_.fillDisc(v_.px(f.start.x), v_.py(f.start.z), 0.8f * kScale, hex(0xBDC3C7));
                    c_.fillDisc(v_.px(f.start.x), v_.py(f.start.z), 0.4f * kScale, hex(0x2C3E50));
                    label(f.start.z, "bonus fan (advert) up to the platform", hex(0xBDC3C7),
                          f.path);
                    break;
                case FeatureKind::Drop: {
                    bar(f.area, hex(0xD2B4DE), 3);
                    const float x = v_.px(f.area.midX());
                    // The line runs from the platform's end to the landing Z at a constant X, the
                    // middle of the drop's area; the landing point's own X plays no part.
                    c_.line(x, v_.py(f.area.midZ()), x, v_.py(f.endZ), hex(0xD2B4DE), 2);
                    c_.fillDisc(x, v_.py(f.endZ), 5, hex(0xD2B4DE));
                    label(f.area.midZ(), "drop: glide down to the dot", hex(0xD2B4DE), f.path);
                    break;
                }
                case FeatureKind::Gate:
                    for (size_t i = 0; i < f.parts.size(); ++i) {
                        // Panes and colours are matched by index, so colors must hold at least as
                        // many entries as parts. The copy lets the alpha be set without touching
                        // the layout.
                        Color col = f.colors[i];
                        col.a = 0.95f;
                        bar(f.parts[i], col, 5);
                    }
                    label(f.area.midZ(), "gate", kDim);
                    break;
                case FeatureKind::CardGate:
                    bar(f.area, hex(0x8E44AD), 5);
                    c_.fillRect(v_.px(f.area.midX()) - 1, v_.py(f.area.midZ()) - 4,
                                v_.px(f.area.midX()) + 1, v_.py(f.area.midZ()) + 4, hex(0xF2F3F4));
                    label(f.area.midZ(), f.text, hex(0xC39BD3));
                    break;
                case FeatureKind::Finish:
                    checkered(f.area);
                    label(f.area.midZ(), "finish: the finale starts", kText);
                    break;
                case FeatureKind::FinishJump:
                    bar(f.area, hex(0xF2F3F4, 0.6f), 2);
                    label(f.area.midZ(), "finish jump", kDim);
                    break;
                case FeatureKind::Ring: {
                    checkered(f.area);
                    // The ring is not in the layout, so it is drawn at a set place past the
                    // trigger: 7 m square, starting 3 m beyond z1. With z1 = 200 it spans Z 203 to
                    // 210, inside the 12 m that writeLevelMap adds to the picture for it. Moving
                    // it further needs that margin raised too.
                    const Area ring{f.area.midX() - 3.5f, f.area.midX() + 3.5f, f.area.z1 + 3,
                                    f.area.z1 + 10};
                    rect(ring, hex(0x7E57C2, 0.5f));
                    outline(ring, hex(0xE8DAEF), 2);
                    label(f.area.midZ(), "ring: bout needs fat > 50", hex(0xE8DAEF), f.path);
                    break;
                }
                case FeatureKind::FaceOff: {
                    // The stage beyond the trigger, where the runner stands up to its opponent.
                    bar(f.area, hex(0xD35400), 4);
                    // Like the ring, placed relative to the trigger: 6 m wide and from 1 to 9 m
                    // beyond z1, which also has to fit in writeLevelMap's 12 m margin.
                    const Area stage{f.area.midX() - 3, f.area.midX() + 3, f.area.z1 + 1,
                                     f.area.z1 + 9};
                    rect(stage, hex(0x8E6E53, 0.6f));
                    outline(stage, hex(0xF5CBA7), 2);
                    label(f.area.midZ(), "face-off: fat >= " + std::to_string(f.value) + " wins",
                          hex(0xF5CBA7), f.path);
                    break;
                }
                default:
                    break;
            }
        }
    }

    // Two rows of 6-pixel squares centred on the area's middle Z, so the band is 12 pixels high
    // whatever the area's depth. The rows swap colours on the parity of i, which gives the
    // chequer.
    void checkered(const Area& a) {
        const float y = v_.py(a.midZ());
        int i = 0;
        for (float x = v_.px(a.x0); x < v_.px(a.x1); x += 6, ++i) {
            c_.fillRect(x, y - 6, x + 6, y, i % 2 ? kText : hex(0x17202A));
            c_.fillRect(x, y, x + 6, y + 6, i % 2 ? hex(0x17202A) : kText);
        }
    }

    // Runs after path() so the discs and their numbers stay readable where the replay passes
    // through them.
    void food() {
        for (const Feature& f : l_.features) {
            if (f.kind != FeatureKind::Food) continue;
            const bool fat = f.value > 0;
            const float x = v_.px(f.start.x), y = v_.py(f.start.z);
            // Food up on a raised platform has a lilac rim: only the bonus jump reaches it.
            c_.fillDisc(x, y, 6.5f, f.top > 10 ? hex(0xE8DAEF) : hex(0x111111));
            c_.fillDisc(x, y, 5.5f, fat ? hex(0xF39C12) : hex(0x2ECC71));
            c_.text(x + 7, y - 13, signedInt(f.value), 11, fat ? hex(0xFAD7A0) : hex(0xABEBC6));
        }
    }

    // Joins neighbouring points with lines, each in the colour of the fat at its later end, so a
    // change of fat shows on the segment leading to it. White marks the start and the final fat's
    // colour the end; an empty replay draws nothing.
    void path(const std::vector<PathPoint>& pts) {
        for (size_t i = 1; i < pts.size(); ++i) {
            const PathPoint& a = pts[i - 1];
            const PathPoint& b = pts[i];
            // A jump up to or down from a raised platform is drawn as a thin dashed link.
            const bool air = std::abs(a.y - b.y) > 5 || std::abs(a.z - b.z) > 6;
            c_.line(v_.px(a.x), v_.py(a.z), v_.px(b.x), v_.py(b.z), fatColor(b.fat),
                    air ? 1.5f : 3.5f);
        }
        if (!pts.empty()) {
            c_.fillDisc(v_.px(pts.front().x), v_.py(pts.front().z), 5, hex(0xFFFFFF));
            c_.fillDisc(v_.px(pts.back().x), v_.py(pts.back().z), 5, fatColor(pts.back().fat));
        }
    }

    void ruler(float zMin, float zMax) {
        // Rounds up to the first multiple of 10 inside the picture: zMin -14 starts at -10, and
        // zMin 3 starts at 10.
        for (int z = static_cast<int>(std::ceil(zMin / 10) * 10); z <= zMax; z += 10) {
            const float y = v_.py(static_cast<float>(z));
            c_.fillRect(kLeft - 8, y, kLeft - 2, y + 1, kDim);
            const std::string s = std::to_string(z);
            // Subtracting the text's width right-aligns the numbers against their ticks.
            c_.text(kLeft - 10 - c_.textWidth(s, 11), y - 7, s, 11, kDim);
        }
    }

    // The labels in the right column, top to bottom, pushed down where they would overlap,
    // each with a leader line to its place on the track.
    void labels() {
        // The push-down below works from one label to the next and needs them in picture order. A
        // stable sort keeps labels at the same height in the order they were queued.
        std::stable_sort(labels_.begin(), labels_.end(),
                         [](const Label& a, const Label& b) { return a.y < b.y; });
        const float x = v_.px(kTrackHalf) + 24;
        float next = kHeader;
        for (const Label& l : labels_) {
            // A label wants to be centred on its feature but may not rise above the end of the
            // previous one. With features at y 200 and 204, the first text goes to 194 and the
            // second to 207 instead of 198, its leader line slanting down to it.
            const float y = std::max(l.y - 6, next);
            c_.line(v_.px(kTrackHalf) + 2, l.y, x - 3, y + 6, hex(0x566573), 1);
            c_.text(x, y, l.text, 11, l.color);
            next = y + 13;
        }
    }

  private:
    struct Label {
        float y;
        std::string text;
        Color color;
    };
    MapCanvas& c_;
    // Kept by reference, so the caller's View must have its zTop set before drawing starts.
    const View& v_;
    const LevelLayout& l_;
    std::map<std::string, const ObstacleReport*> reports_;
    std::vector<Label> labels_;
};

// Breaks a long line into lines of at most `width` pixels at spaces.
std::vector<std::string> wrap(const MapCanvas& c, const std::string& s, float px, float width) {
    std::vector<std::string> out;
    std::string line;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(' ', i);
        if (j == std::string::npos) j = s.size();
        const std::string word = s.substr(i, j - i);
        const std::string trial = line.empty() ? word : line + " " + word;
        // The check for an empty line lets a word wider than the limit stand on a line of its own;
        // without it an empty line would be pushed first.
        if (!line.empty() && c.textWidth(trial, px) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = trial;
        }
        // Steps over the space. After the last word j is s.size(), so i passes the end and the
        // loop stops.
        i = j + 1;
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// Lays the header out downward from y, which moves 15 pixels for each verdict line. With n lines
// the scale's numbers start at 74 + 15n: 89 for one line and 119 for three, while a fourth would
// put them at 134, onto the closing note at 132.
void header(MapCanvas& c, const LevelLayout& l, const LevelReport& r, bool hasPath) {
    c.text(12, 10, l.name + (l.wrestling ? "  (wrestling)" : ""), 18, kText);
    float y = 36;
    const std::string verdict =
        r.winnable ? "winnable: fat at the " + std::string(l.wrestling ? "ring " : "finish ") +
                         std::to_string(r.finishMin) + ".." + std::to_string(r.finishMax)
                   : "CANNOT BE WON: " + r.failure;
    for (const std::string& line : wrap(c, verdict, 12, static_cast<float>(c.width()) - 24)) {
        c.text(12, y, line, 12, r.winnable ? hex(0x82E0AA) : hex(0xF1948A));
        y += 15;
    }
    y += 4;
    // The food legend.
    c.fillDisc(18, y + 7, 5.5f, hex(0xF39C12));
    c.text(28, y, "fattening food (+power)", 11, kText);
    c.fillDisc(188, y + 7, 5.5f, hex(0x2ECC71));
    c.text(198, y, "slimming food (-power)", 11, kText);
    y += 18;
    // The path's fat scale.
    const std::string title = hasPath ? "replay path, coloured by fat:" : "fat scale (no replay):";
    c.text(12, y, title, 11, kText);
    const float x0 = 12 + c.textWidth(title, 11) + 8, x1 = static_cast<float>(c.width()) - 20;
    for (float x = x0; x < x1; x += 1) {
        // Maps the pixel's place along the bar to fat from -20 to 200, a span of 220: halfway
        // gives 90. The ends match the range fatColor clamps to, so the bar shows the full scale.
        const int fat = static_cast<int>(std::lround(-20 + (x - x0) / (x1 - x0) * 220));
        c.fillRect(x, y + 2, x + 1, y + 12, fatColor(fat));
    }
    for (int fat : {-20, 0, 50, 100, 150, 200}) {
        // The inverse of the mapping above, so ticks sit under their colours: fat 50 falls at
        // 70/220, about 32% along. Change both together.
        const float x = x0 + static_cast<float>(fat + 20) / 220 * (x1 - x0);
        c.fillRect(x, y + 12, x + 1, y + 16, kText);
        const std::string s = std::to_string(fat);
        c.text(x - c.textWidth(s, 10) / 2, y + 16, s, 10, kDim);
    }
    c.text(12, static_cast<float>(kHeader) - 18,
           "1 m = " + std::to_string(static_cast<int>(kScale)) + " px; the run goes up; labels: " +
               "what an obstacle needs (fat a runner can arrive with)",
           10, kDim);
}

}  // namespace

// Blends linearly between the two stops around the value. Fat 65 lies halfway from 30 to 100, so t
// is 0.5 and the colour is midway between green and yellow.
Color fatColor(int fat) {
    // Stops of the scale: thin blue, green at 30, yellow at 100, red at 200.
    struct Stop {
        float fat;
        Color c;
    };
    static const Stop stops[] = {
        {-20, hex(0x3498DB)}, {30, hex(0x2ECC71)}, {100, hex(0xF4D03F)}, {200, hex(0xE74C3C)}};
    // Keeps the value within the first and last stops, so t stays between 0 and 1 and the blend
    // does not run past the end colours.
    const float f = std::clamp(static_cast<float>(fat), -20.0f, 200.0f);
    for (size_t i = 1; i < std::size(stops); ++i) {
        if (f <= stops[i].fat) {
            const float t = (f - stops[i - 1].fat) / (stops[i].fat - stops[i - 1].fat);
            return stops[i - 1].c + (stops[i].c - stops[i - 1].c) * t;
        }
    }
    return stops[std::size(stops) - 1].c;
}

// Returns false with a reason in `error` when the font cannot be loaded or the PNG cannot be
// written. An empty path is valid: the map is drawn without a replay and the header says so.
bool writeLevelMap(const LevelLayout& layout, const LevelReport& report,
                   const std::vector<PathPoint>& path, const std::string& file,
                   std::string& error) {
    // From a little before the start to a little past the finish or the ring.
    float zMin = layout.start.z - 4, zEnd = layout.start.z + 20;
    // The farthest finale decides the top of the picture. A level with none of these features
    // keeps the 20 m past the start set above.
    for (const Feature& f : layout.features) {
        if (f.kind == FeatureKind::Finish || f.kind == FeatureKind::Ring ||
            f.kind == FeatureKind::FaceOff)
            zEnd = std::max(zEnd, f.area.z1 + (f.kind == FeatureKind::Finish ? 20 : 12));
    }
    // Extends the picture for a replay that runs on past the finale, by at most 40 m per point
    // beyond the end reached so far: with zEnd at 200, a point at 230 moves it to 230 and one at
    // 500 to 240.
    for (const PathPoint& p : path) zEnd = std::max(zEnd, std::min(p.z, zEnd + 40));
    const float zMax = zEnd;
    View v;
    v.zTop = zMax;
    const int width = static_cast<int>(kLeft + 2 * kTrackHalf * kScale + kLabels);
    // The extra 12 pixels leave a margin below the lowest Z.
    const int height = static_cast<int>(kHeader + (zMax - zMin) * kScale + 12);
    MapCanvas c(width, height, kBackground);
    // Done before any drawing because the ruler, the labels and the header write or measure text.
    if (!c.loadFont(kMapFont, error)) return false;
    Painter p(c, v, layout, report);
    // The order here is the stacking order. labels() comes last of the passes since it sorts and
    // places what the earlier ones queued.
    p.ruler(zMin, zMax);
    p.floors();
    p.surfaces();
    p.obstacles();
    p.path(path);
    p.food();
    p.labels();
    // The header over anything drawn beyond the top of the track.
    c.fillRect(0, 0, static_cast<float>(width), kHeader - 4, kBackground);
    header(c, layout, report, !path.empty());
    return c.writePng(file, error);
}

}  // namespace chonktools
