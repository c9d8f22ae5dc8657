// A map from ids to values for the handful of ids a unit holds: searched in
// a list of its own while it is short, which takes no allocation at all,
// and hashed once it grows, so that a unit of thousands of codes stays
// linear. Keys
// are views: what they point to must outlive the index. Inside xliff2/ only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace morbanek::xliff2_detail {

template <class V>
class SmallIndex {
public:
    // Adds `key` with `value`; false, changing nothing, when `key` is there.
    bool Insert(std::u16string_view key, V value) {
        if (Find(key) != nullptr) return false;
        if (hashed_.empty() && listed_ < kListed) {
            items_[listed_++] = {key, std::move(value)};
            return true;
        }
        if (hashed_.empty()) {
            for (std::size_t i = 0; i < listed_; ++i) hashed_.emplace(items_[i].first, std::move(items_[i].second));
            listed_ = 0;
        }
        hashed_.emplace(key, std::move(value));
        return true;
    }
    [[nodiscard]] V* Find(std::u16string_view key) {
        if (!hashed_.empty()) {
            const auto found = hashed_.find(key);
            return found == hashed_.end() ? nullptr : &found->second;
        }
        for (std::size_t i = 0; i < listed_; ++i) {
            if (items_[i].first == key) return &items_[i].second;
        }
        return nullptr;
    }
    [[nodiscard]] const V* Find(std::u16string_view key) const { return const_cast<SmallIndex*>(this)->Find(key); }
    [[nodiscard]] bool Contains(std::u16string_view key) const { return Find(key) != nullptr; }

private:
    static constexpr std::size_t kListed = 16;
    std::array<std::pair<std::u16string_view, V>, kListed> items_{};
    std::size_t listed_ = 0;
    std::unordered_map<std::u16string_view, V> hashed_;
};

}  // namespace morbanek::xliff2_detail
