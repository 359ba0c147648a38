/*
 * Turns anchors, pivot and size delta into rectangles measured against the parent's, and keeps
 * them in step with the Transform, whose local position is the pivot point. Sizes are computed on
 * demand, asking up the parent chain until a root answers with its fixed size. The basic setters
 * run Sync, change a field, then Apply: Sync takes in a position written from outside, Apply
 * writes the new one back. Row and grid layouts build on those setters, pinning each child to the
 * parent's upper-left corner.
 */
#include <algorithm>

#include "platform/ui.h"

namespace tb {

namespace {
Vec2 Lerp2(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

RectTransform* RectTransform::parentRect() const {
    GameObject* p = gameObject().parent();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

// Anchors span a share of the parent and the delta is added to it: in a parent 200 wide, anchors
// at 0 and 1 with a delta of -20 give 180. Without a parent rectangle only the delta counts.
Vec2 RectTransform::size() const {
    if (isRoot_) return rootSize_;
    RectTransform* p = parentRect();
    Vec2 ps = p ? p->size() : Vec2{0, 0};
    return sizeDelta_ + (anchorMax_ - anchorMin_) * ps;
}

UiRect RectTransform::rect() const {
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The pivot's local position when the anchored position is zero: the anchor point (blended by the pivot for
// stretched anchors) measured from the parent's pivot.
Vec2 RectTransform::AnchorReference() const {
    if (isRoot_) return {0, 0};
    RectTransform* p = parentRect();
    if (!p) return {0, 0};
    Vec2 ps = p->size();
    return ps * (Lerp2(anchorMin_, anchorMax_, pivot_) - p->pivot_);
}

// Has to run before an anchor or the pivot changes, because an outside move is converted with
// AnchorReference, which reads them. When only the parent resizes, the local position still equals
// written_, so anchored_ stays and the next Apply moves the Transform.
void RectTransform::Sync() const {
    Vec3 lp = gameObject().transform().localPosition();
    Vec2 cur{lp.x, lp.y};
    if (synced_ && cur == written_) return;
    // Someone moved the Transform (or re-parented the object): the rectangle follows it.
    anchored_ = cur - AnchorReference();
    written_ = cur;
    synced_ = true;
}

void RectTransform::Apply() {
    Sync();
    if (isRoot_) return;
    Vec2 want = AnchorReference() + anchored_;
    Transform& t = gameObject().transform();
    Vec3 lp = t.localPosition();
    if (lp.x != want.x || lp.y != want.y) t.SetLocalPosition({want.x, want.y, lp.z});
    written_ = want;
}

Vec2 RectTransform::anchoredPosition() const {
    Sync();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    Sync();
    anchored_ = v;
    Apply();
}

void RectTransform::SetAnchorMin(Vec2 v) {
    Sync();
    anchorMin_ = v;
    Apply();
}
void RectTransform::SetAnchorMax(Vec2 v) {
    Sync();
    anchorMax_ = v;
    Apply();
}
void RectTransform::SetAnchors(Vec2 mn, Vec2 mx) {
    Sync();
    anchorMin_ = mn;
    anchorMax_ = mx;
    Apply();
}
void RectTransform::SetPivot(Vec2 v) {
    Sync();
    pivot_ = v;
    Apply();
}
void RectTransform::SetSizeDelta(Vec2 v) {
    Sync();
    sizeDelta_ = v;
    Apply();
}

// Solves size() for the delta: for 180 in a parent 200 wide with anchors at 0 and 1, the delta is
// -20.
void RectTransform::SetSize(Vec2 s) {
    RectTransform* p = parentRect();
    Vec2 ps = (p && !isRoot_) ? p->size() : Vec2{0, 0};
    SetSizeDelta(s - (anchorMax_ - anchorMin_) * ps);
}

Vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
Vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vec2{1, 1} - pivot_); }

void RectTransform::SetOffsetMin(Vec2 v) {
    // The opposite corner is read before sizeDelta_ changes, since it is derived from it. With the
    // maximum at 50, v at -30 and pivot 0.5, the delta becomes 80 and the anchored position 10,
    // which leaves the maximum at 50.
    Vec2 mx = offsetMax();
    Sync();
    sizeDelta_ = mx - v;
    anchored_ = v + sizeDelta_ * pivot_;
    Apply();
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 mn = offsetMin();
    Sync();
    sizeDelta_ = v - mn;
    anchored_ = mn + sizeDelta_ * pivot_;
    Apply();
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 sz) {
    Sync();
    anchorMin_ = anchorMax_ = pivot_ = anchor;
    sizeDelta_ = sz;
    anchored_ = position;
    Apply();
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    Sync();
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    pivot_ = {0.5f, 0.5f};
    // Insets of 10 left and 30 right give a width delta of -40 and a shift of -10: in a parent 200
    // wide the rectangle covers 10 to 170.
    sizeDelta_ = {-(left + right), -(bottom + top)};
    anchored_ = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    Apply();
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    UiRect r = rect();
    Mat4 m = gameObject().transform().localToWorldMatrix();
    // Goes round the outline from the lower left; worldCenter needs corners 0 and 2 opposite, and
    // ContainsWorldPoint needs neighbours to share an edge.
    const Vec2 c[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(c[i].x, c[i].y, 0, 1));
}

Vec3 RectTransform::worldCenter() const {
    Vec3 c[4];
    GetWorldCorners(c);
    return (c[0] + c[2]) * 0.5f;
}

bool RectTransform::ContainsWorldPoint(Vec2 p) const {
    Vec3 c[4];
    GetWorldCorners(c);
    // Inside a convex quad: on the same side of every edge.
    int pos = 0, neg = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a{c[i].x, c[i].y}, b{c[(i + 1) % 4].x, c[(i + 1) % 4].y};
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross > 1e-4f) ++pos;
        if (cross < -1e-4f) ++neg;
    }
    // Only mixed signs reject, so the winding does not matter and a point on an edge counts as
    // inside.
    return !(pos && neg);
}

// -------------------------------------------------------------------------------------------------------------

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (GameObject* ch : gameObject().children())
        if (ch->activeSelf() && !ch->destroyed())
            if (auto* rt = ch->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

namespace {
// 0, 0.5 or 1 along x and along y (y counted from the top) for an alignment.
Vec2 AlignFactors(TextAnchor a) {
    int i = int(a);
    return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};
}

// Puts a child's rectangle with its upper-left corner at (x, -y) from the parent's upper-left corner.
void PlaceChild(RectTransform& ch, float x, float y) {
    // Read first: once the anchors collapse to one point, a stretched child would lose the
    // parent's share of its size.
    Vec2 s = ch.size();
    Vec2 pv = ch.pivot();
    if (ch.anchorMin() != Vec2{0, 1} || ch.anchorMax() != Vec2{0, 1}) {
        ch.SetAnchors({0, 1}, {0, 1});
        ch.SetSizeDelta(s);
    }
    // The anchored position is the pivot's, not the corner's: x 10, y 20, size 100 by 40 and pivot
    // 0.5 give {60, -40}.
    ch.SetAnchoredPosition({x + s.x * pv.x, -y - s.y * (1 - pv.y)});
}
}  // namespace

void RowLayout::Arrange() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    auto kids = LayoutChildren();
    int axis = vertical ? 1 : 0;
    float gap = spacing[axis];
    float along = 0, across = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        Vec2 s = kids[i]->size();
        along += s[axis] + (i ? gap : 0);
        across = std::max(across, s[1 - axis]);
    }
    Vec2 padMin{paddingLeft, paddingTop}, padSum{paddingLeft + paddingRight, paddingTop + paddingBottom};
    if (fitToContent) {
        Vec2 sz = self->size();
        sz[axis] = along + padSum[axis];
        self->SetSize(sz);
    }
    Vec2 box = self->size() - padSum;
    Vec2 f = AlignFactors(childAlignment);
    // Leftover space is split by the alignment: 300 of room for 200 of children, centred, starts
    // 50 past the padding.
    float pos = padMin[axis] + (box[axis] - along) * f[axis];
    for (RectTransform* k : kids) {
        Vec2 s = k->size();
        float cross = padMin[1 - axis] + (box[1 - axis] - s[1 - axis]) * f[1 - axis];
        if (vertical)
            PlaceChild(*k, cross, pos);
        else
            PlaceChild(*k, pos, cross);
        pos += s[axis] + gap;
    }
}

