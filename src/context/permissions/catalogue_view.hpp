/*
 * Presents the generated constant tables as ranges and ordered maps without building any
 * containers. RowRange turns a Run of one table into a random-access range whose values are made
 * by Traits::at on every dereference. RowMap adds a binary search over Traits::key and assumes the
 * rows are stored in ascending ByteOrder. The views nest: CatalogueView yields ManifestView, whose
 * rule and bundle maps yield RuleView and BundleView, which hold text, platform and scope lists.
 * All of them carry the same CatalogueTables pointer, so they stay usable only while those tables
 * do.
 */
#pragma once

// The program's permission catalogue: views over the constant tables laid down at build time,
// with the map operations its users need (find, contains, at, iteration in key order). Nothing
// is copied; every text is a view into read-only data that lives as long as the process.

#include "src/context/permissions/catalogue_tables.hpp"
#include "src/context/permissions/permission_model.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

namespace varnek {

namespace catalogue_detail {

using catalogue_tables::CatalogueTables;

// A run of rows, read through Traits::at(tables, index) -> value_type.
template <class Traits>
class RowRange {
public:
    using value_type = typename Traits::value_type;

    // The iterator holds the tables pointer and an absolute row index. Its reference type is a
    // value, not a real reference, because every element is made on reading.
    class iterator {
    public:
        using value_type = typename Traits::value_type;
        using reference = value_type;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::random_access_iterator_tag;
        using pointer = const value_type*;

        // A default iterator has null tables and must not be dereferenced.
        iterator() = default;
        iterator(const CatalogueTables* tables, std::size_t index)
            : tables_(tables), index_(index) {}

        // Makes a fresh value each time it is called; nothing is cached here.
        reference operator*() const { return Traits::at(*tables_, index_); }
        // Values are made on reading; -> keeps the one it made in the iterator, so what it
        // points to lives as long as the iterator (`it->second.members` stays valid).
        pointer operator->() const {
            // Each call replaces held_, so a pointer from an earlier -> on the same iterator no
            // longer points to that earlier value.
            held_.emplace(**this);
            return &*held_;
        }
        reference operator[](difference_type n) const { return *(*this + n); }

        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++index_;
            return was;
        }
        iterator& operator--() {
            --index_;
            return *this;
        }
        iterator operator--(int) {
            iterator was = *this;
            --index_;
            return was;
        }
        iterator& operator+=(difference_type n) {
            // The arithmetic goes through the signed difference type so that a negative n moves
            // back, then converts the result to the index type.
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        iterator& operator-=(difference_type n) { return *this += -n; }
        friend iterator operator+(iterator at, difference_type n) { return at += n; }
        friend iterator operator+(difference_type n, iterator at) { return at += n; }
        friend iterator operator-(iterator at, difference_type n) { return at -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        // Comparisons look only at index_, so they are meaningful only between iterators of the
        // same range.
        friend bool operator==(const iterator& a, const iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const iterator& a, const iterator& b) {
            return a.index_ <=> b.index_;
        }

        // The row's index in its table; distinct entries have distinct rows.
        std::size_t row() const { return index_; }

    private:
        const CatalogueTables* tables_ = nullptr;
        std::size_t index_ = 0;
        // mutable so that const operator-> can fill it. Copying an iterator copies the held value
        // with it.
        mutable std::optional<value_type> held_;
    };
    using const_iterator = iterator;

    // Not std::reverse_iterator, whose -> would point into a copy that it drops at once.
    class reverse_iterator {
    public:
        using value_type = typename Traits::value_type;
        using reference = value_type;
        using pointer = const value_type*;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::bidirectional_iterator_tag;

        reverse_iterator() = default;
        explicit reverse_iterator(iterator base) : base_(base) {}

        // Like std::reverse_iterator, this reads the row before base_, so rbegin(), built from
        // end(), yields the last row.
        reference operator*() const { return *std::prev(base_); }
        pointer operator->() const {
            held_.emplace(**this);
            return &*held_;
        }
        reverse_iterator& operator++() {
            --base_;
            return *this;
        }
        reverse_iterator operator++(int) {
            reverse_iterator was = *this;
            --base_;
            return was;
        }
        reverse_iterator& operator--() {
            ++base_;
            return *this;
        }
        reverse_iterator operator--(int) {
            reverse_iterator was = *this;
            ++base_;
            return was;
        }
        iterator base() const { return base_; }
        friend bool operator==(const reverse_iterator& a, const reverse_iterator& b) {
            return a.base_ == b.base_;
        }

    private:
        iterator base_;
        // Each reverse iterator has its own held value, which gives -> the same lifetime rule as
        // in iterator.
        mutable std::optional<value_type> held_;
    };
    using const_reverse_iterator = reverse_iterator;

    RowRange() = default;
    // The 16-bit Run fields are widened here. first_ and count_ are absolute positions in the
    // target table, not offsets relative to anything else.
    RowRange(const CatalogueTables* tables, catalogue_tables::Run run)
        : tables_(tables), first_(run.first), count_(run.count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    iterator begin() const { return {tables_, first_}; }
    iterator end() const { return {tables_, first_ + count_}; }
    reverse_iterator rbegin() const { return reverse_iterator(end()); }
    reverse_iterator rend() const { return reverse_iterator(begin()); }
    // operator[] does no bounds check, and front and back need a non-empty range. at() is the
    // checked access and throws std::out_of_range when i is not less than count_.
    value_type operator[](std::size_t i) const { return Traits::at(*tables_, first_ + i); }
    value_type at(std::size_t i) const {
        if (i >= count_) {
            throw std::out_of_range("past the end of a catalogue list");
        }
        return (*this)[i];
    }
    value_type front() const { return (*this)[0]; }
    value_type back() const { return (*this)[count_ - 1]; }

    // Compares element by element by value, not by row. Ranges over different rows with equal
    // contents compare equal, and the scope, bundle and rule views build their own equality on
    // this.
    friend bool operator==(const RowRange& a, const RowRange& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i])) {
                return false;
            }
        }
        return true;
    }

protected:
    const CatalogueTables* tables_ = nullptr;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// A run of rows in ascending byte order of Traits::key(tables, index): an ordered map whose
// entries are (key, value) pairs.
template <class Traits>
class RowMap : public RowRange<Traits> {
    using Base = RowRange<Traits>;

public:
    using typename Base::iterator;
    using mapped_type = typename Traits::mapped_type;

