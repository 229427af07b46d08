// Anchors the app library when no shared app sources exist yet.
namespace chonk_app_anchor {
int anchor() { return 0; }
}  // namespace chonk_app_anchor