void GridLayout::Arrange() {
    auto* self = GetComponent<RectTransform>();
    if (!self) return;
    auto kids = LayoutChildren();
    Vec2 box = self->size() - Vec2{paddingLeft + paddingRight, paddingTop + paddingBottom};
    int cols = columns;
    // n columns need n - 1 spacings, hence the one added to the width: 320 with cells of 100 and
    // spacing 10 gives 330 / 110 = 3. The small addend keeps a quotient just under a whole number
    // from losing a column.
    if (cols <= 0) cols = std::max(1, int((box.x + spacing.x) / (cellSize.x + spacing.x) + 1e-4f));
    int rows = kids.empty() ? 0 : int((kids.size() + cols - 1) / cols);
    int usedCols = std::min<int>(cols, int(kids.size()));
    float w = usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x;
    float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    if (fitToContent) {
        Vec2 sz = self->size();
        sz.y = h + paddingTop + paddingBottom;
        self->SetSize(sz);
        box.y = h;
    }
    Vec2 f = AlignFactors(childAlignment);
    float ox = paddingLeft + (box.x - w) * f.x, oy = paddingTop + (box.y - h) * f.y;
    for (size_t i = 0; i < kids.size(); ++i) {
        RectTransform* k = kids[i];
        if (k->size() != cellSize) {
            k->SetAnchors({0, 1}, {0, 1});
            k->SetSizeDelta(cellSize);
        }
        int c = int(i) % cols, r = int(i) / cols;
        PlaceChild(*k, ox + c * (cellSize.x + spacing.x), oy + r * (cellSize.y + spacing.y));
    }
}

}  // namespace tb
