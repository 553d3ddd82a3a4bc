// The atlas's k-d tree: built from the entries, written as plain records and restored from them
// with every record checked; see atlas_index.h.
#include "fit/atlas_index.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace fit {

namespace {

// Entries a leaf holds at most: small enough that a search scans few, large enough that the tree
// stays shallow and small.
constexpr std::size_t LeafSize = 16;
// Ten times deeper than the tree of the full atlas (ninety levels at its deepest: nanoflann splits
// a box at its middle, not at the median, so a crowded region goes deep), shallow enough that a
// search, which recurses once a level, stays within a small part of any stack.
constexpr std::size_t MaxDepth = 1000;

// The saved tree: a head (values, leaf size, entries, nodes, then the box, low and high per
// value), the entries in the tree's order, then the nodes depth-first, each a feature (-1 for a
// leaf) and two words: a leaf's first and end position in that order, or a split's low and high.
constexpr std::size_t HeadBytes = 4 + 4 + 8 + 8 + AtlasIndexedValues * 2 * 4;
constexpr std::size_t NodeBytes = 12;
constexpr std::int32_t LeafFeature = -1;

class Writer {
public:
    template <class T> void put(T value)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    }
    std::vector<unsigned char> out;
};

// Reads values in turn; `failed` once a read would pass the end, and zeros from then on.
class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) { }
    template <class T> T take()
    {
        T value{};
        if (bytes_.size() - at_ < sizeof value) {
            failed = true;
            return value;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::size_t left() const { return bytes_.size() - at_; }
    bool failed = false;

private:
    std::span<const unsigned char> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

AtlasIndex::AtlasIndex(std::vector<float> values)
    : source{std::move(values)},
      tree(AtlasIndexedValues, source, nanoflann::KDTreeSingleIndexAdaptorParams(LeafSize))
{
    // The tree's constructor has built it.
}

AtlasIndex::AtlasIndex(std::vector<float> values, Unbuilt)
    : source{std::move(values)},
      tree(AtlasIndexedValues, source,
           nanoflann::KDTreeSingleIndexAdaptorParams(
               LeafSize, nanoflann::KDTreeSingleIndexAdaptorFlags::SkipInitialBuildIndex))
{
}

std::vector<unsigned char> AtlasIndex::saved() const
{
    using Node = Tree::Node;
    std::vector<const Node*> nodes;
    // Depth first, the first child before the second, as a restore links them again.
    std::vector<const Node*> pending;
    if (tree.root_node)
        pending.push_back(tree.root_node);
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        if (node->child1 || node->child2) {
            pending.push_back(node->child2);
            pending.push_back(node->child1);
        }
    }
    Writer w;
    w.out.reserve(HeadBytes + tree.vAcc.size() * sizeof(std::uint32_t) + nodes.size() * NodeBytes);
    w.put<std::uint32_t>(AtlasIndexedValues);
    w.put<std::uint32_t>(LeafSize);
    w.put<std::uint64_t>(tree.vAcc.size());
    w.put<std::uint64_t>(nodes.size());
    for (const auto& interval : tree.root_bbox) {
        w.put<float>(interval.low);
        w.put<float>(interval.high);
    }
    for (const std::uint32_t entry : tree.vAcc)
        w.put<std::uint32_t>(entry);
    for (const Node* node : nodes) {
        if (!node->child1 && !node->child2) {
            w.put<std::int32_t>(LeafFeature);
            w.put<std::uint32_t>(static_cast<std::uint32_t>(node->node_type.lr.left));
            w.put<std::uint32_t>(static_cast<std::uint32_t>(node->node_type.lr.right));
        } else {
            w.put<std::int32_t>(node->node_type.sub.divfeat);
            w.put<float>(node->node_type.sub.divlow);
            w.put<float>(node->node_type.sub.divhigh);
        }
    }
    return std::move(w.out);
}

std::unique_ptr<AtlasIndex> AtlasIndex::restored(std::vector<float> values,
                                                 std::span<const unsigned char> bytes)
{
    using Node = Tree::Node;
    const std::size_t entries = values.size() / AtlasIndexedValues;
    Reader r(bytes);
    if (r.take<std::uint32_t>() != AtlasIndexedValues || r.take<std::uint32_t>() != LeafSize
        || r.take<std::uint64_t>() != entries || entries == 0)
        return nullptr;
    const auto nodeCount = r.take<std::uint64_t>();
    // Checked before anything is multiplied, so that no count in the bytes can overflow.
    if (r.failed || nodeCount == 0 || r.left() < AtlasIndexedValues * 2 * 4
        || (r.left() - AtlasIndexedValues * 2 * 4) / sizeof(std::uint32_t) < entries)
        return nullptr;
    const std::size_t nodeBytes = r.left() - AtlasIndexedValues * 2 * 4 - entries * sizeof(std::uint32_t);
    if (nodeBytes % NodeBytes != 0 || nodeBytes / NodeBytes != nodeCount)
        return nullptr;

    std::unique_ptr<AtlasIndex> index(new AtlasIndex(std::move(values), Unbuilt{}));
    Tree& tree = index->tree;
    for (auto& interval : tree.root_bbox) {
        interval.low = r.take<float>();
        interval.high = r.take<float>();
        if (!std::isfinite(interval.low) || !std::isfinite(interval.high) || interval.low > interval.high)
            return nullptr;
    }
    // Every entry exactly once: a search reads each position's entry without a check.
    tree.vAcc.resize(entries);
    std::vector<bool> seen(entries);
    for (std::uint32_t& entry : tree.vAcc) {
        entry = r.take<std::uint32_t>();
        if (entry >= entries || seen[entry])
            return nullptr;
        seen[entry] = true;
    }
    // The nodes depth-first: each fills the slot its parent left, a split leaves two more. The
    // leaves cover the order from its first position to its last, in turn, as a build makes them.
    struct Slot {
        Node** node;
        std::size_t depth;
    };
    Node* root = nullptr;
    std::vector<Slot> open{{&root, 0}};
    std::size_t covered = 0;
    for (std::uint64_t k = 0; k < nodeCount; ++k) {
        if (open.empty())
            return nullptr;
        const Slot slot = open.back();
        open.pop_back();
        const auto feature = r.take<std::int32_t>();
        Node* node = tree.pool.allocate<Node>();
        *slot.node = node;
        node->child1 = node->child2 = nullptr;
        if (feature == LeafFeature) {
            const auto left = r.take<std::uint32_t>(), right = r.take<std::uint32_t>();
            if (left != covered || right < left || right > entries)
                return nullptr;
            covered = right;
            node->node_type.lr.left = left;
            node->node_type.lr.right = right;
        } else {
            const auto low = r.take<float>(), high = r.take<float>();
            if (feature < 0 || feature >= AtlasIndexedValues || !std::isfinite(low) || !std::isfinite(high)
                || slot.depth >= MaxDepth)
                return nullptr;
            node->node_type.sub.divfeat = feature;
            node->node_type.sub.divlow = low;
            node->node_type.sub.divhigh = high;
            open.push_back({&node->child2, slot.depth + 1});
            open.push_back({&node->child1, slot.depth + 1});
        }
    }
    if (r.failed || r.left() != 0 || !open.empty() || covered != entries)
        return nullptr;
    tree.root_node = root;
    tree.m_size = entries;
    tree.m_size_at_index_build = entries;
    tree.m_leaf_max_size = LeafSize;
    return index;
}

}  // namespace fit
