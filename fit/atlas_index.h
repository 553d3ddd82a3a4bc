// The atlas's lookup index: nanoflann's exact k-d tree over the leading descriptor values, built
// from them or restored from the bytes the atlas file keeps beside the entries. Inside the fit
// library only: the atlas (atlas.cpp) owns and searches it.
#pragma once

#include <nanoflann.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fit {

// The leading descriptor values, the first three harmonics, which hold most of a shape: a k-d
// tree is fast in a handful of dimensions and slows towards a scan in twenty.
inline constexpr int AtlasIndexedValues = 9;

// The indexed descriptor values, packed apart from the rest of the entries so that a search walks
// 36 bytes an entry, not 160.
struct DescriptorSource {
    std::vector<float> values;  // AtlasIndexedValues per entry
    std::size_t kdtree_get_point_count() const { return values.size() / AtlasIndexedValues; }
    float kdtree_get_pt(std::size_t index, std::size_t dim) const
    {
        return values[index * AtlasIndexedValues + dim];
    }
    template <class Box> bool kdtree_get_bbox(Box&) const { return false; }
};

// An exact k-d tree: one answer for one query, ties by entry number. hnswlib would search all
// dimensions at once but is approximate, and its build of a million points takes minutes;
// FAISS's exact search is the scan this avoids. Building the tree of a million entries takes one
// to two seconds, restoring it (with every record checked) a tenth of one, so the file keeps it.
class AtlasIndex {
public:
    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, DescriptorSource>,
                                                     DescriptorSource, AtlasIndexedValues, std::uint32_t>;
    // Built over the entries' leading descriptor values, AtlasIndexedValues an entry.
    explicit AtlasIndex(std::vector<float> values);
    AtlasIndex(const AtlasIndex&) = delete;
    AtlasIndex& operator=(const AtlasIndex&) = delete;

    // The tree as the atlas file keeps it: its box, its order of the entries and its nodes in
    // depth-first order, with no addresses and no padding, so the same entries always give the
    // same bytes.
    std::vector<unsigned char> saved() const;
    // The tree over the entries' values from such bytes; null unless they describe a whole,
    // well-formed tree over exactly these entries (every entry once, every leaf in range, every
    // split on an indexed value), so that no byte of a file can send a search astray.
    static std::unique_ptr<AtlasIndex> restored(std::vector<float> values,
                                                std::span<const unsigned char> bytes);

    DescriptorSource source;
    Tree tree;

private:
    struct Unbuilt { };
    AtlasIndex(std::vector<float> values, Unbuilt);
};

}  // namespace fit
