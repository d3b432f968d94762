// The cut of a page's text components into blocks at wide white gaps and
// at rules (a recursive cut across rows and columns), the refinement of each
// block on the full page, and the reading order read off the cut tree.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "layout_steps.h"

namespace vorudizo::layout {

namespace {

// Gap widths in units of the node's character size (reduced pixels).
constexpr double kMinCutGap = 0.9;   // narrower gaps never part blocks
constexpr double kGapRatio = 1.8;    // ... wider ones do when this many times the typical gap
constexpr double kSureCutGap = 1.5;  // and wider still always do
constexpr double kRuleSpan = 0.6;    // part of the node a rule in a gap must run along
constexpr double kOneLine = 3.0;     // a node no thicker that nothing parts across holds one line ...
constexpr double kInLineCut = 3.0;   // ... which parts only at gaps this wide (spaces stay inside)
constexpr double kAttachReach = 0.6; // small marks join a block this close
constexpr double kDominantGap = 0.5; // of the widest cut: narrower cuts wait for the parts
constexpr size_t kFewGaps = 3;       // fewer gaps than this in a node: the page's line gap is the typical one

enum Axis { kAcrossRows = 0, kAcrossColumns = 1 };  // a cut along white rows stacks its parts

struct Gap {
    int start = 0;
    int end = 0;
    bool ruled = false;
    int width() const { return end - start; }
};

struct Node {
    Axis axis = kAcrossRows;
    std::vector<int> children;  // nodes, in page order (top to bottom, left to right)
    int block = -1;             // leaves only
};

int Lo(const Box& b, Axis axis) { return axis == kAcrossRows ? b.top : b.left; }
int Hi(const Box& b, Axis axis) { return axis == kAcrossRows ? b.bottom : b.right; }
int CrossLo(const Box& b, Axis axis) { return axis == kAcrossRows ? b.left : b.top; }
int CrossHi(const Box& b, Axis axis) { return axis == kAcrossRows ? b.right : b.bottom; }

Box Union(const Box& a, const Box& b) {
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

int Median(std::vector<int> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

class Cutter {
public:
    Cutter(const std::vector<Component>& components, const LayoutPage& page) : components_(components), page_(page) {
        for (const Component& c : components) {
            if (c.kind == ComponentKind::Rule) rules_.push_back(c.box);
        }
    }

    std::vector<Block> Run() {
        std::vector<int> text;
        for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
            if (components_[i].kind == ComponentKind::Text) text.push_back(i);
        }
        if (text.empty()) return {};
        // The page's gap between lines: the typical gap of the axis that
        // has the most (lines stack across it), for nodes with too few gaps
        // of their own to tell a line gap from a block gap.
        {
            const Box page = Bounds(text);
            std::vector<int> rows, columns;
            for (const Gap& g : FindGaps(text, page, kAcrossRows)) rows.push_back(g.width());
            for (const Gap& g : FindGaps(text, page, kAcrossColumns)) columns.push_back(g.width());
            lineGap_ = Median(rows.size() >= columns.size() ? rows : columns);
            pageCell_ = Thickness(text);
        }
        const int root = Cut(std::move(text));
        AttachSmallMarks();
        for (Block& b : blocks_) Refine(&b);
        std::vector<Block> ordered;
        Collect(root, &ordered);
        // A block whose ink the tightening lost (the marks of the reduction
        // only) holds no text.
        ordered.erase(std::remove_if(ordered.begin(), ordered.end(),
                                     [](const Block& b) { return b.rect.right <= b.rect.left; }),
                      ordered.end());
        return ordered;
    }

private:
    Box Bounds(const std::vector<int>& members) const {
        Box box = components_[members.front()].box;
        for (const int m : members) box = Union(box, components_[m].box);
        return box;
    }

    int Thickness(const std::vector<int>& members) const {
        std::vector<Box> boxes;
        boxes.reserve(members.size());
        for (const int m : members) boxes.push_back(components_[m].box);
        return std::max(1, TypicalThickness(boxes));
    }

    std::vector<Gap> FindGaps(const std::vector<int>& members, const Box& node, Axis axis) const {
        std::vector<std::pair<int, int>> spans;
        spans.reserve(members.size());
        for (const int m : members) spans.emplace_back(Lo(components_[m].box, axis), Hi(components_[m].box, axis));
        std::sort(spans.begin(), spans.end());
        std::vector<Gap> gaps;
        int reach = spans.front().second;
        for (const auto& [lo, hi] : spans) {
            if (lo > reach) gaps.push_back(Gap{reach, lo, false});
            reach = std::max(reach, hi);
        }
        const int crossExtent = CrossHi(node, axis) - CrossLo(node, axis);
        for (Gap& g : gaps) {
            for (const Box& r : rules_) {
                const int overlap = std::min(CrossHi(r, axis), CrossHi(node, axis)) -
                                    std::max(CrossLo(r, axis), CrossLo(node, axis));
                if (Lo(r, axis) >= g.start && Hi(r, axis) <= g.end && overlap >= kRuleSpan * crossExtent) {
                    g.ruled = true;
                    break;
                }
            }
        }
        return gaps;
    }

    // The gaps that part the node along one axis. A rule parts it at any
    // width, unless most gaps hold one (rules between every line of a
    // ruled block keep it one block).
    // lineThickness: the node's extent across its one line when it is one
    // line along this axis, 0 otherwise.
    std::vector<Gap> ChooseCuts(const std::vector<Gap>& gaps, int cell, int lineThickness) const {
        if (gaps.empty()) return {};
        std::vector<int> widths;
        int ruled = 0;
        for (const Gap& g : gaps) {
            widths.push_back(g.width());
            ruled += g.ruled ? 1 : 0;
        }
        const double typical = gaps.size() >= kFewGaps ? Median(widths) : lineGap_;
        const double threshold = lineThickness > 0 ? kInLineCut * lineThickness
                                              : std::max(kMinCutGap * cell, std::min(kGapRatio * typical, kSureCutGap * cell));
        const bool rulesPart = ruled > 0 && 2 * ruled <= std::max<int>(2, static_cast<int>(gaps.size()));
        std::vector<Gap> cuts;
        for (const Gap& g : gaps) {
            if (g.width() >= threshold || (rulesPart && g.ruled)) cuts.push_back(g);
        }
        return cuts;
    }

    // The members of a node parted at the cuts along one axis, in order.
    std::vector<std::vector<int>> Parts(const std::vector<int>& members, const std::vector<Gap>& cuts, Axis axis) const {
        std::vector<std::vector<int>> parts(cuts.size() + 1);
        for (const int m : members) {
            const int lo = Lo(components_[m].box, axis);
            const auto after = std::upper_bound(cuts.begin(), cuts.end(), lo,
                                                [](int v, const Gap& g) { return v < g.end; });
            parts[after - cuts.begin()].push_back(m);
        }
        return parts;
    }

    // Whether `line` (the members on one side of `gap`) is one line that
    // goes on from a line of `other` across the gap: a line longer than the
    // rest of its block runs on alone past their ends, and the blank after a
    // full stop there is as wide as a gap between blocks. `line` is one line
    // along the gap's axis at least two cells long, the gap is a space such
    // a line keeps, and the members of `other` level with it are one line
    // of the same band that reaches the gap.
    bool ContinuesLine(const std::vector<int>& line, const std::vector<int>& other, const Gap& gap, Axis axis) const {
        const Box box = Bounds(line);
        const int thickness = CrossHi(box, axis) - CrossLo(box, axis);
        const int length = Hi(box, axis) - Lo(box, axis);
        const Axis across = axis == kAcrossRows ? kAcrossColumns : kAcrossRows;
        if (thickness <= 0 || length < 2 * thickness || thickness > kOneLine * Thickness(line) ||
            gap.width() >= kInLineCut * thickness || !FindGaps(line, box, across).empty()) {
            return false;
        }
        const bool lineAfter = Lo(box, axis) >= gap.end;
        int crossLo = 0, crossHi = 0;
        bool level = false, reaches = false;
        for (const int m : other) {
            const Box& b = components_[m].box;
            if (CrossHi(b, axis) <= CrossLo(box, axis) || CrossLo(b, axis) >= CrossHi(box, axis)) continue;
            crossLo = level ? std::min(crossLo, CrossLo(b, axis)) : CrossLo(b, axis);
            crossHi = level ? std::max(crossHi, CrossHi(b, axis)) : CrossHi(b, axis);
            level = true;
            reaches = reaches || (lineAfter ? Hi(b, axis) >= gap.start : Lo(b, axis) <= gap.end);
        }
        return level && reaches && 2 * std::abs(crossLo - CrossLo(box, axis)) <= thickness &&
               2 * std::abs(crossHi - CrossHi(box, axis)) <= thickness;
    }

    // The cuts left when every gap that a line merely runs on across (see
    // ContinuesLine) is taken as a space inside it.
    std::vector<Gap> DropSpacesInLines(const std::vector<int>& members, const std::vector<Gap>& cuts, Axis axis) const {
        if (cuts.empty()) return cuts;
        const std::vector<std::vector<int>> parts = Parts(members, cuts, axis);
        std::vector<Gap> kept;
        std::vector<int> before = parts.front();  // everything since the last kept cut
        for (size_t k = 0; k < cuts.size(); ++k) {
            const std::vector<int>& after = parts[k + 1];
            if (!cuts[k].ruled && (ContinuesLine(after, before, cuts[k], axis) || ContinuesLine(before, after, cuts[k], axis))) {
                before.insert(before.end(), after.begin(), after.end());
            } else {
                kept.push_back(cuts[k]);
                before = after;
            }
        }
        return kept;
    }

    static int Widest(const std::vector<Gap>& cuts) {
        int widest = 0;
        for (const Gap& g : cuts) widest = std::max(widest, g.width());
        return widest;
    }

    int Cut(std::vector<int> members) {
        const Box node = Bounds(members);
        const int cell = Thickness(members);
        const std::vector<Gap> rowGaps = FindGaps(members, node, kAcrossRows);
        const std::vector<Gap> columnGaps = FindGaps(members, node, kAcrossColumns);
        // One line: nothing parts it across, and it is long and thin. Its
        // own thickness is the cell, which narrow glyphs (digits) would not give.
        const auto oneLine = [&](const std::vector<Gap>& across, int thickness, int length) {
            return across.empty() && thickness <= length && thickness <= kOneLine * cell ? thickness : 0;
        };
        const std::vector<Gap> rowCuts =
            DropSpacesInLines(members, ChooseCuts(rowGaps, cell, oneLine(columnGaps, node.width(), node.height())), kAcrossRows);
        const std::vector<Gap> columnCuts = DropSpacesInLines(
            members, ChooseCuts(columnGaps, cell, oneLine(rowGaps, node.height(), node.width())), kAcrossColumns);
        const int index = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        if (rowCuts.empty() && columnCuts.empty()) {
            Block block;
            block.reduced = node;
            block.charSize = cell;
            block.members = std::move(members);
            nodes_[index].block = static_cast<int>(blocks_.size());
            blocks_.push_back(block);
            return index;
        }
        // Columns of horizontal text are parted before the white rows that
        // happen to cross all of them, and the tiers of vertical text before
        // the gaps between their lines; a clear band across the whole node
        // (a heading, a running head) comes first either way.
        Axis axis;
        if (rowCuts.empty()) {
            axis = kAcrossColumns;
        } else if (columnCuts.empty()) {
            axis = kAcrossRows;
        } else if (VoteLineDirection(components_, members, pageCell_) == RECOG_VERTICAL || Widest(rowCuts) >= kSureCutGap * cell) {
            axis = kAcrossRows;
        } else {
            axis = kAcrossColumns;
        }
        // The widest gaps part the node first; narrower ones are weighed
        // again inside each part, where a space within one line is seen as such.
        std::vector<Gap> cuts = axis == kAcrossRows ? rowCuts : columnCuts;
        const int widest = Widest(cuts);
        cuts.erase(std::remove_if(cuts.begin(), cuts.end(),
                                  [&](const Gap& g) { return !g.ruled && g.width() < kDominantGap * widest; }),
                   cuts.end());
        std::vector<std::vector<int>> parts = Parts(members, cuts, axis);
        nodes_[index].axis = axis;
        for (std::vector<int>& part : parts) {
            assert(!part.empty());
            const int child = Cut(std::move(part));
            nodes_[index].children.push_back(child);
        }
        return index;
    }

    // Marks too small to shape the cut (punctuation, dots) join the block
    // they lie next to; the others are specks.
    void AttachSmallMarks() {
        for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
            const Component& c = components_[i];
            if (c.kind != ComponentKind::Small) continue;
            const int cx2 = c.box.left + c.box.right;  // doubled centre
            const int cy2 = c.box.top + c.box.bottom;
            for (Block& b : blocks_) {
                const int reach = static_cast<int>(kAttachReach * b.charSize);
                if (cx2 >= 2 * (b.reduced.left - reach) && cx2 < 2 * (b.reduced.right + reach) &&
                    cy2 >= 2 * (b.reduced.top - reach) && cy2 < 2 * (b.reduced.bottom + reach)) {
                    b.reduced = Union(b.reduced, c.box);
                    b.members.push_back(i);
                    break;
                }
            }
        }
    }

    void Refine(Block* b) const {
        b->rect = TightenToText(page_, components_, *b);
        b->charSize = b->charSize * kReduction;
        b->direction = DecideDirection(page_, b->rect, b->charSize, VoteLineDirection(components_, b->members, pageCell_));
    }

    // Leaves in reading order: stacked parts top to bottom; parts side by
    // side left to right, or right to left when most of their text is vertical.
    void Collect(int index, std::vector<Block>* out) const {
        const Node& node = nodes_[index];
        if (node.block >= 0) {
            out->push_back(blocks_[node.block]);
            return;
        }
        std::vector<size_t> starts{out->size()};  // where each child's blocks begin, then the end
        for (const int child : node.children) {
            Collect(child, out);
            starts.push_back(out->size());
        }
        if (node.axis != kAcrossColumns) return;
        long long vertical = 0, horizontal = 0;
        for (size_t i = starts.front(); i < out->size(); ++i) {
            const Rect& r = (*out)[i].rect;
            const long long area = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
            ((*out)[i].direction == RECOG_VERTICAL ? vertical : horizontal) += area;
        }
        if (vertical <= horizontal) return;
        // The children in reverse, each keeping its own order.
        std::vector<Block> reversed;
        for (size_t k = node.children.size(); k-- > 0;) {
            reversed.insert(reversed.end(), out->begin() + starts[k], out->begin() + starts[k + 1]);
        }
        std::copy(reversed.begin(), reversed.end(), out->begin() + starts.front());
    }

    const std::vector<Component>& components_;
    const LayoutPage& page_;
    std::vector<Box> rules_;
    int lineGap_ = 0;  // reduced pixels
    int pageCell_ = 0;  // the typical thickness of all the page's text, reduced pixels
    std::vector<Node> nodes_;
    std::vector<Block> blocks_;
};

}  // namespace

std::vector<Block> CutIntoBlocks(const std::vector<Component>& components, const LayoutPage& page) {
    return Cutter(components, page).Run();
}

}  // namespace vorudizo::layout