    using Base::Base;

    // A lower-bound binary search over the absolute indexes first_ to first_ + count_. For
    // example, with keys a, b, d, finding "c" first gives middle 1, where b < c sets low to 2.
    // Next, middle 2 with d not below c sets high to 2. low stops at 2, and "d" is not "c", so the
    // search returns end().
    iterator find(std::string_view key) const {
        std::size_t low = this->first_, high = this->first_ + this->count_;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (ByteOrder{}(Traits::key(*this->tables_, middle), key)) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        // The lower bound may land on a larger key or at the end, so the key must still be checked
        // for an exact match.
        if (low < this->first_ + this->count_ && Traits::key(*this->tables_, low) == key) {
            return {this->tables_, low};
        }
        return this->end();
    }
    bool contains(std::string_view key) const { return find(key) != this->end(); }
    mapped_type at(std::string_view key) const {
        const iterator entry = find(key);
        if (entry == this->end()) {
            throw std::out_of_range("no such key in the permission catalogue");
        }
        // Uses (*entry).second rather than ->, so no value is held inside a short-lived iterator.
        // The mapped view is returned by value.
        return (*entry).second;
    }
};

// Plain lists have no key, so these traits serve only RowRange and not RowMap.
struct TextTraits {
    using value_type = std::string_view;
    static std::string_view at(const CatalogueTables& tables, std::size_t index);
};
struct PlatformTraits {
    using value_type = Platform;
    static Platform at(const CatalogueTables& tables, std::size_t index);
};

} // namespace catalogue_detail

// These forward declarations let the traits below name the view structs as value types before the
// structs are defined. The static members are defined in catalogue_view.cpp.
struct ScopeView;
struct RuleView;
struct BundleView;
struct ManifestView;

