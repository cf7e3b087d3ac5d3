// The object type of the host's JSON: keys keep the order they came in, as
// nlohmann's ordered_map does, but large objects also keep a hash index, so a
// message with a hundred thousand keys parses in linear time instead of
// scanning every earlier key for each new one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/ordered_map.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brindlow {

// Stores the pairs in insertion order in the base's vector and, once there are enough of them,
// keeps a hash index from key to vector position beside it. Lookups all go through `position`,
// which scans while the index is empty and hashes otherwise. Additions go through `emplace` and
// removals through `erase` or `clear`, so that the index is either empty or lists every key at its
// current position. Changing the vector by another route would break that rule.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct IndexedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
  using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
  using Container = typename Base::Container;
  using iterator = typename Base::iterator;
  using const_iterator = typename Base::const_iterator;
  using size_type = typename Base::size_type;
  using value_type = typename Base::value_type;
  using key_type = Key;
  using mapped_type = T;

  // Below this many keys a scan is as quick as hashing.
  static constexpr std::size_t kIndexFrom = 16;

  IndexedMap() = default;
  explicit IndexedMap(const Allocator& alloc) : Base(alloc) {}
  template <class It>
  IndexedMap(It first, It last, const Allocator& alloc = Allocator()) : Base(alloc) {
    // The base starts empty and is filled through `emplace`, so the index gets built and, of two
    // equal keys, the first one stays.
    insert(first, last);
  }
  IndexedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator()) : Base(alloc) {
    insert(init.begin(), init.end());
  }

  // A key already present keeps its old value: the result is its position and false, and `t` is
  // not moved from. A new key may reallocate the vector, which invalidates earlier iterators and
  // references.
  template <class K>
  std::pair<iterator, bool> emplace(K&& key, T&& t) {
    if (iterator it = find(key); it != this->end()) return {it, false};
    // Appends to the vector directly, since the key is already known to be absent and the base's
    // own `emplace` would scan for it again.
    Container::emplace_back(std::forward<K>(key), std::forward<T>(t));
    note_appended();
    return {std::prev(this->end()), true};
  }

  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key), T{}).first->second;
  }
  // A const map cannot insert, so an absent key throws here instead of gaining a default value.
  template <class K>
  const T& operator[](K&& key) const {
    return at(std::forward<K>(key));
  }

  template <class K>
  T& at(K&& key) {
    if (iterator it = find(key); it != this->end()) return it->second;
    throw std::out_of_range("key not found");
  }
  template <class K>
  const T& at(K&& key) const {
    if (const_iterator it = find(key); it != this->end()) return it->second;
    throw std::out_of_range("key not found");
  }

  template <class K>
  iterator find(const K& key) {
    const std::size_t at = position(key);
    return at == npos ? this->end() : this->begin() + static_cast<std::ptrdiff_t>(at);
  }
  template <class K>
  const_iterator find(const K& key) const {
    const std::size_t at = position(key);
    return at == npos ? this->end() : this->begin() + static_cast<std::ptrdiff_t>(at);
  }

  template <class K>
  size_type count(const K& key) const {
    return position(key) == npos ? 0 : 1;
  }

  // The constraint keeps iterators out of this overload, so `erase(it)` removes by position.
  template <class K, std::enable_if_t<!std::is_convertible_v<K, const_iterator>, int> = 0>
  size_type erase(const K& key) {
    iterator it = find(key);
    if (it == this->end()) return 0;
    erase(it);
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  iterator erase(iterator first, iterator last) {
    iterator out = Base::erase(first, last);
    // Everything behind the gap has moved down, so the stored positions are rebuilt; each erase
    // therefore costs linear time in a large map.
    reindex();
    return out;
  }

  void clear() noexcept {
    Container::clear();
    index_.clear();
  }

  std::pair<iterator, bool> insert(value_type&& value) {
    return emplace(value.first, std::move(value.second));
  }
  std::pair<iterator, bool> insert(const value_type& value) {
    // `emplace` takes the value only as an rvalue, hence the copy.
    T copy = value.second;
    return emplace(value.first, std::move(copy));
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
  };

  template <class K>
  std::size_t position(const K& key) const {
    const std::string_view k(key);
    if (index_.empty()) {
      for (std::size_t i = 0; i < this->size(); ++i) {
        if (std::string_view(Container::operator[](i).first) == k) return i;
      }
      return npos;
    }
    auto hit = index_.find(k);
    return hit == index_.end() ? npos : hit->second;
  }

  // With 15 keys there is no index; the 16th append builds it whole, and the 17th adds just its
  // own entry, position 16.
  void note_appended() {
    if (!index_.empty()) {
      index_.emplace(this->back().first, this->size() - 1);
    } else if (this->size() >= kIndexFrom) {
      reindex();
    }
  }

  void reindex() {
    index_.clear();
    // Leaving the index empty is what returns a shrunken map to scanning.
    if (this->size() < kIndexFrom) return;
    index_.reserve(this->size());
    for (std::size_t i = 0; i < this->size(); ++i) index_.emplace(Container::operator[](i).first, i);
  }

  // Holds positions rather than iterators, so a reallocation of the vector leaves it valid.
  std::unordered_map<Key, std::size_t, Hash, Equal> index_;
};

}  // namespace brindlow