namespace catalogue_detail {
struct ScopeItemTraits {
    using value_type = ScopeView;
    static ScopeView at(const CatalogueTables& tables, std::size_t index);
};
// value_type is the (key, value) pair the map iterates. mapped_type is what RowMap::at returns.
struct ScopeFieldTraits {
    using mapped_type = ScopeView;
    using value_type = std::pair<std::string_view, ScopeView>;
    static std::string_view key(const CatalogueTables& tables, std::size_t index);
    static value_type at(const CatalogueTables& tables, std::size_t index);
};
struct RuleTraits {
    using mapped_type = RuleView;
    using value_type = std::pair<std::string_view, RuleView>;
    static std::string_view key(const CatalogueTables& tables, std::size_t index);
    static value_type at(const CatalogueTables& tables, std::size_t index);
};
struct BundleTraits {
    using mapped_type = BundleView;
    using value_type = std::pair<std::string_view, BundleView>;
    static std::string_view key(const CatalogueTables& tables, std::size_t index);
    static value_type at(const CatalogueTables& tables, std::size_t index);
};
struct ManifestTraits {
    using mapped_type = ManifestView;
    using value_type = std::pair<std::string_view, ManifestView>;
    static std::string_view key(const CatalogueTables& tables, std::size_t index);
    static value_type at(const CatalogueTables& tables, std::size_t index);
};
} // namespace catalogue_detail

using TextListView = catalogue_detail::RowRange<catalogue_detail::TextTraits>;
using PlatformListView = catalogue_detail::RowRange<catalogue_detail::PlatformTraits>;
using ScopeListView = catalogue_detail::RowRange<catalogue_detail::ScopeItemTraits>;
using ScopeMapView = catalogue_detail::RowMap<catalogue_detail::ScopeFieldTraits>;

// A scope value, shaped like a JSON value, as ScopeEntry is.
struct ScopeView {
    using List = ScopeListView;
    using Map = ScopeMapView;
    using Value = std::variant<std::nullptr_t, bool, ScopeNumber, std::string_view, List, Map>;

    // A default ScopeView is null.
    Value value = nullptr;

    // The defaulted equality compares the variants. Lists and maps within them compare element by
    // element through RowRange equality, recursively.
    friend bool operator==(const ScopeView&, const ScopeView&) = default;
};

struct RuleView {
    std::string_view identifier;
    std::optional<std::uint64_t> version;
    std::optional<std::string_view> description;
    TextListView allow_commands;
    TextListView deny_commands;
    std::optional<ScopeListView> allow_scopes;
    std::optional<ScopeListView> deny_scopes;
    std::optional<PlatformListView> target_platforms;
    // Left out of operator== below so that equal contents in distinct rows still compare equal.
    std::size_t row = 0; // the entry's row; not part of its contents

    friend bool operator==(const RuleView& a, const RuleView& b) {
        return a.identifier == b.identifier && a.version == b.version &&
               a.description == b.description && a.allow_commands == b.allow_commands &&
               a.deny_commands == b.deny_commands && a.allow_scopes == b.allow_scopes &&
               a.deny_scopes == b.deny_scopes && a.target_platforms == b.target_platforms;
    }
};

struct BundleView {
    std::string_view identifier;
    std::string_view description;
    TextListView members;

    // Members compare element by element, so equal bundles may live in different rows.
    friend bool operator==(const BundleView&, const BundleView&) = default;
};

using RuleMapView = catalogue_detail::RowMap<catalogue_detail::RuleTraits>;
using BundleMapView = catalogue_detail::RowMap<catalogue_detail::BundleTraits>;

// Holds no name; the group name exists only as the CatalogueView key. default_bundle and
// scope_schema are empty when the row's index is NONE.
struct ManifestView {
    std::optional<BundleView> default_bundle;
    RuleMapView rules;
    BundleMapView bundles;
    std::optional<ScopeView> scope_schema;
};

// The catalogue: group name to manifest, in key order. A default one holds no group.
using CatalogueView = catalogue_detail::RowMap<catalogue_detail::ManifestTraits>;

// The window shell's stock catalogue of 14 groups, from the tables generated at build time.
CatalogueView stock_permission_catalogue();

} // namespace varnek
